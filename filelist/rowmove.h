#pragma once

#include <QPersistentModelIndex>

class FileListModel;

// Moving a row of the file list by dragging it: the row clicked is remembered, and while a
// mouse button is held every other row the pointer reaches exchanges texts with it. So a
// slow drag shifts the row one place per row crossed, and a jump exchanges it with the row
// landed on. Rows are numbered from 1; 0 means none.
class RowMove
{
public:
    // Screen rows (pixels from the top of the screen) above and below which an exchange
    // scrolls the neighbouring row into view.
    static constexpr int scrollUpAbove = 305;
    static constexpr int scrollDownBelow = 364;

    // What a pointer move asks of the list.
    struct Outcome
    {
        // The row to select, or 0.
        int selectRow = 0;
        // The row to scroll into view, or 0.
        int scrollToRow = 0;
    };

    explicit RowMove(FileListModel &rows);

    // A row was clicked: it becomes the dragged row.
    void itemClick(int row);
    // A mouse button went down over the list.
    void mouseDown() { m_mouseIsDown = true; }
    // The pointer is over rowUnderPointer (0 for none) at screen row screenY.
    Outcome mouseMove(int rowUnderPointer, int screenY);
    // A mouse button was released over the list.
    void mouseUp() { m_mouseIsDown = false; }

    bool mouseIsDown() const { return m_mouseIsDown; }
    // The dragged row, following it when rows above it are removed; 0 when none was clicked
    // or it was removed itself.
    int draggedRow() const;

private:
    FileListModel &m_rows;
    bool m_mouseIsDown = false;
    QPersistentModelIndex m_draggedItem;
};
