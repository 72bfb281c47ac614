/*
 * Runs "Start Replacing": start() checks the list and a running Visio, then hands each row's path
 * to the pair or sets procedure by tab and ends with "Done.". Each action is a numbered step, so a
 * failure is reported and the run goes on.
 */
#include "engine/replacerun.h"

#include "core/errorreport.h"
#include "core/failure.h"
#include "core/prompter.h"
#include "engine/filename.h"
#include "engine/replacerundisplay.h"
#include "engine/replaceruninputs.h"

#include <cmath>
#include <limits>

namespace {

// Clears the run flag however the run ends.
class RunningFlag
{
public:
    // Sets the flag here and clears it in the destructor, so it is false again after every return,
    // the early ones included; copying is deleted so only one object clears it.
    explicit RunningFlag(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~RunningFlag() { m_flag = false; }
    RunningFlag(const RunningFlag &) = delete;
    RunningFlag &operator=(const RunningFlag &) = delete;

private:
    bool &m_flag;
};

} // namespace

ReplaceRun::ReplaceRun(ReplaceRunInputs &inputs, ReplaceRunDisplay &display,
    Automation::ApplicationFactory &factory, Prompter &prompter, Waiter &waiter,
    QString applicationTitle)
    : m_inputs(inputs)
    , m_display(display)
    , m_factory(factory)
    , m_prompter(prompter)
    , m_waiter(waiter)
    , m_applicationTitle(std::move(applicationTitle))
{ }

int ReplaceRun::progressPercent(int row, int count)
{
    // Step 110 passes the row count read afresh, so a list emptied during the run lands here and
    // is reported instead of divided by.
    if (count == 0)
        throw Failure(QStringLiteral("Division by zero"));
    // Deliberately not rounded: 29 of 100 reads 28.
    const double percent = std::floor(double(row) / double(count) * 100.0);
    // A value outside int range, e.g. row 2147483647 of 1 giving 214748364700, fails instead of
    // wrapping.
    if (percent < double(std::numeric_limits<int>::min())
        || percent > double(std::numeric_limits<int>::max())) {
        throw Failure(QStringLiteral("Overflow"));
    }
    return int(percent);
}

void ReplaceRun::start()
{
    if (m_running)
        return;
    const RunningFlag running(m_running);
    ReportingProcedure p(m_prompter, QStringLiteral("Form1"), QStringLiteral("PushButton7_Click"));

    // A failed test goes on into the steps it guards, which here end the run untouched.
    bool empty = false;
    if (!p.step(100, [&] { empty = m_inputs.rowCount() == 0; }) || empty) {
        p.step(102, [&] {
            m_prompter.message(m_applicationTitle, QStringLiteral("No files added."),
                MessageButtons::Ok, MessageIcon::None);
        });
        return;
    }
    bool cancel = false;
    if (!p.step(104,
            [&] { cancel = Visio1::CancelIfVisioOpen(m_factory, m_prompter, m_applicationTitle); })
        || cancel) {
        // A failed check also stops the run, before any row and without "Done.".
        return;
    }

    int count = 0;
    // If this read fails, count stays 0: no row is processed, but the closing steps still run.
    p.step(106, [&] { count = m_inputs.rowCount(); });
    // The lambda reads Match Case on each comparison, so changing it during the run takes effect
    // at once.
    const DocumentContext context { m_factory, m_prompter, m_waiter, [this] {
                                       return m_inputs.matchCase();
                                   } };
    for (int row = 1; row <= count; ++row) {
        // A row that cannot be read is skipped: no other path may take its place.
        std::optional<QString> path;
        if (!p.step(108, [&] { path = m_inputs.rowText(row); }) || !path)
            continue;
        p.step(110, [&] { m_display.setProgressValue(progressPercent(row, m_inputs.rowCount())); });
        p.step(112, [&] {
            m_display.setProgressText(QStringLiteral("Processing: ") + Main::GetFileName(*path));
        });
        p.step(114, [&] { m_display.processEvents(); });
        // A document already begun is always finished; the next one is not begun.
        if (m_inputs.programEnding())
            return;
        p.step(116, [&] { m_display.setBusyPointer(true); });
        int tab = 0;
        // Tab 0, or a failed read, selects the pair; tab 1, or a failed second read, the sets; any
        // other tab skips the row. The procedures' results are not used.
        if (!p.step(118, [&] { tab = m_inputs.selectedTab(); }) || tab == 0) {
            p.step(120, [&] {
                Visio1::ReplaceByFileXY(
                    *path, m_inputs.findText(), m_inputs.replaceText(), context);
            });
        } else if (!p.step(122, [&] { tab = m_inputs.selectedTab(); }) || tab == 1) {
            p.step(124, [&] { Visio1::ReplaceByFileXYCombo(*path, m_inputs.sets(), context); });
        }
    }

    p.step(126, [&] { m_display.setBusyPointer(false); });
    p.step(128, [&] { m_display.setProgressValue(0); });
    p.step(130, [&] { m_display.setProgressText(QStringLiteral("Progress Bar")); });
    p.step(132, [&] {
        m_prompter.message(
            m_applicationTitle, QStringLiteral("Done."), MessageButtons::Ok, MessageIcon::None);
    });
}
