#include "engine/direct/shapecellvalues.h"

#include "core/failure.h"
#include "engine/direct/drawingfile.h"
#include "engine/direct/xmlpart.h"
#include "engine/direct/xmlscan.h"

#include <cstring>
#include <map>

namespace {

constexpr char xmlFormatNamespace[] = "http://schemas.microsoft.com/visio/2003/core";

bool isXmlFormat(const XmlPart &part)
{
    return part.mainNamespace() == xmlFormatNamespace;
}

bool named(pugi::xml_node node, const char *localName)
{
    return node.type() == pugi::node_element
        && XmlScan::localNameOf(node.name()) == QByteArrayView(localName);
}

// The element of the shape that holds rows of the kind: a Section by name in the package
// format, an element per row in the XML format.
bool holdsRows(const XmlPart &part, pugi::xml_node child, Automation::CellRows rows, bool xml)
{
    const bool data = rows == Automation::CellRows::ShapeData;
    if (xml)
        return part.is(child, data ? "Prop" : "User");
    return part.is(child, "Section")
        && std::strcmp(child.attribute("N").value(), data ? "Property" : "User") == 0;
}

struct Row
{
    QString name;
    bool deleted = false;
    bool hasValue = false;
    bool inheritedMark = false; // the value's formula is the master's
    bool editable = false; // a constant or one string literal
    bool textType = true;
    bool hasType = false;
    CellValue::Place value;
};

// The rows in bytes that hold row elements (see rowElements); offsets are made relative to
// the part by adding base.
std::vector<Row> readRows(
    QByteArrayView fragment, qsizetype base, Automation::CellRows kind, bool xml)
{
    static const QByteArray open = QByteArrayLiteral("<r>");
    QByteArray buffer = open + fragment.toByteArray() + QByteArrayLiteral("</r>");
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(
        buffer.data(), size_t(buffer.size()), pugi::parse_escapes, pugi::encoding_utf8);
    if (!parsed)
        throw Failure(QStringLiteral("the rows of a shape cannot be read"));

    const bool data = kind == Automation::CellRows::ShapeData;
    std::vector<pugi::xml_node> rowNodes;
    for (pugi::xml_node holder : document.document_element().children()) {
        if (xml) {
            rowNodes.push_back(holder);
        } else {
            for (pugi::xml_node row : holder.children()) {
                if (named(row, "Row"))
                    rowNodes.push_back(row);
            }
        }
    }

    std::vector<Row> result;
    for (pugi::xml_node node : rowNodes) {
        if (node.type() != pugi::node_element)
            continue;
        Row row;
        row.name
            = QString::fromUtf8(xml ? (node.attribute("NameU") ? node.attribute("NameU").value()
                                                               : node.attribute("Name").value())
                                    : node.attribute("N").value());
        row.deleted = std::strcmp(node.attribute("Del").value(), "1") == 0;
        pugi::xml_node valueCell;
        for (pugi::xml_node cell : node.children()) {
            const char *cellName = xml ? nullptr : cell.attribute("N").value();
            const bool isValue = xml ? named(cell, "Value")
                                     : named(cell, "Cell") && std::strcmp(cellName, "Value") == 0;
            const bool isType = xml ? named(cell, "Type")
                                    : named(cell, "Cell") && std::strcmp(cellName, "Type") == 0;
            if (isValue)
                valueCell = cell;
            if (isType && data) {
                const QByteArray type
                    = QByteArray(xml ? cell.child_value() : cell.attribute("V").value()).trimmed();
                row.hasType = true;
                // Text (0) and a list the user may extend (4); fixed lists, numbers, dates and
                // the like hold values that only their own choices or formats make sense of.
                row.textType = type.isEmpty() || type == "0" || type == "4";
            }
        }
        if (valueCell) {
            row.hasValue = true;
            const pugi::xml_attribute formula = valueCell.attribute("F");
            const bool failed = valueCell.attribute(xml ? "Err" : "E");
            const QString unit = QString::fromUtf8(valueCell.attribute(xml ? "Unit" : "U").value());
            row.inheritedMark = formula && std::strcmp(formula.value(), "Inh") == 0;
            const std::optional<QString> literal = formula
                ? CellValue::stringLiteral(QString::fromUtf8(formula.value()))
                : std::nullopt;
            bool hasChildren = false;
            for (pugi::xml_node child : valueCell.children())
                hasChildren = hasChildren || child.type() == pugi::node_element;
            const bool isString = data || unit == QLatin1String("STR") || literal;
            row.editable = !failed && !hasChildren && isString && (!formula || literal);
            const qsizetype begin = qsizetype(valueCell.offset_debug()) - 1 - open.size();
            const XmlScan::ElementSpan span = XmlScan::elementSpan(fragment, begin);
            row.value.begin = base + span.begin;
            row.value.end = base + span.end;
            row.value.inAttribute = !xml;
            row.value.literalFormula = bool(literal);
            row.value.shown = CellValue::normalizedLineEnds(QString::fromUtf8(
                xml ? valueCell.child_value() : valueCell.attribute("V").value()));
            // A user-defined cell holds text only when its value is a string.
            if (!data && !row.inheritedMark && unit != QLatin1String("STR") && !literal)
                row.editable = false;
        }
        result.push_back(row);
    }
    return result;
}

} // namespace

namespace ShapeCellValues {

QByteArray rowElements(const XmlPart &part, pugi::xml_node shape, Automation::CellRows rows)
{
    const bool xml = isXmlFormat(part);
    QByteArray bytes;
    for (pugi::xml_node child : shape.children()) {
        if (!holdsRows(part, child, rows, xml))
            continue;
        const XmlScan::ElementSpan span = part.span(child);
        bytes += part.slice(span.begin, span.end);
    }
    return bytes;
}

std::vector<std::unique_ptr<CellValue>> read(
    DrawingFile &file, XmlPart &part, pugi::xml_node shape, Automation::CellRows rows)
{
    const bool xml = isXmlFormat(part);
    std::vector<Row> local;
    for (pugi::xml_node child : shape.children()) {
        if (!holdsRows(part, child, rows, xml))
            continue;
        const XmlScan::ElementSpan span = part.span(child);
        std::vector<Row> found = readRows(part.slice(span.begin, span.end), span.begin, rows, xml);
        local.insert(local.end(), found.begin(), found.end());
    }

    std::vector<Row> inherited;
    if (const DrawingFile::MasterShape *master = file.masterShapeOf(part, shape)) {
        const QByteArray &bytes
            = rows == Automation::CellRows::ShapeData ? master->dataRows : master->userRows;
        if (!bytes.isEmpty())
            inherited = readRows(bytes, 0, rows, xml);
    }
    std::map<QString, const Row *> masterRows;
    for (const Row &row : inherited) {
        if (!row.deleted)
            masterRows.emplace(row.name, &row);
    }

    std::vector<std::unique_ptr<CellValue>> values;
    std::map<QString, bool> seen;
    for (const Row &row : local) {
        seen[row.name] = true;
        if (row.deleted)
            continue;
        const auto master = masterRows.find(row.name);
        const Row *fromMaster = master == masterRows.end() ? nullptr : master->second;
        const bool textType = row.hasType ? row.textType : !fromMaster || fromMaster->textType;
        if (!textType)
            continue;
        if (row.hasValue && !row.inheritedMark) {
            if (row.editable)
                values.push_back(std::make_unique<CellValue>(row.name, part, row.value));
        } else if (row.hasValue && row.inheritedMark) {
            values.push_back(std::make_unique<CellValue>(row.name, row.value.shown));
        } else if (fromMaster && fromMaster->hasValue && fromMaster->editable) {
            values.push_back(std::make_unique<CellValue>(row.name, fromMaster->value.shown));
        }
    }
    for (const Row &row : inherited) {
        if (row.deleted || seen.count(row.name) || !row.textType || !row.hasValue)
            continue;
        if (row.editable || row.inheritedMark)
            values.push_back(std::make_unique<CellValue>(row.name, row.value.shown));
    }
    return values;
}

} // namespace ShapeCellValues
