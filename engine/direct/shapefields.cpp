/*
 * Finds the rows of a shape's Field section whose value formula is exactly a given cell reference,
 * and counts the formulas in the shape's own bytes that use that reference. Both work on the
 * part's bytes rather than the tree: showing parses each field section's slice again with pugixml
 * to locate each value's byte range, and formulasUsing scans F attributes with regular
 * expressions. The XML drawing namespace keeps each field as a Field element with a Value child;
 * the other format keeps a Section named Field with Row and Cell elements and the value in a V
 * attribute.
 */
#include "engine/direct/shapefields.h"

#include "core/failure.h"
#include "engine/direct/xmlpart.h"
#include "engine/direct/xmlscan.h"

#include <QRegularExpression>

#include <cstring>

namespace {

bool sameFormula(const QString &formula, const QString &reference)
{
    // Spaces, one leading "=" and case are ignored, so "= prop.cost" matches "Prop.Cost".
    QString text = formula.trimmed();
    if (text.startsWith(QLatin1Char('=')))
        text = text.mid(1).trimmed();
    return text.compare(reference, Qt::CaseInsensitive) == 0;
}

} // namespace

namespace ShapeFields {

std::vector<Field> showing(const XmlPart &part, pugi::xml_node shape, const QString &reference)
{
    const bool xml = part.mainNamespace() == xmlDrawingNamespace;
    std::vector<Field> fields;
    for (pugi::xml_node child : shape.children()) {
        const bool holdsFields = xml
            ? part.is(child, "Field")
            : part.is(child, "Section") && std::strcmp(child.attribute("N").value(), "Field") == 0;
        if (!holdsFields)
            continue;
        // The tree may leave out a section's rows: they are read from its bytes.
        const XmlScan::ElementSpan span = part.span(child);
        // Wrapping the slice in <r> makes it a single document; the wrapper's length is taken off
        // again when offsets are turned back into the slice's.
        static const QByteArray open = QByteArrayLiteral("<r>");
        QByteArray buffer = open + part.slice(span.begin, span.end).toByteArray() + "</r>";
        pugi::xml_document document;
        if (!document.load_buffer_inplace(
                buffer.data(), size_t(buffer.size()), pugi::parse_escapes, pugi::encoding_utf8))
            throw Failure(QStringLiteral("the fields of a shape cannot be read"));
        std::vector<pugi::xml_node> rows;
        // In the XML format each Field element is itself one row; otherwise the rows are the Row
        // children of the section.
        for (pugi::xml_node holder : document.document_element().children()) {
            if (xml) {
                rows.push_back(holder);
                continue;
            }
            for (pugi::xml_node row : holder.children()) {
                if (isElementNamed(row, "Row"))
                    rows.push_back(row);
            }
        }
        for (pugi::xml_node row : rows) {
            // Rows marked Del="1" are deleted and show nothing.
            if (std::strcmp(row.attribute("Del").value(), "1") == 0)
                continue;
            for (pugi::xml_node cell : row.children()) {
                const bool isValue = xml ? isElementNamed(cell, "Value")
                                         : isElementNamed(cell, "Cell")
                        && std::strcmp(cell.attribute("N").value(), "Value") == 0;
                if (!isValue
                    || !sameFormula(QString::fromUtf8(cell.attribute("F").value()), reference))
                    continue;
                // offset_debug points at the element's name in the buffer, so one byte back is its
                // "<", and the wrapper's three bytes come off: a name at buffer offset 20 means
                // the cell starts at offset 16 of the slice.
                const qsizetype begin = qsizetype(cell.offset_debug()) - 1 - open.size();
                const XmlScan::ElementSpan where
                    = XmlScan::elementSpan(part.slice(span.begin, span.end), begin);
                Field field;
                // A row without IX gets index 0.
                field.index = QByteArray(row.attribute("IX").value()).toInt();
                field.value.begin = span.begin + where.begin;
                field.value.end = span.begin + where.end;
                field.value.inAttribute = !xml;
                field.value.shown = CellValue::normalizedLineEnds(
                    QString::fromUtf8(xml ? cell.child_value() : cell.attribute("V").value()));
                fields.push_back(field);
            }
        }
    }
    return fields;
}

int formulasUsing(const XmlPart &part, pugi::xml_node shape, const QString &reference)
{
    // F attributes in either quote; the lazy match stops at the first closing quote of the same
    // kind.
    static const QRegularExpression formula(QStringLiteral("\\sF=(['\"])(.*?)\\1"));
    // A name another shape's cell is reached by (Sheet.2!Prop.Name) is that shape's cell, and
    // Prop.Name.Format another cell of the row.
    const QRegularExpression use(
        QStringLiteral("(?<![\\w.!])%1(?![\\w.])").arg(QRegularExpression::escape(reference)),
        QRegularExpression::CaseInsensitiveOption);
    // The shape's own bytes are its start tag and content with every Shapes and Text child cut
    // out, so member shapes' formulas and the text's markup are not counted.
    const XmlScan::ElementSpan span = part.span(shape);
    QByteArray own = part.slice(span.begin, span.startTagEnd).toByteArray();
    qsizetype at = span.startTagEnd;
    for (pugi::xml_node child : shape.children()) {
        if (!part.is(child, "Shapes") && !part.is(child, "Text"))
            continue;
        const XmlScan::ElementSpan skipped = part.span(child);
        own += part.slice(at, skipped.begin);
        at = skipped.end;
    }
    own += part.slice(at, span.end);
    int count = 0;
    const QString text = QString::fromUtf8(own);
    for (auto it = formula.globalMatch(text); it.hasNext();) {
        QString value = it.next().captured(2);
        // Entities are decoded with &amp; last, so "&amp;lt;" becomes "&lt;" and not "<".
        value.replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        // Each formula counts once however often it names the cell: "Prop.A+Prop.A" adds 1, while
        // "Sheet.2!Prop.A" and "Prop.A.Format" add nothing.
        if (use.match(value).hasMatch())
            ++count;
    }
    return count;
}

} // namespace ShapeFields
