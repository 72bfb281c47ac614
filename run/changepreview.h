#pragma once

#include "run/changerow.h"

#include <QString>
#include <QStringList>

#include <vector>

// A drawing a dry run could not go through, with the first report it gave.
struct PreviewFailure
{
    QString path;
    QString report;
};

// What a run would change, drawing by drawing, as its dry run found it.
class ChangePreview
{
public:
    // Adds one drawing's dry run: the texts it would change and, when it failed, its first
    // report (empty when it did not).
    void addDrawing(const QString &path, std::vector<ChangeRow> changes, const QString &report);

    // Every changed text, drawing by drawing in the order they were added.
    const std::vector<ChangeRow> &changes() const { return m_changes; }
    // The drawings with changes, each once, in the order they were added: what a run after
    // the preview works on.
    const QStringList &drawings() const { return m_drawings; }
    const std::vector<PreviewFailure> &failures() const { return m_failures; }
    // The drawings a run after the preview works on, each once, in the order they were added:
    // those with changes, and those that failed, which the run tries again and reports.
    const QStringList &drawingsToRun() const { return m_toRun; }
    // How many drawings were looked at.
    int drawingsLookedAt() const { return m_drawingsLookedAt; }

private:
    std::vector<ChangeRow> m_changes;
    QStringList m_drawings;
    std::vector<PreviewFailure> m_failures;
    QStringList m_toRun;
    int m_drawingsLookedAt = 0;
};
