#include "directengine.h"
#include "form1.h"
#include "homepage.h"
#include "qtprompter.h"
#include "settingsstore.h"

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
