#pragma once

#include <QString>

class Prompter;
class SetsList;

// What the Load Sets dialog does, apart from its fields: each command reports a failure as the
// dialog's click handler of its button and goes on with its next step.
namespace LoadSets {

// "Load": checks the separator, then the path (empty, or no ordinary file), each with its own
// message, and appends the sets of the file's lines to the list. Returns true when the dialog
// closes: whenever the checks passed, even if reading failed or no line held a set.
bool load(SetsList &sets, const QString &path, const QString &separator, Prompter &prompter,
    const QString &applicationTitle);

// "...": the open dialog for a text file; returns the chosen path, empty on Cancel.
QString browse(Prompter &prompter);

// "?": shows how to choose the separator.
void showSeparatorHelp(Prompter &prompter, const QString &applicationTitle);

// True when path, exactly as given, names an ordinary file: no folder, no hidden file (a name
// that starts with ".").
bool isOrdinaryFile(const QString &path);

// The message of "?": 18 lines joined by CR LF.
QString separatorHelpText();
// The message for an empty separator.
QString emptySeparatorMessage();
// The message for a path that names no ordinary file.
QString notFoundMessage(const QString &path);
// The title and filter of the open dialog.
QString browseTitle();
QString browseFilter();

} // namespace LoadSets
