#pragma once

#include <QString>

class Prompter;
class ReplaceRunDisplay;

// Taking a run back from the window: "Undo This Run" on a run's result and Ctrl+Z "Undo Last
// Run". The journal does the work; this asks and shows, as a run's result is shown.
namespace RunUndo {

// Undoes the run id and shows what came of it: "Undone." with the details of every drawing.
// display shows the busy pointer meanwhile.
void undoAndShow(const QString &id, Prompter &prompter, ReplaceRunDisplay &display,
    const QString &title, const QString &journalFolder);

// Names the last run the journal holds and asks whether to undo it; undoes it on Yes. Tells
// when there is none.
void undoLast(Prompter &prompter, ReplaceRunDisplay &display, const QString &title,
    const QString &journalFolder);

} // namespace RunUndo
