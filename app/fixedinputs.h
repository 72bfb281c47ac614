#pragma once

#include "app/replaceruninputs.h"
#include "sets/stringlistsetssource.h"

#include <QString>

#include <optional>
#include <vector>

// The window's inputs as they stood when a run or a preview began: the rows, the tab, the pair,
// the sets, Match Case and the Options are read once, so that nothing done in the window meanwhile
// changes what the run writes. Whether the program is ending is still asked of the window each
// time.
class FixedInputs final : public ReplaceRunInputs
{
public:
    // Reads everything from window now; window must outlive this.
    explicit FixedInputs(const ReplaceRunInputs &window);

    int rowCount() const override;
    std::optional<QString> rowText(int row) const override;
    int selectedTab() const override;
    QString findText() const override;
    QString replaceText() const override;
    const SetsSource &sets() const override;
    bool matchCase() const override;
    MatchOptions matchOptions() const override;
    unsigned places() const override;
    bool programEnding() const override;

private:
    const ReplaceRunInputs &m_window;
    std::vector<std::optional<QString>> m_rows;
    int m_selectedTab = 0;
    QString m_findText;
    QString m_replaceText;
    StringListSetsSource m_sets;
    bool m_matchCase = false;
    MatchOptions m_matchOptions;
    unsigned m_places = 0;
};
