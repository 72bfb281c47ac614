#pragma once

#include <QString>
#include <QStringList>

class FileListModel;
class Prompter;

namespace Main {

// The text after the last "." of the whole path; the whole path when it has none.
QString GetFileExtension(const QString &path);

// The extensions of the drawings, stencils and templates the program lists: those the engine
// edits and those it refuses with a note on converting them.
const QStringList &drawingExtensions();

// True when the path's extension passes the check: it occurs, ignoring case, anywhere in
// the list of drawing, stencil and template extensions.
bool HasAcceptedExtension(const QString &path);

// True when the file name's extension, the text after its last ".", is one of the drawing,
// stencil and template extensions, compared whole and ignoring case: what brimwell-cli takes.
bool HasDrawingExtension(const QString &path);

// The rejected paths as the question lists them: the first ten, each cut in the middle when
// longer than 120 characters, each followed by CR LF, then "and N more" for the rest.
QString rejectedFilesText(const QStringList &paths);

// Lists the rows whose extension fails the check in one Yes/No question and removes them
// all on Yes. Failures are reported under Main.ValidateListFiles.
void ValidateListFiles(FileListModel &rows, Prompter &prompter, const QString &title);

} // namespace Main
