/*
 * Both commands guard against the busy state before touching the model, and clearing runs as a
 * numbered reporting step.
 */
#include "filelist/listcommands.h"

#include "core/errorreport.h"
#include "filelist/filelistmodel.h"

namespace ListCommands {

void removeSelected(FileListModel &rows, int selectedRow, bool busy)
{
    // Row 0 means no selection, so it and any row past the count do nothing.
    if (busy || rows.count() == 0 || selectedRow < 1 || selectedRow > rows.count())
        return;
    rows.remove(selectedRow);
}

void clearList(FileListModel &rows, bool busy, Prompter &prompter)
{
    ReportingProcedure p(prompter, QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"));
    if (busy)
        return;
    p.step(100, [&] { rows.clear(); });
}

} // namespace ListCommands
