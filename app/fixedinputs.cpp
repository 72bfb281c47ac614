/*
 * Copies the window's inputs once at construction and answers from the copies thereafter. Only
 * programEnding still asks the window, which is why it is kept by reference. Rows are stored in
 * window order and answered 1-based, as the window numbers them.
 */
#include "app/fixedinputs.h"

FixedInputs::FixedInputs(const ReplaceRunInputs &window)
    : m_window(window)
    , m_selectedTab(window.selectedTab())
    , m_findText(window.findText())
    , m_replaceText(window.replaceText())
    , m_matchCase(window.matchCase())
    , m_matchOptions(window.matchOptions())
    , m_places(window.places())
{
    const int count = window.rowCount();
    // Rows run from 1 to count, matching the window's rowText.
    for (int row = 1; row <= count; ++row)
        m_rows.push_back(window.rowText(row));
    const SetsSource &sets = window.sets();
    for (int index = 0; index < sets.count(); ++index) {
        // Each list takes only the texts the window reports as present.
        if (const std::optional<QString> find = sets.findText(index))
            m_sets.findTexts() << *find;
        if (const std::optional<QString> replace = sets.replaceText(index))
            m_sets.replaceTexts() << *replace;
    }
}

int FixedInputs::rowCount() const
{
    return int(m_rows.size());
}

std::optional<QString> FixedInputs::rowText(int row) const
{
    // A row outside 1..count gives no text, as the window does.
    if (row < 1 || row > int(m_rows.size()))
        return std::nullopt;
    return m_rows[size_t(row - 1)];
}

int FixedInputs::selectedTab() const
{
    return m_selectedTab;
}

QString FixedInputs::findText() const
{
    return m_findText;
}

QString FixedInputs::replaceText() const
{
    return m_replaceText;
}

const SetsSource &FixedInputs::sets() const
{
    return m_sets;
}

bool FixedInputs::matchCase() const
{
    return m_matchCase;
}

MatchOptions FixedInputs::matchOptions() const
{
    return m_matchOptions;
}

unsigned FixedInputs::places() const
{
    return m_places;
}

bool FixedInputs::programEnding() const
{
    // Asked live, so a program closing during the run is still noticed.
    return m_window.programEnding();
}
