#pragma once

class FileListModel;
class Prompter;

// The commands that remove rows from the file list directly. Both do nothing while the
// window shows the busy pointer: a folder scan or a replace run is then in progress.
namespace ListCommands {

// Removes the selected row (from 1; 0 when none is selected). The Delete key and a
// double-click in the list.
void removeSelected(FileListModel &rows, int selectedRow, bool busy);

// Removes every row, without confirmation. "Clear List"; failures are reported under
// Form1.PushButton2_Click.
void clearList(FileListModel &rows, bool busy, Prompter &prompter);

} // namespace ListCommands
