#pragma once

#include <QString>

class Prompter;

namespace Automation {
class ApplicationFactory;
}

namespace IsInstalled {

// Creates an application object and quits it at once; when none can be created, tells the
// user that Visio is not installed. Shows no error report: every failure is taken as an answer.
void CheckVisioInstalled(
    Automation::ApplicationFactory &factory, Prompter &prompter, const QString &applicationTitle);

} // namespace IsInstalled
