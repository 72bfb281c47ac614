#pragma once

#include "app/changemarks.h"
#include "run/changepreview.h"

#include <QAbstractItemModel>

#include <optional>
#include <vector>

// The changes of a preview as a tree: a row per drawing with its number of changes, and under
// it a row per changed text, each with a tick box (all ticked at first) that says whether Apply
// may change it. A text of a binary drawing is listed without a tick box: it is never changed.
class ChangePreviewModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { Drawing, Folder, Page, Shape, Place, Change, Note, ColumnCount };
    enum Role {
        // What the columns sort by: numbers where the cell shows one.
        SortRole = Qt::UserRole + 1,
        // What the filter looks in: the whole path and the whole texts.
        FilterRole,
        // The change in context as ChangeMarks::Pieces, for the cell that draws it.
        MarksRole,
    };

    explicit ChangePreviewModel(ChangePreview preview, QObject *parent = nullptr);

    const ChangePreview &preview() const { return m_preview; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The changed text of a row, or null for a drawing's row.
    const ChangeRow *change(const QModelIndex &index) const;
    // The path of the drawing a row belongs to.
    QString drawing(const QModelIndex &index) const;

    // Ticks or unticks every text that can be.
    void setAllTicked(bool ticked);
    // The ticked texts, in the order they were found.
    std::vector<ChangeRow> approvedRows() const;
    // How many texts are ticked.
    size_t tickedCount() const { return m_tickedCount; }

private:
    struct Group
    {
        QString file;
        std::vector<size_t> changes; // indexes into the preview's changes
    };

    // The group of a change row, or -1 for a drawing's row.
    static int groupOf(const QModelIndex &index);
    QVariant drawingData(const Group &group, int column, int role) const;
    QVariant changeData(size_t change, int column, int role) const;
    Qt::CheckState groupState(const Group &group) const;
    void tick(size_t change, bool ticked);
    // The change in context, worked out when a cell first asks for it.
    const ChangeMarks::Pieces &marks(size_t change) const;

    ChangePreview m_preview;
    std::vector<Group> m_groups;
    std::vector<bool> m_ticked;
    size_t m_tickedCount = 0;
    mutable std::vector<std::optional<ChangeMarks::Pieces>> m_marks;
};

Q_DECLARE_METATYPE(ChangeMarks::Pieces)
