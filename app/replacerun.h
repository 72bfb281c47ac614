#pragma once

#include "engine/procedures/visio1.h"
#include "run/changepreview.h"
#include "run/changerow.h"
#include "run/journal.h"
#include "run/runresult.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Prompter;
class ReportingProcedure;
class ReplaceRunDisplay;
class ReplaceRunInputs;
class Waiter;

namespace Automation {
class ApplicationFactory;
}

// The run behind "Start Replacing": every file of the list, in order, through the document
// procedure of the selected tab, with progress on the window. Failures are reported with the
// location of the button's click handler and the run goes on; of a drawing's own reports only
// the first is shown. "Done." carries the run's result, which the user may save as a list.
class ReplaceRun
{
public:
    ReplaceRun(ReplaceRunInputs &inputs, ReplaceRunDisplay &display,
        Automation::ApplicationFactory &factory, Prompter &prompter, Waiter &waiter,
        QString applicationTitle);

    // Runs over the whole list; returns at once when a run is already in progress (a click
    // that arrives while the run lets events through). With approved rows (the ticked rows of
    // a preview) only those changes are made, each while its text is still as listed; the
    // drawings without any are not opened. The drawings of notTried (those that failed in the
    // preview, whose changes nobody saw) are not opened either: each is a failure of the
    // result with its preview's report.
    void start(const std::optional<std::vector<ChangeRow>> &approvedRows = std::nullopt,
        const std::vector<PreviewFailure> &notTried = {});

    bool isRunning() const { return m_running; }

    // Keeps a journal of each run that changes drawings, in folder, so that the result can
    // offer "Undo This Run"; without it, no journal is kept.
    void keepJournal(const Journal::Limits &limits, const QString &folder)
    {
        m_journalLimits = limits;
        m_journalFolder = folder;
    }

    // Asks the run in progress to stop once the drawing being processed is done with; the
    // drawings after it are not begun.
    void requestStop() { m_stopRequested = m_running; }
    bool stopRequested() const { return m_stopRequested; }

    // What the last run came to, drawing by drawing.
    const RunResult &result() const { return m_result; }

    // The percentage shown while row is processed out of count rows: the whole part of
    // row / count * 100, computed in double precision in that order.
    static int progressPercent(int row, int count);

private:
    void offerToSaveList(ReportingProcedure &p);
    // The journal of the run about to start, or none when none is kept or the user chose to
    // run without it; false when the user chose not to run.
    bool startJournal(std::unique_ptr<RunRecorder> &journal);

    ReplaceRunInputs &m_inputs;
    ReplaceRunDisplay &m_display;
    Automation::ApplicationFactory &m_factory;
    Prompter &m_prompter;
    Waiter &m_waiter;
    QString m_applicationTitle;
    bool m_running = false;
    bool m_stopRequested = false;
    RunResult m_result;
    std::optional<Journal::Limits> m_journalLimits;
    QString m_journalFolder;
};
