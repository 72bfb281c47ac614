#include "run/changepreview.h"

void ChangePreview::addDrawing(
    const QString &path, std::vector<ChangeRow> changes, const QString &report)
{
    ++m_drawingsLookedAt;
    bool changed = false;
    for (ChangeRow &row : changes) {
        changed = changed || !row.binary;
        m_binaryTexts += row.binary ? 1 : 0;
        m_changes.push_back(std::move(row));
    }
    if (changed)
        m_drawings << path;
    // A binary drawing is never changed: a run after the preview has nothing to do with it.
    if (changed || !report.isEmpty())
        m_toRun << path;
    if (!report.isEmpty())
        m_failures.push_back({ path, report });
}
