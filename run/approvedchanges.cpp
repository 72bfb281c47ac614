/*
 * Groups the approvable rows by drawing under a key that spells each path one way, keeping the
 * drawings in the order the rows first name them; forDrawing looks a path up through the same key.
 */
#include "run/approvedchanges.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

std::optional<TextPlace> placeNamed(const QString &name)
{
    for (int index = 0; index < textPlaceCount; ++index) {
        if (textPlaceName(TextPlace(index)) == name)
            return TextPlace(index);
    }
    return std::nullopt;
}

} // namespace

ApprovedChanges::ApprovedChanges(const std::vector<ChangeRow> &rows)
{
    for (const ChangeRow &row : rows) {
        if (!approvable(row))
            continue;
        // Two spellings of one drawing give one key, so their rows join one list and the drawing
        // is listed once.
        const QString key = drawingKey(row.file);
        if (!m_texts.contains(key))
            m_drawings << row.file;
        // approvable has already found the place among the known names, so placeNamed has a value
        // here; an empty or non-numeric shapeId gives 0.
        m_texts[key].push_back({ row.page, row.shapeId.toInt(), row.shapeName,
            *placeNamed(row.place), row.cell, row.before, row.after });
    }
}

std::vector<ApprovedText> ApprovedChanges::forDrawing(const QString &path) const
{
    return m_texts.value(drawingKey(path));
}

bool ApprovedChanges::approvable(const ChangeRow &row)
{
    // A page's own name has no cell; the values its rename carried along have theirs.
    const bool carried = row.place == textPlaceName(TextPlace::PageNames) && !row.cell.isEmpty();
    return !row.binary && !carried && placeNamed(row.place);
}

QString ApprovedChanges::drawingKey(const QString &path)
{
    const QFileInfo file(path);
    const QString real = file.canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : real;
}
