/*
 * Undoes a run the journal holds, with the prompter doing all the talking. undoLast reads the held
 * runs, describes the last one and asks about it, then passes its id to undoAndShow. undoAndShow
 * runs undoRun under the busy pointer and shows either the journal's refusal or the count of
 * drawings not put back, with the details of each.
 */
#include "app/runundo.h"

#include "app/replacerundisplay.h"
#include "core/counted.h"
#include "core/prompter.h"
#include "run/journal.h"

#include <QScopeGuard>

namespace RunUndo {

void undoAndShow(const QString &id, Prompter &prompter, ReplaceRunDisplay &display,
    const QString &title, const QString &journalFolder)
{
    display.setBusyPointer(true);
    UndoResult result;
    {
        // The guard turns the pointer off whether undoRun returns or throws, so a failure never
        // leaves the window busy.
        const auto idle = qScopeGuard([&] { display.setBusyPointer(false); });
        result = undoRun(id, {}, journalFolder);
    }
    // A refusal is shown alone, with no details.
    if (!result.refusal.isEmpty()) {
        prompter.message(title, result.refusal, MessageButtons::Ok, MessageIcon::None);
        return;
    }
    // Every drawing whose result is not PutBack counts: with 5 drawings and 3 put back, notPutBack
    // is 2 and the text asks the user to see the details.
    const int notPutBack
        = int(result.drawings.size()) - result.count(UndoneDrawing::Result::PutBack);
    const QString text = notPutBack == 0 ? QStringLiteral("Undone.")
                                         : QStringLiteral("Undone, except for %1: see the details.")
                                               .arg(counted(notPutBack, u"drawing"));
    prompter.noticeWithDetails(title, text, result.details(), NoticeOffers::None);
}

void undoLast(Prompter &prompter, ReplaceRunDisplay &display, const QString &title,
    const QString &journalFolder)
{
    const std::vector<Journal::HeldRun> runs = Journal::heldRuns(journalFolder);
    if (runs.empty()) {
        prompter.message(title, QStringLiteral("There is no run to undo."), MessageButtons::Ok,
            MessageIcon::None);
        return;
    }
    // The run offered is the last entry of the list heldRuns returns.
    const Journal::HeldRun &last = runs.back();
    const QString question
        = QStringLiteral("Undo the run of %1 that replaced %2 in %3?")
              .arg(last.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  Journal::describeTexts(last.texts), counted(last.drawings, u"drawing"));
    // Any answer but Yes leaves the journal as it is.
    if (prompter.message(title, question, MessageButtons::YesNo, MessageIcon::None)
        == MessageAnswer::Yes)
        undoAndShow(last.id, prompter, display, title, journalFolder);
}

} // namespace RunUndo
