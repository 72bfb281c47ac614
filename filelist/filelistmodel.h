#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The file list: one row per drawing, its text the full path, in the order added; the same
// path may be listed twice. Rows are numbered from 1 in the list's own operations, as the
// commands over it count them; the item-model side numbers from 0 for the views.
class FileListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit FileListModel(QObject *parent = nullptr);

    int count() const { return int(m_paths.size()); }
    // The text of row (from 1); throws a Failure "Invalid property value" for a row not listed.
    QString text(int row) const;
    const QStringList &paths() const { return m_paths; }

    void append(const QString &path);
    // Appends the paths in order as one change, so a view lays itself out once for them.
    void append(const QStringList &paths);
    // Throws a Failure "Invalid property value" for a row not listed.
    void remove(int row);
    void clear();
    // Swaps the texts of two rows (from 1); the rows themselves stay where they are.
    void exchange(int row, int otherRow);

    // The single column's caption.
    void setHeaderText(const QString &text);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void checkRow(int row) const;

    QStringList m_paths;
    QString m_headerText;
};
