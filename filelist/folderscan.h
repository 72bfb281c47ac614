#pragma once

#include "filelist/foldertreewalk.h"

#include <QString>

#include <vector>

class FileListModel;
class Prompter;
class ScanWindow;
class SettingsStore;

// "Add All Visio File(s) In Folder": every file with the extension the user types, from the
// folder the user chooses and its whole tree.
namespace FolderScan {

// The extension question and the folder browser's title.
QString extensionPrompt();
QString browserTitle();

// Appends the files of a folder's whole tree that match the pattern, in the walk's order,
// leaving out "~" names and hidden files that are not read-only; the folders it could not
// read are appended to unreadable. The window's events run once per folder and every so many
// files. Returns false when the window was closed meanwhile: the scan then stopped where it was.
bool addTree(FileListModel &rows, const QString &folder, const QString &pattern, Prompter &prompter,
    ScanWindow &window, std::vector<AddFolder::WalkEntry> &unreadable);

// The notice after a scan that could not read some folders: how many, and the first of them
// with the reason.
QString unreadableFoldersText(const std::vector<AddFolder::WalkEntry> &unreadable);

// The whole command: the extension question (kept in Extension when not empty), the folder
// browser starting at LastFolder (kept there after a choice), the scan under the busy
// pointer with the pattern "*." and the text as typed, a notice naming the folders it could
// not read (when there are any), then the extension check, which also runs when the user gives
// no extension or no folder. Failures are reported under
// Form1.PushButton6_Click.
void addAllInFolder(FileListModel &rows, Prompter &prompter, SettingsStore &settings,
    const QString &title, ScanWindow &window);

} // namespace FolderScan
