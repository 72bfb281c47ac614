/*
 * Holds the dragged row as a persistent model index, so it follows removals, and converts between
 * the 1-based rows callers use and the model's 0-based rows. mouseMove exchanges texts only while
 * the button is down, then moves the index with the dragged text.
 */
#include "filelist/rowmove.h"

#include "filelist/filelistmodel.h"

RowMove::RowMove(FileListModel &rows)
    : m_rows(rows)
{ }

void RowMove::itemClick(int row)
{
    if (row >= 1 && row <= m_rows.count())
        m_draggedItem = m_rows.index(row - 1);
    else
        m_draggedItem = QPersistentModelIndex();
}

int RowMove::draggedRow() const
{
    return m_draggedItem.isValid() ? m_draggedItem.row() + 1 : 0;
}

RowMove::Outcome RowMove::mouseMove(int rowUnderPointer, int screenY)
{
    Outcome outcome;
    const int dragged = draggedRow();
    if (!m_mouseIsDown || dragged == 0 || rowUnderPointer < 1 || rowUnderPointer > m_rows.count())
        return outcome;
    // Equal texts change nothing, so dragging one of two equal rows onto the other is inert.
    if (m_rows.text(dragged) == m_rows.text(rowUnderPointer))
        return outcome;
    m_rows.exchange(dragged, rowUnderPointer);
    // After the exchange the dragged text sits at rowUnderPointer, so the index is moved there to
    // keep following it.
    m_draggedItem = m_rows.index(rowUnderPointer - 1);
    outcome.selectRow = rowUnderPointer;
    // For example, screenY 300 over row 5 scrolls to row 4, while over row 1 nothing scrolls.
    if (screenY < scrollUpAbove) {
        if (rowUnderPointer >= 2)
            outcome.scrollToRow = rowUnderPointer - 1;
    } else if (screenY > scrollDownBelow && rowUnderPointer < m_rows.count()) {
        outcome.scrollToRow = rowUnderPointer + 1;
    }
    return outcome;
}
