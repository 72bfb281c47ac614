/*
 * Runs the replacement over every drawing of the list. start checks that there are rows and that
 * nothing blocks the run, starts an undo journal when limits are set, then takes each row in turn
 * and runs processDrawing with the selected tab's texts, collecting each outcome in m_result. Each
 * guarded step goes through ReportingProcedure::step under its own number, and a false result
 * marks a failed step. m_running refuses a second start from events let through in the loop, and
 * m_stopRequested is checked before each drawing is begun. At the end a Done notice offers to save
 * the list or, when the journal recorded the run, to undo it.
 */
#include "app/replacerun.h"

#include "app/matchchoice.h"
#include "app/replacerundisplay.h"
#include "app/replaceruninputs.h"
#include "app/runundo.h"
#include "core/atomicfile.h"
#include "core/errorreport.h"
#include "core/failure.h"
#include "core/filename.h"
#include "core/globals.h"
#include "core/prompter.h"
#include "run/approvedchanges.h"
#include "run/drawingidentity.h"
#include "run/drawingjob.h"
#include "sets/setssource.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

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
    // An empty list throws instead of dividing; row 1 of 3 gives 33.
    if (count == 0)
        throw Failure(QStringLiteral("Division by zero"));
    // Deliberately not rounded: 29 of 100 reads 28.
    const double percent = std::floor(double(row) / double(count) * 100.0);
    // The range check comes before the cast, because converting an out-of-range double to int is
    // undefined behaviour.
    if (percent < double(std::numeric_limits<int>::min())
        || percent > double(std::numeric_limits<int>::max())) {
        throw Failure(QStringLiteral("Overflow"));
    }
    return int(percent);
}

void ReplaceRun::start(const std::optional<std::vector<ChangeRow>> &approvedRows,
    const std::vector<PreviewFailure> &notTried)
{
    if (m_running)
        return;
    m_running = true;
    const auto running = qScopeGuard([this] { m_running = false; });
    m_stopRequested = false;
    // Cleared so that the notice and the saved list hold only this run's drawings.
    m_result = {};
    ReportingProcedure p(m_prompter, QStringLiteral("Form1"), QStringLiteral("PushButton7_Click"));

    // A failed test goes on into the steps it guards, which here end the run untouched.
    bool empty = false;
    // A failed count counts as an empty list: the message is shown and nothing is processed.
    if (!p.step(100, [&] { empty = m_inputs.rowCount() == 0; }) || empty) {
        p.step(102, [&] {
            m_prompter.message(m_applicationTitle, QStringLiteral("No files added."),
                MessageButtons::Ok, MessageIcon::None);
        });
        return;
    }
    bool cancel = false;
    // A true answer, or a failed step, ends the run before any drawing is touched.
    if (!p.step(104,
            [&] { cancel = Visio1::CancelIfVisioOpen(m_factory, m_prompter, m_applicationTitle); })
        || cancel) {
        return;
    }

    int count = 0;
    p.step(106, [&] { count = m_inputs.rowCount(); });
    std::unique_ptr<RunRecorder> journal;
    // false means the user declined to go on without a journal.
    if (!startJournal(journal))
        return;
    const auto matchCase = [this] {
        return m_inputs.matchCase();
    };
    // A stop asked for while a drawing was processed takes effect before the next is begun.
    const auto stopsBefore = [&](int row) {
        if (!m_stopRequested)
            return false;
        m_result.stopped = true;
        // The row about to begin is counted as not begun: a stop at row 4 of 10 records 7.
        m_result.notBegun = count - row + 1;
        return true;
    };
    std::optional<ApprovedChanges> approved;
    // approved exists only when preview rows were given; otherwise replacement.approved stays
    // null.
    if (approvedRows)
        approved.emplace(*approvedRows);
    DrawingIdentity identity;
    // rowPaths grows only for drawings handed to identity, so its indices are the ones
    // identity.earlier returns.
    std::vector<QString> rowPaths; // the paths processed, by their place in identity
    for (int row = 1; row <= count; ++row) {
        if (stopsBefore(row))
            break;
        // A row that cannot be read is skipped: no other path may take its place.
        std::optional<QString> path;
        // An unreadable row never reaches identity, so it takes no index in rowPaths.
        if (!p.step(108, [&] { path = m_inputs.rowText(row); }) || !path)
            continue;
        // A drawing listed twice, under any name, is processed at its first row only.
        if (const std::optional<int> earlier = identity.earlier(*path, int(rowPaths.size()))) {
            // The skipped entry names both the repeated path and the path under which it was first
            // processed.
            m_result.skipped.push_back({ *path, rowPaths[size_t(*earlier)] });
            continue;
        }
        rowPaths.push_back(*path);
        // The row count is read again here, so the percentage can differ from one based on count.
        p.step(110, [&] { m_display.setProgressValue(progressPercent(row, m_inputs.rowCount())); });
        p.step(112, [&] {
            m_display.setProgressText(QStringLiteral("Processing: ") + Main::GetFileName(*path));
        });
        p.step(114, [&] { m_display.processEvents(); });
        // A document already begun is always finished; the next one is not begun.
        if (m_inputs.programEnding())
            return;
        if (stopsBefore(row))
            break;
        // Paths are compared as plain strings, so the same drawing under another name does not
        // match.
        const auto failedBefore = std::find_if(notTried.begin(), notTried.end(),
            [&](const PreviewFailure &failure) { return failure.path == *path; });
        if (failedBefore != notTried.end()) {
            DrawingOutcome outcome;
            outcome.path = *path;
            outcome.report
                = QStringLiteral("not tried, as it failed in the preview: ") + failedBefore->report;
            m_result.drawings.push_back(std::move(outcome));
            continue;
        }
        // The busy pointer is set before each drawing and cleared only after the loop.
        p.step(116, [&] { m_display.setBusyPointer(true); });
        // The texts and the tab are read for each drawing as the button's handler reads them;
        // the window keeps them from being changed while the run is in progress.
        Replacement replacement;
        replacement.matchCase = matchCase;
        replacement.approved = approved ? &*approved : nullptr;
        replacement.options.match = m_inputs.matchOptions();
        replacement.options.places = m_inputs.places();
        if (journal) {
            replacement.keepOriginal = [&journal](const QString &drawing) {
                return journal->keepOriginal(drawing);
            };
        }
        std::optional<DrawingOutcome> done;
        int tab = 0;
        // A failed tab read, or tab 0, takes the pair; otherwise the tab is read again and tab 1
        // takes the sets. Any other tab leaves done empty, so that drawing adds no outcome.
        if (!p.step(118, [&] { tab = m_inputs.selectedTab(); }) || tab == 0) {
            p.step(120, [&] {
                replacement.findText = m_inputs.findText();
                replacement.replaceText = m_inputs.replaceText();
                done = processDrawing(*path, replacement, m_factory, m_prompter, m_waiter);
            });
        } else if (!p.step(122, [&] { tab = m_inputs.selectedTab(); }) || tab == 1) {
            p.step(124, [&] {
                replacement.sets = &m_inputs.sets();
                done = processDrawing(*path, replacement, m_factory, m_prompter, m_waiter);
            });
        }
        // The report takes the form "name": count text (note) and is set only when processDrawing
        // left it empty.
        if (done && done->report.isEmpty() && done->binaryMatches > 0) {
            // A binary drawing that holds matches failed at what was asked, with no report.
            done->report = QStringLiteral("\"%1\": %2 (%3)")
                               .arg(Main::GetFileName(*path),
                                   binaryMatchesText(done->binaryMatches), binaryMatchNote());
        }
        if (done && journal) {
            try {
                // A journal failure becomes a note on the drawing and does not end the run.
                journal->drawingDone(*path, done->written);
            } catch (const Failure &failure) {
                done->notes << failure.description();
            }
        }
        if (done)
            m_result.drawings.push_back(std::move(*done));
    }
    QString journaled;
    // The undo offer depends on journaled, which is set only when finish() returns a positive
    // number.
    if (journal && journal->finish() > 0)
        journaled = journal->id();

    p.step(126, [&] { m_display.setBusyPointer(false); });
    p.step(128, [&] { m_display.setProgressValue(0); });
    p.step(130, [&] { m_display.setProgressText(QStringLiteral("Progress Bar")); });
    MessageAnswer answer = MessageAnswer::Ok;
    p.step(132, [&] {
        // How the texts were matched and where heads the details when not the plain match.
        QString details = MatchChoice::describe(m_inputs.matchOptions(), m_inputs.places());
        // The newline is added only when there is a description, so a plain match puts the result
        // first.
        if (!details.isEmpty())
            details += QLatin1Char('\n');
        answer = m_prompter.noticeWithDetails(m_applicationTitle, QStringLiteral("Done."),
            details + m_result.details(),
            journaled.isEmpty() ? NoticeOffers::SaveList : NoticeOffers::SaveListAndUndo);
    });
    // Only one of Save List and Undo is acted on, since the notice gives one answer.
    if (answer == MessageAnswer::SaveList)
        offerToSaveList(p);
    else if (answer == MessageAnswer::UndoRun)
        RunUndo::undoAndShow(journaled, m_prompter, m_display, m_applicationTitle, m_journalFolder);
}

bool ReplaceRun::startJournal(std::unique_ptr<RunRecorder> &journal)
{
    // Without journal limits no journal is made, and the run goes on without one.
    if (!m_journalLimits)
        return true;
    Journal::RunTexts texts;
    try {
        // With tab 1 every set is recorded, a missing find or replace text as an empty string.
        if (m_inputs.selectedTab() == 1) {
            const SetsSource &sets = m_inputs.sets();
            for (int index = 0; index < sets.count(); ++index) {
                texts.finds << sets.findText(index).value_or(QString());
                texts.replaces << sets.replaceText(index).value_or(QString());
            }
        } else {
            texts.finds << m_inputs.findText();
            texts.replaces << m_inputs.replaceText();
        }
        // Only the shape text place is recorded, whatever places the inputs name.
        texts.places << textPlaceName(TextPlace::ShapeText);
        journal = std::make_unique<RunRecorder>(texts, *m_journalLimits, m_journalFolder);
        return true;
    } catch (const Failure &failure) {
        // Its own failures the run reports as it goes; without a journal the user decides.
        return m_prompter.message(m_applicationTitle,
                   QStringLiteral("The journal that lets this run be undone could not be made "
                                  "(%1).\r\n\r\nReplace without a way to undo the run?")
                       .arg(failure.description()),
                   MessageButtons::YesNo, MessageIcon::Warning)
            == MessageAnswer::Yes;
    }
}

void ReplaceRun::offerToSaveList(ReportingProcedure &p)
{
    SaveChoice choice;
    p.step(134, [&] {
        choice = m_prompter.saveFileOfType(
            QStringLiteral("Save List"), QString(), RunResult::listFileTypes());
    });
    // An empty path means the dialog was cancelled.
    if (choice.path.isEmpty())
        return;
    // The final path comes from the chosen name together with the index of the chosen file type.
    const QString path = RunResult::listPath(choice.path, choice.fileType);
    bool write = true;
    p.step(136, [&] {
        // The save dialog was told not to ask about overwriting, so this is the only question.
        if (Globals::PathExists(path)) {
            write = m_prompter.message(m_applicationTitle,
                        QStringLiteral("Are you sure you wish to overwrite ") + path
                            + QStringLiteral(" ?"),
                        MessageButtons::YesNo, MessageIcon::None)
                == MessageAnswer::Yes;
        }
    });
    if (write)
        p.step(138, [&] { AtomicFile::write(path, m_result.listFor(path, choice.fileType)); });
}
