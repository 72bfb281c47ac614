#include "engine/direct/directapplicationfactory.h"
#include "app/form1.h"
#include "app/homepage.h"
#include "app/qtprompter.h"
#include "core/settingsstore.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    SettingsStore settings;
    QtPrompter prompter;
    DirectApplicationFactory factory;
    Form1 form(settings, prompter, factory, QCoreApplication::applicationDirPath(),
               &Main::drawHomePageNumber);
    form.Form_Load();
    form.show();
    return application.exec();
}
