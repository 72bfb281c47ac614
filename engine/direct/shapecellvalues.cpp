#include "engine/direct/shapecellvalues.h"

#include "core/failure.h"
#include "engine/direct/drawingfile.h"
#include "engine/direct/xmlpart.h"
#include "engine/direct/xmlscan.h"

#include <cstring>
#include <functional>
#include <map>

namespace {

bool isXmlFormat(const XmlPart &part)
{
    return part.mainNamespace() == xmlDrawingNamespace;
}

// The kinds of rows read here: the two a replacement asks for by Automation::CellRows, and
// hyperlinks, whose rows hold several texts each.
enum class Kind { Data, User, Links };

Kind kindOf(Automation::CellRows rows)
{
    return rows == Automation::CellRows::ShapeData ? Kind::Data : Kind::User;
}

// The element of the shape that holds rows of the kind: a Section by name in the package
// format, an element per row in the XML format.
bool holdsRows(const XmlPart &part, pugi::xml_node child, Kind kind, bool xml)
{
    static const char *const xmlNames[] = { "Prop", "User", "Hyperlink" };
    static const char *const sectionNames[] = { "Property", "User", "Hyperlink" };
    if (xml)
        return part.is(child, xmlNames[int(kind)]);
    return part.is(child, "Section")
        && std::strcmp(child.attribute("N").value(), sectionNames[int(kind)]) == 0;
}

// The cells of a hyperlink's row that hold text the user typed.
const char *const linkCells[] = { "Address", "SubAddress", "Description", "ExtraInfo" };

struct Row
{
    QString name;
    bool deleted = false;
    bool hasValue = false;
    bool inheritedMark = false; // the value's formula is the master's
    bool editable = false; // a constant or one string literal
    bool textType = true;
    bool hasType = false;
    // A hyperlink's SubAddress in a row without Address: it leads into this document.
    bool withinDocument = false;
    CellValue::Place value;
};

// The rows in bytes that hold row elements (see rowElements); offsets are made relative to
// the part by adding base.
std::vector<Row> readRows(QByteArrayView fragment, qsizetype base, Kind kind, bool xml)
{
    static const QByteArray open = QByteArrayLiteral("<r>");
    QByteArray buffer = open + fragment.toByteArray() + QByteArrayLiteral("</r>");
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(
        buffer.data(), size_t(buffer.size()), pugi::parse_escapes, pugi::encoding_utf8);
    if (!parsed)
        throw Failure(QStringLiteral("the rows of a shape cannot be read"));

    const bool data = kind == Kind::Data;
    std::vector<pugi::xml_node> rowNodes;
    for (pugi::xml_node holder : document.document_element().children()) {
        if (xml) {
            rowNodes.push_back(holder);
        } else {
            for (pugi::xml_node row : holder.children()) {
                if (isElementNamed(row, "Row"))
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
        if (row.name.isEmpty() && kind == Kind::Links)
            row.name = QString::fromUtf8(node.attribute(xml ? "ID" : "IX").value());
        row.deleted = std::strcmp(node.attribute("Del").value(), "1") == 0;
        const auto cellNamed = [&](pugi::xml_node cell, const char *name) {
            return xml ? isElementNamed(cell, name)
                       : isElementNamed(cell, "Cell")
                    && std::strcmp(cell.attribute("N").value(), name) == 0;
        };
        // A cell's value, filled into the row's place.
        const auto readValue = [&](Row &into, pugi::xml_node valueCell) {
            into.hasValue = true;
            const pugi::xml_attribute formula = valueCell.attribute("F");
            const bool failed = valueCell.attribute(xml ? "Err" : "E");
            const QString unit = QString::fromUtf8(valueCell.attribute(xml ? "Unit" : "U").value());
            into.inheritedMark = formula && std::strcmp(formula.value(), "Inh") == 0;
            const QString formulaText = QString::fromUtf8(formula.value());
            // "No Formula" marks a formula taken away: the value is a constant.
            const bool constant = !formula || formulaText == QLatin1String("No Formula");
            const std::optional<QString> literal
                = constant ? std::nullopt : CellValue::stringLiteral(formulaText);
            bool hasChildren = false;
            for (pugi::xml_node child : valueCell.children())
                hasChildren = hasChildren || child.type() == pugi::node_element;
            const bool isString = kind != Kind::User || unit == QLatin1String("STR") || literal;
            if (kind == Kind::Links)
                into.editable = !failed && !hasChildren && (constant || literal);
            else
                into.editable = !failed && !hasChildren && isString && (!formula || literal);
            const qsizetype begin = qsizetype(valueCell.offset_debug()) - 1 - open.size();
            const XmlScan::ElementSpan span = XmlScan::elementSpan(fragment, begin);
            into.value.begin = base + span.begin;
            into.value.end = base + span.end;
            into.value.inAttribute = !xml;
            into.value.literalFormula = bool(literal);
            into.value.shown = CellValue::normalizedLineEnds(QString::fromUtf8(
                xml ? valueCell.child_value() : valueCell.attribute("V").value()));
            // A user-defined cell holds text only when its value is a string.
            if (kind == Kind::User && !into.inheritedMark && unit != QLatin1String("STR")
                && !literal)
                into.editable = false;
        };
        if (kind == Kind::Links) {
            // One value per cell of the row, named Section.Row.Cell.
            bool noAddress = true;
            for (pugi::xml_node cell : node.children()) {
                if (cellNamed(cell, "Address")) {
                    noAddress = QByteArray(xml ? cell.child_value() : cell.attribute("V").value())
                                    .trimmed()
                                    .isEmpty();
                }
            }
            for (const char *cellName : linkCells) {
                Row value = row;
                value.name = QStringLiteral("Hyperlink.") + row.name + QLatin1Char('.')
                    + QLatin1String(cellName);
                value.withinDocument = noAddress && std::strcmp(cellName, "SubAddress") == 0;
                for (pugi::xml_node cell : node.children()) {
                    if (cellNamed(cell, cellName))
                        readValue(value, cell);
                }
                result.push_back(value);
            }
            continue;
        }
        pugi::xml_node valueCell;
        for (pugi::xml_node cell : node.children()) {
            if (cellNamed(cell, "Value"))
                valueCell = cell;
            if (cellNamed(cell, "Type") && data) {
                const QByteArray type
                    = QByteArray(xml ? cell.child_value() : cell.attribute("V").value()).trimmed();
                row.hasType = true;
                // Text (0) and a list the user may extend (4); fixed lists, numbers, dates and
                // the like hold values that only their own choices or formats make sense of.
                row.textType = type.isEmpty() || type == "0" || type == "4";
            }
        }
        if (valueCell)
            readValue(row, valueCell);
        result.push_back(row);
    }
    return result;
}

// The values of rows of the kind, the shape's own merged with its master's: the shape's row
// of a name overrides the master's. A hyperlink's SubAddress that leads into the document
// and names a page is left out when namesPage says so.
std::vector<std::unique_ptr<CellValue>> readValues(DrawingFile &file, XmlPart &part,
    pugi::xml_node shape, Kind kind, const std::function<bool(const QString &)> &namesPage)
{
    const bool xml = isXmlFormat(part);
    std::vector<Row> local;
    for (pugi::xml_node child : shape.children()) {
        if (!holdsRows(part, child, kind, xml))
            continue;
        const XmlScan::ElementSpan span = part.span(child);
        std::vector<Row> found = readRows(part.slice(span.begin, span.end), span.begin, kind, xml);
        local.insert(local.end(), found.begin(), found.end());
    }

    std::vector<Row> inherited;
    if (const DrawingFile::MasterShape *master = file.masterShapeOf(part, shape)) {
        const QByteArray &bytes = kind == Kind::Data ? master->dataRows
            : kind == Kind::User                     ? master->userRows
                                                     : master->linkRows;
        if (!bytes.isEmpty())
            inherited = readRows(bytes, 0, kind, xml);
    }
    std::map<QString, const Row *> masterRows;
    for (const Row &row : inherited) {
        if (!row.deleted)
            masterRows.emplace(row.name, &row);
    }

    std::vector<std::unique_ptr<CellValue>> values;
    std::map<QString, bool> seen;
    const auto leadsToPage = [&](const Row &row, const QString &text) {
        return row.withinDocument && namesPage && namesPage(text);
    };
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
            if (row.editable && !leadsToPage(row, row.value.shown))
                values.push_back(std::make_unique<CellValue>(row.name, part, row.value));
        } else if (row.hasValue && row.inheritedMark) {
            if (!leadsToPage(row, row.value.shown))
                values.push_back(std::make_unique<CellValue>(row.name, row.value.shown));
        } else if (fromMaster && fromMaster->hasValue && fromMaster->editable
            && !leadsToPage(row, fromMaster->value.shown)) {
            values.push_back(std::make_unique<CellValue>(row.name, fromMaster->value.shown));
        }
    }
    for (const Row &row : inherited) {
        if (row.deleted || seen.count(row.name) || !row.textType || !row.hasValue
            || leadsToPage(row, row.value.shown))
            continue;
        if (row.editable || row.inheritedMark)
            values.push_back(std::make_unique<CellValue>(row.name, row.value.shown));
    }
    return values;
}

QByteArray elementsOf(const XmlPart &part, pugi::xml_node shape, Kind kind)
{
    const bool xml = isXmlFormat(part);
    QByteArray bytes;
    for (pugi::xml_node child : shape.children()) {
        if (!holdsRows(part, child, kind, xml))
            continue;
        const XmlScan::ElementSpan span = part.span(child);
        bytes += part.slice(span.begin, span.end);
    }
    return bytes;
}

} // namespace

namespace ShapeCellValues {

QByteArray rowElements(const XmlPart &part, pugi::xml_node shape, Automation::CellRows rows)
{
    return elementsOf(part, shape, kindOf(rows));
}

QByteArray linkElements(const XmlPart &part, pugi::xml_node shape)
{
    return elementsOf(part, shape, Kind::Links);
}

std::vector<std::unique_ptr<CellValue>> read(
    DrawingFile &file, XmlPart &part, pugi::xml_node shape, Automation::CellRows rows)
{
    return readValues(file, part, shape, kindOf(rows), {});
}

std::vector<std::unique_ptr<CellValue>> readLinks(DrawingFile &file, XmlPart &part,
    pugi::xml_node shape, const std::function<bool(const QString &)> &namesPage)
{
    return readValues(file, part, shape, Kind::Links, namesPage);
}

} // namespace ShapeCellValues
