#include "engine/procedures/isinstalled.h"

#include "core/prompter.h"
#include "engine/model/automation.h"
#include "engine/procedures/visio1.h"

#include <memory>

namespace IsInstalled {

void CheckVisioInstalled(
    Automation::ApplicationFactory &factory, Prompter &prompter, const QString &applicationTitle)
{
    std::unique_ptr<Automation::Application> application;
    try {
        application = factory.create(Visio1::visioProgId());
    } catch (...) {
        application.reset();
    }
    if (!application) {
        prompter.message(applicationTitle,
            QStringLiteral("Visio is not installed on this computer. You need to have "
                           "it installed to use this software without error."),
            MessageButtons::Ok, MessageIcon::None);
        return;
    }
    try {
        application->quit();
    } catch (...) {
        // The check only asks whether an object can be made; a failing quit tells nothing more.
    }
}

} // namespace IsInstalled
