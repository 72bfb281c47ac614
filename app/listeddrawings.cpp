/*
 * Gives the run after a preview exactly the drawings that preview listed, in place of the window's
 * file list. Every other input is passed through to the wrapped window at each call, so the window
 * must outlive this object.
 */
#include "app/listeddrawings.h"

ListedDrawings::ListedDrawings(const ReplaceRunInputs &window, QStringList drawings)
    : m_window(window)
    , m_drawings(std::move(drawings))
{ }

int ListedDrawings::rowCount() const
{
    return int(m_drawings.size());
}

std::optional<QString> ListedDrawings::rowText(int row) const
{
    // Rows count from 1: with three drawings, rows 1 to 3 give them, and 0 or 4 give none.
    if (row < 1 || row > m_drawings.size())
        return std::nullopt;
    return m_drawings[row - 1];
}

int ListedDrawings::selectedTab() const
{
    return m_window.selectedTab();
}

QString ListedDrawings::findText() const
{
    return m_window.findText();
}

QString ListedDrawings::replaceText() const
{
    return m_window.replaceText();
}

const SetsSource &ListedDrawings::sets() const
{
    return m_window.sets();
}

bool ListedDrawings::matchCase() const
{
    return m_window.matchCase();
}

MatchOptions ListedDrawings::matchOptions() const
{
    return m_window.matchOptions();
}

unsigned ListedDrawings::places() const
{
    return m_window.places();
}

bool ListedDrawings::programEnding() const
{
    return m_window.programEnding();
}
