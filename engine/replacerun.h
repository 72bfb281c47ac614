#pragma once

#include "engine/visio1.h"

#include <QString>

class Prompter;
class ReplaceRunDisplay;
class ReplaceRunInputs;
class Waiter;

namespace Automation {
class ApplicationFactory;
}

// The run behind "Start Replacing": every file of the list, in order, through the document
// procedure of the selected tab, with progress on the window. Failures are reported with the
// location of the button's click handler and the run goes on.
class ReplaceRun
{
public:
    ReplaceRun(ReplaceRunInputs &inputs, ReplaceRunDisplay &display,
        Automation::ApplicationFactory &factory, Prompter &prompter, Waiter &waiter,
        QString applicationTitle);

    // Runs over the whole list; returns at once when a run is already in progress (a click
    // that arrives while the run lets events through).
    void start();

    bool isRunning() const { return m_running; }

    // The percentage shown while row is processed out of count rows: the whole part of
    // row / count * 100, computed in double precision in that order.
    static int progressPercent(int row, int count);

private:
    void processRow(int row);

    ReplaceRunInputs &m_inputs;
    ReplaceRunDisplay &m_display;
    Automation::ApplicationFactory &m_factory;
    Prompter &m_prompter;
    Waiter &m_waiter;
    QString m_applicationTitle;
    bool m_running = false;
};
