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

    // Every changed text, drawing by drawing in the order they were added, with the texts of
    // binary drawings that hold matches among them.
    const std::vector<ChangeRow> &changes() const { return m_changes; }
    // How many of the changes are texts of binary drawings, listed but never changed.
    int binaryTexts() const { return m_binaryTexts; }
    // The drawings with changes, each once, in the order they were added: what a run after
    // the preview works on. A binary drawing is none of them.
    const QStringList &drawings() const { return m_drawings; }
    const std::vector<PreviewFailure> &failures() const { return m_failures; }
    // The drawings a run after the preview works on, each once, in the order they were added:
    // those with changes, and those that failed, which the run tries again and reports.
    const QStringList &drawingsToRun() const { return m_toRun; }
    // How many drawings were looked at.
    int drawingsLookedAt() const { return m_drawingsLookedAt; }
    // Marks the preview as stopped by the user with this many drawings of the list not looked
    // at; a run after it leaves them as they are.
    void stop(int notLookedAt)
    {
        m_notLookedAt = notLookedAt;
        m_stopped = true;
    }
    bool stopped() const { return m_stopped; }
    int notLookedAt() const { return m_notLookedAt; }

private:
    std::vector<ChangeRow> m_changes;
    int m_binaryTexts = 0;
    QStringList m_drawings;
    std::vector<PreviewFailure> m_failures;
    QStringList m_toRun;
    int m_drawingsLookedAt = 0;
    bool m_stopped = false;
    int m_notLookedAt = 0;
};
