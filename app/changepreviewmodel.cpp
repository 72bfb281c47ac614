#include "app/changepreviewmodel.h"

namespace {

// Longer texts are cut: a cell shows a few hundred characters at most, and painting more
// would slow the list down for nothing.
constexpr qsizetype shownLength = 500;

// The drawing's name; its whole path is the cell's tool tip.
QString fileName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 || slash == path.size() - 1 ? path : path.mid(slash + 1);
}

QString shapeText(const ChangeRow &row)
{
    if (row.shapeId.isEmpty())
        return row.shapeName;
    return QStringLiteral("%1 (ID %2)").arg(row.shapeName, row.shapeId);
}

QString placeText(const ChangeRow &row)
{
    return row.cell.isEmpty() ? row.place : row.place + QStringLiteral(": ") + row.cell;
}

QString noteText(const ChangeRow &row)
{
    if (row.binary)
        return binaryMatchNote();
    if (row.leftAlone)
        return QStringLiteral("inherited from its master, left alone");
    if (row.inherited)
        return QStringLiteral("inherited from its master");
    return {};
}

} // namespace

ChangePreviewModel::ChangePreviewModel(ChangePreview preview, QObject *parent)
    : QAbstractTableModel(parent)
    , m_preview(std::move(preview))
{ }

int ChangePreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_preview.changes().size());
}

int ChangePreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ChangePreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ChangeRow &row = m_preview.changes()[size_t(index.row())];
    if (role == Qt::ToolTipRole) {
        if (index.column() == Before)
            return row.before;
        if (index.column() == After)
            return row.after;
        if (index.column() == Drawing)
            return row.file;
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Drawing:
        return fileName(row.file);
    case Page:
        return row.page;
    case Shape:
        return shapeText(row);
    case Place:
        return placeText(row);
    case Before:
        return oneLine(row.before);
    case After:
        return oneLine(row.after);
    case Note:
        return noteText(row);
    default:
        return {};
    }
}

QVariant ChangePreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const names[ColumnCount]
        = { "Drawing", "Page", "Shape", "Place", "Before", "After", "Note" };
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(names[section]);
}

QString ChangePreviewModel::oneLine(const QString &text)
{
    QString line = text.left(shownLength);
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" \u21B5 "));
    for (const QChar lineEnd : { QChar(u'\n'), QChar(u'\r'), QChar(u'\u2028'), QChar(u'\u2029') })
        line.replace(lineEnd, QStringLiteral(" \u21B5 "));
    if (text.size() > shownLength)
        line += QChar(u'\u2026');
    return line;
}
