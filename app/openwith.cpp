#include "app/openwith.h"

#include "app/form1.h"
#include "core/nativename.h"
#include "filelist/addfiles.h"

#include <QDir>

QStringList Main::commandLineArguments(int argc, const char *const argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << NativeName::decode(argv[i]);
    return arguments;
}

QStringList Main::openedPaths(const QStringList &arguments, const QString &startFolder)
{
    QStringList paths;
    for (const QString &argument : arguments)
        paths << QDir::cleanPath(QDir(startFolder).absoluteFilePath(argument));
    return paths;
}

void Main::addOpenedFiles(Form1 &form, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    try {
        AddFiles::addDropped(*form.files, paths, form.prompter(), form.applicationTitle(), form);
    } catch (...) {
        // Like a drop, this has no error report of its own, and runs from the event loop.
    }
}
