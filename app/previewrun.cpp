/*
 * Gathers what a run over the drawing list would change, without saving any drawing. collect walks
 * the input rows with progress and events let through, and hands each drawing not seen before to
 * previewDrawing. previewDrawing builds a Replacement from the inputs and runs processDrawing with
 * a FirstReportPrompter, so a drawing's failure becomes text kept beside its changes instead of a
 * dialog. m_running refuses a second collect started from those events, and m_stopRequested ends
 * the loop early with the number of rows left.
 */
#include "app/previewrun.h"

#include "app/replacerun.h"
#include "app/replacerundisplay.h"
#include "app/replaceruninputs.h"
#include "core/errorreport.h"
#include "core/failure.h"
#include "core/filename.h"
#include "core/unattendedprompter.h"
#include "run/drawingidentity.h"
#include "run/drawingjob.h"

#include <QScopeGuard>

namespace {

// Keeps a drawing's first report instead of showing it: the reports after it are the same
// failure's follow-ons. Questions are answered No and dialogs are cancelled.
class FirstReportPrompter final : public UnattendedPrompter
{
public:
    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override
    {
        // Only the first warning is kept; a later one finds m_report already filled.
        if (icon == MessageIcon::Warning && m_report.isEmpty()) {
            m_report = text;
            // A trailing supportRequestText() is cut before the line ends are touched, so the
            // ending still matches as the box would have shown it.
            if (m_report.endsWith(supportRequestText()))
                m_report.chop(supportRequestText().size());
            // CR LF goes first: turning lone CRs into breaks first would make each CR LF two line
            // breaks.
            m_report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            m_report.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            m_report = m_report.trimmed();
            // A box titled other than "Application Error" keeps its title in front, as "Title:
            // text".
            if (title != QLatin1String("Application Error"))
                m_report.prepend(title + QStringLiteral(": "));
        }
        // The base class still gives the answer, so questions get No and dialogs are cancelled as
        // for any unattended run.
        return UnattendedPrompter::message(title, text, buttons, icon);
    }

    const QString &report() const { return m_report; }

private:
    QString m_report;
};

} // namespace

PreviewRun::PreviewRun(ReplaceRunInputs &inputs, ReplaceRunDisplay &display,
    Automation::ApplicationFactory &factory, Waiter &waiter)
    : m_inputs(inputs)
    , m_display(display)
    , m_factory(factory)
    , m_waiter(waiter)
{ }

void PreviewRun::previewDrawing(const QString &path, const ReplaceRunInputs &inputs,
    Automation::ApplicationFactory &factory, Waiter &waiter, ChangePreview &preview)
{
    // A new prompter for each drawing, so each drawing's report is that drawing's own first
    // warning.
    FirstReportPrompter prompter;
    Replacement replacement;
    // Match Case is read when processDrawing asks for it, not when the Replacement is built.
    replacement.matchCase = [&inputs] {
        return inputs.matchCase();
    };
    replacement.options.save = false;
    replacement.options.match = inputs.matchOptions();
    replacement.options.places = inputs.places();
    replacement.keepChanges = true;
    DrawingOutcome outcome;
    try {
        // Tab 1 takes the sets; every other tab takes the single find and replace pair.
        if (inputs.selectedTab() == 1) {
            replacement.sets = &inputs.sets();
        } else {
            replacement.findText = inputs.findText();
            replacement.replaceText = inputs.replaceText();
        }
        outcome = processDrawing(
            path, replacement, factory, prompter, waiter, DrawingReports::Naming::AsGiven);
    } catch (const Failure &failure) {
        // The job reports the drawing's own failures; only reading the window can throw here.
        prompter.message(QStringLiteral("Application Error"), failure.description(),
            MessageButtons::Ok, MessageIcon::Warning);
    }
    // The drawing is added even when nothing changes; after a thrown Failure the outcome is the
    // default one, so only the report says what went wrong.
    preview.addDrawing(path, std::move(outcome.changes), prompter.report());
}

std::optional<ChangePreview> PreviewRun::collect()
{
    // A click handled while processEvents runs below would otherwise start a second, nested
    // collection.
    if (m_running)
        return std::nullopt;
    m_running = true;
    m_stopRequested = false;
    // The guard clears m_running on every way out, the early return for the program ending
    // included.
    const auto running = qScopeGuard([this] { m_running = false; });
    ChangePreview preview;
    DrawingIdentity identity;
    int looked = 0;
    const int count = m_inputs.rowCount();
    m_display.setBusyPointer(true);
    const auto reset = [this] {
        m_display.setBusyPointer(false);
        m_display.setProgressValue(0);
        m_display.setProgressText(QStringLiteral("Progress Bar"));
    };
    // Rows are numbered from 1 to rowCount().
    for (int row = 1; row <= count; ++row) {
        std::optional<QString> path;
        try {
            path = m_inputs.rowText(row);
        } catch (const Failure &) {
            // A row that cannot be read is skipped, as the run skips it.
        }
        if (!path)
            continue;
        // Floored percentage: row 3 of 8 shows 37.
        m_display.setProgressValue(ReplaceRun::progressPercent(row, count));
        m_display.setProgressText(QStringLiteral("Processing: ") + Main::GetFileName(*path));
        // Stop clicks and the program's end arrive only here, which is why both are checked right
        // after.
        m_display.processEvents();
        if (m_inputs.programEnding())
            return std::nullopt;
        if (m_stopRequested) {
            // The current row is counted as not looked at: a stop seen at row 3 of 8 records 6.
            preview.stop(count - row + 1);
            break;
        }
        // looked counts only drawings handed to previewDrawing, so it grows only when identity
        // finds no earlier match.
        if (!identity.earlier(*path, looked)) {
            ++looked;
            previewDrawing(*path, m_inputs, m_factory, m_waiter, preview);
        }
    }
    reset();
    return preview;
}
