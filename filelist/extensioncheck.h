#pragma once

#include <QString>

class FileListModel;
class Prompter;

namespace Main {

// The text after the last "." of the whole path; the whole path when it has none.
QString GetFileExtension(const QString &path);

// True when the path's extension passes the check: it occurs, ignoring case, anywhere in
// the list of drawing, stencil and template extensions.
bool HasAcceptedExtension(const QString &path);

// Lists every row whose extension fails the check in one Yes/No question and removes them
// all on Yes. Failures are reported under Main.ValidateListFiles.
void ValidateListFiles(FileListModel &rows, Prompter &prompter, const QString &title);

} // namespace Main
