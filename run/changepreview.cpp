#include "run/changepreview.h"

void ChangePreview::addDrawing(
    const QString &path, std::vector<ChangeRow> changes, const QString &report)
{
    ++m_drawingsLookedAt;
    if (!changes.empty())
        m_drawings << path;
    if (!changes.empty() || !report.isEmpty())
        m_toRun << path;
    for (ChangeRow &row : changes)
        m_changes.push_back(std::move(row));
    if (!report.isEmpty())
        m_failures.push_back({ path, report });
}
