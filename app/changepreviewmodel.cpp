/*
 * Presents a ChangePreview as a two-level tree. Top rows are drawings and their children are
 * changed texts. Consecutive changes of one file form a group, and each index's internal id tells
 * a drawing row (0) from a change row (group plus 1). Tick state is held per change in m_ticked
 * with a running count. A drawing row's state is derived from its changes, so tick emits
 * dataChanged for both rows. Marks are computed on first request and cached. setData, setAllTicked
 * and approvedRows all work through the same per-change ticks.
 */
#include "app/changepreviewmodel.h"

#include "core/counted.h"

namespace {

QString fileName(const QString &path)
{
    // "a/b.vsd" gives "b.vsd". A path ending in '/' is returned whole.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 || slash == path.size() - 1 ? path : path.mid(slash + 1);
}

QString folderName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // "/b.vsd" gives "/"; a path with no '/' gives an empty folder.
    return slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : path.left(slash);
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
    // Binary takes precedence over left alone, which takes precedence over inherited.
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
    : QAbstractItemModel(parent)
    , m_preview(std::move(preview))
{
    // Changes are grouped only while their file repeats consecutively. A file that comes back
    // after another file starts a second group.
    const std::vector<ChangeRow> &changes = m_preview.changes();
    m_ticked.assign(changes.size(), true);
    m_marks.resize(changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        if (m_groups.empty() || m_groups.back().file != changes[i].file)
            m_groups.push_back({ changes[i].file, {} });
        m_groups.back().changes.push_back(i);
        // Binary texts start unticked, so approvedRows leaves them out; tick never changes them.
        if (changes[i].binary)
            m_ticked[i] = false;
        m_tickedCount += m_ticked[i] ? 1 : 0;
    }
}

int ChangePreviewModel::groupOf(const QModelIndex &index)
{
    // Internal id 0 gives -1 for a drawing row; id 3 gives group 2.
    return int(index.internalId()) - 1;
}

QModelIndex ChangePreviewModel::index(int row, int column, const QModelIndex &parent) const
{
    // Checking against rowCount keeps every index inside m_groups and its changes.
    if (row < 0 || column < 0 || column >= ColumnCount || row >= rowCount(parent))
        return {};
    // A drawing's row carries 0, a change's row its drawing's place plus 1.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row() + 1) : 0);
}

QModelIndex ChangePreviewModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || groupOf(child) < 0)
        return {};
    return createIndex(groupOf(child), 0, quintptr(0));
}

int ChangePreviewModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    // Change rows have no children, and only column 0 of a drawing row has any.
    if (groupOf(parent) >= 0 || parent.column() != 0)
        return 0;
    return int(m_groups[size_t(parent.row())].changes.size());
}

int ChangePreviewModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

const ChangeRow *ChangePreviewModel::change(const QModelIndex &index) const
{
    if (!index.isValid() || groupOf(index) < 0)
        return nullptr;
    // The row indexes the group's list, and that list holds the index into the preview's changes.
    return &m_preview.changes()[m_groups[size_t(groupOf(index))].changes[size_t(index.row())]];
}

QString ChangePreviewModel::drawing(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    // A drawing row's own row number is its group.
    const int group = groupOf(index) < 0 ? index.row() : groupOf(index);
    return m_groups[size_t(group)].file;
}

QVariant ChangePreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (groupOf(index) < 0)
        return drawingData(m_groups[size_t(index.row())], index.column(), role);
    const Group &group = m_groups[size_t(groupOf(index))];
    return changeData(group.changes[size_t(index.row())], index.column(), role);
}

QVariant ChangePreviewModel::drawingData(const Group &group, int column, int role) const
{
    const qsizetype count = qsizetype(group.changes.size());
    switch (role) {
    case Qt::DisplayRole:
        if (column == Drawing)
            return fileName(group.file);
        if (column == Folder)
            return folderName(group.file);
        if (column == Change)
            return counted(count, u"change");
        return {};
    case Qt::ToolTipRole:
        return column == Drawing || column == Folder ? group.file : QVariant();
    case Qt::CheckStateRole:
        return column == Drawing ? QVariant(groupState(group)) : QVariant();
    case SortRole:
        // Sorting by the number itself keeps 10 changes after 9.
        if (column == Change)
            return count;
        return drawingData(group, column, Qt::DisplayRole);
    case FilterRole:
        return column == Drawing ? group.file : drawingData(group, column, Qt::DisplayRole);
    default:
        return {};
    }
}

QVariant ChangePreviewModel::changeData(size_t change, int column, int role) const
{
    const ChangeRow &row = m_preview.changes()[change];
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Page:
            return row.page;
        case Shape:
            return shapeText(row);
        case Place:
            return placeText(row);
        case Change:
            // The cell draws the pieces; read as text, it is the one side and then the other.
            return ChangeMarks::side(marks(change), ChangeMarks::Piece::Removed)
                + QStringLiteral(" \u2192 ")
                + ChangeMarks::side(marks(change), ChangeMarks::Piece::Added);
        case Note:
            return noteText(row);
        default:
            return {};
        }
    case Qt::ToolTipRole:
        if (column == Change)
            return QStringLiteral("Before:\n%1\n\nAfter:\n%2").arg(row.before, row.after);
        return column == Drawing ? row.file : QVariant();
    case Qt::CheckStateRole:
        // A binary row has no check state, so the view shows no box for it.
        if (column != Drawing || row.binary)
            return {};
        return m_ticked[change] ? Qt::Checked : Qt::Unchecked;
    case SortRole:
        if (column == Drawing || column == Folder)
            return qulonglong(change);
        // By number, what no shape holds first: a page's or the document's own values.
        if (column == Shape)
            return row.shapeId.isEmpty() ? -1 : row.shapeId.toLongLong();
        if (column == Change)
            return row.before;
        return changeData(change, column, Qt::DisplayRole);
    case FilterRole:
        if (column == Drawing)
            return row.file;
        if (column == Change)
            return row.before + QLatin1Char('\n') + row.after;
        return changeData(change, column, Qt::DisplayRole);
    case MarksRole:
        return column == Change ? QVariant::fromValue(marks(change)) : QVariant();
    default:
        return {};
    }
}

const ChangeMarks::Pieces &ChangePreviewModel::marks(size_t change) const
{
    // m_marks is sized once in the constructor and never resized, so the returned reference stays
    // valid. Its mutability lets a const call fill it.
    std::optional<ChangeMarks::Pieces> &pieces = m_marks[change];
    if (!pieces) {
        const ChangeRow &row = m_preview.changes()[change];
        pieces = ChangeMarks::inContext(ChangeMarks::compare(row.before, row.after));
    }
    return *pieces;
}

// Binary changes are left out of the count. A group holding only binary changes reports Unchecked.
Qt::CheckState ChangePreviewModel::groupState(const Group &group) const
{
    int ticked = 0;
    int tickable = 0;
    for (const size_t change : group.changes) {
        if (m_preview.changes()[change].binary)
            continue;
        ++tickable;
        ticked += m_ticked[change] ? 1 : 0;
    }
    if (ticked == 0)
        return Qt::Unchecked;
    return ticked == tickable ? Qt::Checked : Qt::PartiallyChecked;
}

Qt::ItemFlags ChangePreviewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() != Drawing)
        return flags;
    // A change row is checkable unless binary. A drawing row is checkable only if it holds at
    // least one non-binary change.
    if (const ChangeRow *row = change(index)) {
        if (!row->binary)
            flags |= Qt::ItemIsUserCheckable;
    } else if (data(index, Qt::CheckStateRole).isValid()) {
        const Group &group = m_groups[size_t(index.row())];
        for (const size_t each : group.changes) {
            if (!m_preview.changes()[each].binary)
                return flags | Qt::ItemIsUserCheckable;
        }
    }
    return flags;
}

bool ChangePreviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Going through flags refuses binary rows, drawing rows with nothing tickable, and all other
    // columns.
    if (role != Qt::CheckStateRole || index.column() != Drawing
        || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    // A drawing's row ticks or unticks all of its texts; partly ticked counts as ticked.
    const bool ticked = value.toInt() != Qt::Unchecked;
    if (groupOf(index) >= 0) {
        // A change row ticks only itself; a drawing row passes the value to each of its changes.
        tick(m_groups[size_t(groupOf(index))].changes[size_t(index.row())], ticked);
    } else {
        for (const size_t change : m_groups[size_t(index.row())].changes)
            tick(change, ticked);
    }
    return true;
}

void ChangePreviewModel::tick(size_t change, bool ticked)
{
    // Returning early on binary or unchanged ticks keeps m_tickedCount exact and sends no empty
    // signals.
    if (m_preview.changes()[change].binary || m_ticked[change] == ticked)
        return;
    m_ticked[change] = ticked;
    m_tickedCount = ticked ? m_tickedCount + 1 : m_tickedCount - 1;
    // Each change index was put into exactly one group, so the search stops at the first match.
    for (size_t group = 0; group < m_groups.size(); ++group) {
        const std::vector<size_t> &changes = m_groups[group].changes;
        const auto found = std::find(changes.begin(), changes.end(), change);
        if (found == changes.end())
            continue;
        const QModelIndex drawingRow = index(int(group), Drawing);
        const QModelIndex changeRow = index(int(found - changes.begin()), Drawing, drawingRow);
        emit dataChanged(changeRow, changeRow, { Qt::CheckStateRole });
        // The drawing row is signalled too, because its state is derived from its changes.
        emit dataChanged(drawingRow, drawingRow, { Qt::CheckStateRole });
        return;
    }
}

void ChangePreviewModel::setAllTicked(bool ticked)
{
    // Ticking through tick skips binary texts and signals each row that changes.
    for (size_t change = 0; change < m_ticked.size(); ++change)
        tick(change, ticked);
}

std::vector<ChangeRow> ChangePreviewModel::approvedRows() const
{
    std::vector<ChangeRow> rows;
    // Follows the preview's own order, not the view's sorting.
    for (size_t change = 0; change < m_ticked.size(); ++change) {
        if (m_ticked[change])
            rows.push_back(m_preview.changes()[change]);
    }
    return rows;
}

QVariant ChangePreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    // Indexed by the Column enum, so the names must keep its order.
    static const char *const names[ColumnCount]
        = { "Drawing", "Folder", "Page", "Shape", "Place", "Change", "Note" };
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(names[section]);
}
