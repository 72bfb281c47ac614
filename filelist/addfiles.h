#pragma once

#include <QString>
#include <QStringList>

class FileListModel;
class Prompter;
class QMimeData;
class ScanWindow;

// Adding files to the list by the "Add Visio File(s)" dialog and by dropping files and
// folders from a file manager. Both end with the extension check over the whole list.
namespace AddFiles {

QString dialogTitle();
// "Description|patterns" pairs, as the prompter takes filters: "Visio Files" (*.vs*) first,
// then every extension of a drawing, stencil or template, then all files.
QString dialogFilter();

// The dialog's result as one text, as the original dialog returned it: a single file as its
// path; several files as the folder they share followed by each name relative to it, all
// separated by NUL characters.
QString dialogResult(const QStringList &chosen);
// The rows a dialog result becomes: a single path exactly as returned; otherwise each name
// joined to the folder and cleaned.
QStringList pathsOfDialogResult(const QString &result);

// "Add Visio File(s)": the multi-selection dialog, the chosen files appended in order (no
// duplicate check and no limit on their number), then the extension check, also after Cancel.
// Failures are reported under Form1.PushButton3_Click.
void addByDialog(FileListModel &rows, Prompter &prompter, const QString &title);

// True when dragged data holds local files or folders, so the list may take the drop.
bool offersFiles(const QMimeData &data);
// The local files and folders of dragged data, in the order the data lists them.
QStringList droppedPaths(const QMimeData &data);

// A drop on the list: each folder's whole tree of files (every extension) and each other path
// exactly as dropped, in the dropped order, then one notice naming the folders the scans could
// not read (when there are any), then the extension check. Stops at once when the window is
// closed during a folder scan.
void addDropped(FileListModel &rows, const QStringList &paths, Prompter &prompter,
    const QString &title, ScanWindow &window);

} // namespace AddFiles
