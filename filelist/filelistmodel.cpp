/*
 * Holds the paths in one QStringList and maps the list's 1-based row numbers onto the 0-based
 * indexes the views use. Each change is wrapped in the begin/end calls or signals a view needs to
 * stay in step. checkRow guards text, remove and exchange against rows not listed.
 */
#include "filelist/filelistmodel.h"

#include "core/failure.h"

FileListModel::FileListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void FileListModel::checkRow(int row) const
{
    // Valid rows run from 1 to count; on an empty list every row fails.
    if (row < 1 || row > count())
        throw Failure(QStringLiteral("Invalid property value"));
}

QString FileListModel::text(int row) const
{
    checkRow(row);
    return m_paths.at(row - 1);
}

void FileListModel::append(const QString &path)
{
    // Inserting at index count places the row after the last.
    beginInsertRows(QModelIndex(), count(), count());
    m_paths.append(path);
    endInsertRows();
}

void FileListModel::append(const QStringList &paths)
{
    // Without this return, an empty list would announce a range whose last index lies before its
    // first.
    if (paths.isEmpty())
        return;
    // Three rows plus two new paths announce indexes 3 to 4.
    beginInsertRows(QModelIndex(), count(), count() + int(paths.size()) - 1);
    m_paths.append(paths);
    endInsertRows();
}

void FileListModel::remove(int row)
{
    checkRow(row);
    beginRemoveRows(QModelIndex(), row - 1, row - 1);
    m_paths.removeAt(row - 1);
    endRemoveRows();
}

void FileListModel::clear()
{
    if (m_paths.isEmpty())
        return;
    // Reset rather than a removal range. An already empty list sends no signals.
    beginResetModel();
    m_paths.clear();
    endResetModel();
}

void FileListModel::exchange(int row, int otherRow)
{
    checkRow(row);
    checkRow(otherRow);
    if (row == otherRow)
        return;
    // The two rows may lie apart, so each gets its own dataChanged.
    m_paths.swapItemsAt(row - 1, otherRow - 1);
    const QModelIndex first = index(row - 1);
    const QModelIndex second = index(otherRow - 1);
    emit dataChanged(first, first, { Qt::DisplayRole });
    emit dataChanged(second, second, { Qt::DisplayRole });
}

void FileListModel::setHeaderText(const QString &text)
{
    m_headerText = text;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no item has children.
    return parent.isValid() ? 0 : count();
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    // Only the display role carries the path; rows past the end give an empty value.
    if (!index.isValid() || index.row() >= count() || role != Qt::DisplayRole)
        return {};
    return m_paths.at(index.row());
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headerText;
    return {};
}
