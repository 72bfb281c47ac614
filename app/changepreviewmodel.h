#pragma once

#include "run/changepreview.h"

#include <QAbstractTableModel>

// The changes of a preview as a table, one row per changed text. A drawing is shown by its
// name and texts on one line, cut short; the whole path or text is the cell's tool tip.
class ChangePreviewModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Drawing, Page, Shape, Place, Before, After, Note, ColumnCount };

    explicit ChangePreviewModel(ChangePreview preview, QObject *parent = nullptr);

    const ChangePreview &preview() const { return m_preview; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A text as a cell shows it: line breaks as a visible mark, and no longer than a cell
    // can sensibly show.
    static QString oneLine(const QString &text);

private:
    ChangePreview m_preview;
};
