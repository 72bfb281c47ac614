#include "app/samplefiles.h"

#include "core/codepage.h"
#include "core/failure.h"
#include "core/globals.h"
#include "core/prompter.h"
#include "core/scramble.h"
#include "core/settings.h"
#include "filelist/filelistmodel.h"
#include "filelist/folderroutines.h"

#include <QDir>

namespace {

const QChar pathSeparator = QLatin1Char('|');

QString key()
{
    return QString::fromLatin1(Main::sampleListKey);
}

} // namespace

QString Main::openSampleFolderQuestion()
{
    return QStringLiteral("Would you like this software to open the folder where these sample "
                          "files are stored (so that you can view them before working with "
                          "them)?");
}

QString Main::sampleFolder(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Samples"));
}

void Main::RecordSampleList(
    const QString &programFolder, SettingsStore &settings, const std::function<void()> &yield)
{
    const QString folder = sampleFolder(programFolder) + QLatin1Char('/');
    QStringList paths;
    for (const QString &name : AddFolder::GetFilesInFolder(folder, QStringLiteral("*.*"))) {
        const QString path = folder + name;
        if (!name.contains(pathSeparator)
            && CodePage::toUnicode(CodePage::fromUnicode(path)) == path)
            paths << path;
    }
    // An empty record is the same as none: nothing to write.
    if (paths.isEmpty())
        return;
    Settings::sampleSnapshot.write(
        settings, Globals::ScrambleText(paths.join(pathSeparator), key(), yield));
}

bool Main::ListHasItem(const FileListModel &list, const QString &text)
{
    return list.paths().contains(text, Qt::CaseSensitive);
}

void Main::LoadSampleFiles(FileListModel &list, SettingsStore &settings, Prompter &prompter,
    const QString &applicationTitle, const QString &programFolder,
    const std::function<void()> &yield)
{
    const QString record
        = Globals::UnscrambleText(Settings::sampleSnapshot.read(settings), key(), yield);
    for (const QString &path : record.split(pathSeparator)) {
        if (Globals::PathExists(path) && !ListHasItem(list, path))
            list.append(path);
    }
    if (prompter.message(
            applicationTitle, openSampleFolderQuestion(), MessageButtons::YesNo, MessageIcon::None)
        != MessageAnswer::Yes)
        return;
    try {
        prompter.openExternal(sampleFolder(programFolder) + QLatin1Char('/'));
    } catch (const Failure &) {
        // The folder is only offered for a look; not being able to show it is no error.
    }
}
