#pragma once

#include "engine/model/approvedtext.h"
#include "run/changerow.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// The changes a user approved, from a preview's ticked rows or the rows kept in a report: a run
// given them changes exactly these texts, each only while it is still as it was listed.
// Matches in binary drawings are not changes, and a value a page's rename carried along follows
// its rename; neither is approved on its own.
class ApprovedChanges
{
public:
    explicit ApprovedChanges(const std::vector<ChangeRow> &rows);

    // The approved texts of the drawing at path, known under any spelling of its path; none
    // when the drawing has none.
    std::vector<ApprovedText> forDrawing(const QString &path) const;

    // The drawings that have approved texts, as the rows first name them, in their order.
    const QStringList &drawings() const { return m_drawings; }

    // True for a row that a run can approve: a change that is neither a binary drawing's match
    // nor a value a page's rename carried along.
    static bool approvable(const ChangeRow &row);

private:
    static QString drawingKey(const QString &path);

    QHash<QString, std::vector<ApprovedText>> m_texts;
    QStringList m_drawings;
};
