#include "app/form1.h"
#include "app/homepage.h"
#include "app/openwith.h"
#include "app/qtprompter.h"
#include "core/localzone.h"
#include "core/settingsstore.h"
#include "core/temporaryfiles.h"
#include "engine/direct/directapplicationfactory.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    LocalZone::pin();
    QApplication application(argc, argv);
    TemporaryFiles::removeOnSignals();
    // The arguments left once Qt has taken its own: drawings opened with the program. Read
    // from argv, as QCoreApplication::arguments() loses the bytes of a name that is not UTF-8.
    const QStringList arguments = Main::commandLineArguments(argc, argv);
    SettingsStore settings;
    QtPrompter prompter;
    DirectApplicationFactory factory;
    Form1 form(settings, prompter, factory, QCoreApplication::applicationDirPath(),
        &Main::drawHomePageNumber);
    form.Form_Load();
    form.show();
    const QStringList opened = Main::openedPaths(arguments, QDir::currentPath());
    QMetaObject::invokeMethod(
        &form, [&form, opened] { Main::addOpenedFiles(form, opened); }, Qt::QueuedConnection);
    return application.exec();
}
