/*
 * Finds and rewrites cells that refer to pages by name, so a page rename can follow into formulas
 * and hyperlink sub-addresses. find scans a byte range with a light tag scanner that keeps a stack
 * of open elements. Only elements whose bytes mention SubAddress or a Pages[ reference are parsed.
 * renamed rewrites the Pages[...] names in formula text through a lookup from the caller. edit
 * turns a found cell, with its new value and formula, into a splice. Packages hold values in V
 * attributes; XML drawings hold them as element text.
 */
#include "engine/direct/pagereferences.h"

#include "engine/direct/cellvalue.h"
#include "engine/direct/xmlpart.h"
#include "engine/direct/xmlscan.h"

#include <cstring>

namespace {

// A character like these just before "Pages" makes it part of a longer name, not the Pages
// reference.
bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// Whether "pages[" in any case ends at the '[' at.
bool pagesBefore(QByteArrayView bytes, qsizetype at)
{
    return at >= 5 && bytes.sliced(at - 5, 5).toByteArray().toLower() == "pages";
}

bool mentionsPages(QByteArrayView bytes)
{
    // This is a loose prefilter with no name-boundary check. For example, both "PAGES[" and
    // "MyPages[" pass.
    for (qsizetype at = bytes.indexOf('['); at >= 0; at = bytes.indexOf('[', at + 1)) {
        if (pagesBefore(bytes, at))
            return true;
    }
    return false;
}

QByteArrayView tagName(QByteArrayView tag)
{
    // This gives the qualified name after '<'. For example, "<v:Cell N='x'>" gives "v:Cell".
    qsizetype end = 1;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '\t' && tag[end] != '\n'
        && tag[end] != '\r' && tag[end] != '/' && tag[end] != '>')
        ++end;
    return tag.sliced(1, end - 1);
}

// An element of the page, parsed on its own to read its values as a parser gives them.
struct Parsed
{
    pugi::xml_document document;
    pugi::xml_node element;

    explicit Parsed(QByteArrayView bytes)
    {
        // Entities are decoded, so values read as a parser gives them.
        document.load_buffer(bytes.data(), size_t(bytes.size()),
            pugi::parse_default | pugi::parse_escapes, pugi::encoding_utf8);
        element = document.document_element();
    }
};

// The value of an attribute of a start tag as a parser gives it; a null string when the tag
// has none of that name.
QString attributeText(QByteArrayView tag, const char *name)
{
    QByteArray alone = tag.toByteArray();
    // An open start tag is closed so it parses alone. For example, "<Cell N='A'>" becomes "<Cell
    // N='A'/>".
    if (!alone.endsWith("/>"))
        alone = alone.chopped(1) + "/>";
    const Parsed parsed(alone);
    const pugi::xml_attribute attribute = parsed.element.attribute(name);
    return attribute ? QString::fromUtf8(attribute.value()) : QString();
}

// An element that is open where the scan is.
struct Open
{
    QByteArrayView name; // local name
    QByteArrayView tag;
    qsizetype begin = 0;
};

// Whether the open elements end in a hyperlink's row: a Row of the Hyperlink section in a
// package, a Hyperlink element in an XML drawing.
bool inHyperlink(const std::vector<Open> &open, bool valuesInAttributes)
{
    if (!valuesInAttributes)
        return !open.empty() && open.back().name == "Hyperlink";
    // In a package, the element must be a Row directly inside a Section whose N is Hyperlink.
    return open.size() >= 2 && open.back().name == "Row" && open[open.size() - 2].name == "Section"
        && attributeText(open[open.size() - 2].tag, "N") == QLatin1String("Hyperlink");
}

// Whether the hyperlink row that holds a SubAddress leads into this document: it is not
// deleted and names no other file.
bool linksWithin(QByteArrayView bytes, const Open &row, bool valuesInAttributes)
{
    // The whole row is re-read from its start, because the scan has not yet reached its Del flag
    // or its Address cell.
    const XmlScan::ElementSpan span = XmlScan::elementSpan(bytes, row.begin);
    const Parsed parsed(bytes.sliced(span.begin, span.end - span.begin));
    if (std::strcmp(parsed.element.attribute("Del").value(), "1") == 0)
        return false;
    for (pugi::xml_node cell : parsed.element.children()) {
        const bool address = valuesInAttributes ? isElementNamed(cell, "Cell")
                && std::strcmp(cell.attribute("N").value(), "Address") == 0
                                                : isElementNamed(cell, "Address");
        if (address) {
            const char *value
                = valuesInAttributes ? cell.attribute("V").value() : cell.child_value();
            // A blank Address means the link stays in this document. A row with no Address at all
            // also counts as internal.
            return QByteArray(value).trimmed().isEmpty();
        }
    }
    return true;
}

// The place of a cell for the change report: the shape that holds it and the cell's name.
void describe(PageReferences::Cell &cell, const std::vector<Open> &open, const QString &cellName,
    bool valuesInAttributes)
{
    // The nearest enclosing Shape is used: its Name, else NameU, else "Sheet." plus its ID. For
    // example, ID 7 with no names gives "Sheet.7".
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (it->name != "Shape")
            continue;
        cell.shapeId = attributeText(it->tag, "ID").toInt();
        cell.shapeName = attributeText(it->tag, "Name");
        if (cell.shapeName.isNull())
            cell.shapeName = attributeText(it->tag, "NameU");
        if (cell.shapeName.isEmpty())
            cell.shapeName = QStringLiteral("Sheet.%1").arg(cell.shapeId);
        break;
    }
    cell.name = cellName;
    if (open.empty())
        return;
    // Section.Row.Cell: a package names a row inside its Section, an XML drawing names the
    // row element after its section.
    const Open &row = open.back();
    // The row is named by N or IX in a package, and by NameU or Name in an XML drawing. The full
    // name, such as "Hyperlink.0.SubAddress", is used only when both a row name and a section are
    // found.
    QString rowName = attributeText(row.tag, valuesInAttributes ? "N" : "NameU");
    if (rowName.isNull())
        rowName = attributeText(row.tag, valuesInAttributes ? "IX" : "Name");
    QString section;
    if (!valuesInAttributes)
        section = QString::fromUtf8(row.name);
    else if (row.name == "Row" && open.size() >= 2 && open[open.size() - 2].name == "Section")
        section = attributeText(open[open.size() - 2].tag, "N");
    if (!rowName.isNull() && !section.isEmpty())
        cell.name = section + QLatin1Char('.') + rowName + QLatin1Char('.') + cellName;
}

} // namespace

namespace PageReferences {

bool mayHold(QByteArrayView bytes)
{
    // A raw byte test that may say yes where find then finds nothing.
    return bytes.contains("SubAddress") || mentionsPages(bytes);
}

std::vector<Cell> find(const XmlPart &part, qsizetype begin, qsizetype end)
{
    std::vector<Cell> cells;
    // The scan starts at begin with an empty stack, so Shape, Section and Row context is known
    // only for elements opened after begin.
    const QByteArrayView bytes = QByteArrayView(part.bytes()).first(end);
    if (!mayHold(bytes.sliced(begin)))
        return cells;
    // Any namespace other than the XML drawing one is read as the package layout.
    const bool valuesInAttributes = part.mainNamespace() != xmlDrawingNamespace;
    std::vector<Open> open;
    qsizetype at = begin;
    while ((at = bytes.indexOf('<', at)) >= 0 && at + 1 < bytes.size()) {
        const char next = bytes[at + 1];
        // An end tag pops one open element without checking its name. Comments, declarations and
        // processing instructions are skipped, and a failed skip ends the scan.
        if (next == '/' || next == '!' || next == '?') {
            if (next == '/' && !open.empty())
                open.pop_back();
            at = XmlScan::skipMarkup(bytes, at);
            if (at < 0)
                break;
            continue;
        }
        const XmlScan::ElementSpan tagSpan = XmlScan::startTagSpan(bytes, at);
        const QByteArrayView tag = bytes.sliced(at, tagSpan.startTagEnd - at);
        const QByteArrayView name = XmlScan::localNameOf(tagName(tag));
        // Only a tag whose raw bytes hold SubAddress or a Pages[ reference is parsed.
        if (mayHold(tag)) {
            const QString cellName
                = valuesInAttributes ? attributeText(tag, "N") : QString::fromUtf8(name);
            // A SubAddress counts only inside a live hyperlink row that stays within the document.
            // Any cell whose F mentions Pages[ is also taken.
            const bool subAddress = cellName == QLatin1String("SubAddress")
                && (!valuesInAttributes || name == "Cell") && inHyperlink(open, valuesInAttributes)
                && linksWithin(bytes, open.back(), valuesInAttributes);
            const QString formula = attributeText(tag, "F");
            if (subAddress || mentionsPages(formula.toUtf8())) {
                // A non-empty element is spanned to its end tag, so its text and child elements
                // can be read.
                const XmlScan::ElementSpan span
                    = tagSpan.selfClosing ? tagSpan : XmlScan::elementSpan(bytes, at);
                const Parsed parsed(bytes.sliced(span.begin, span.end - span.begin));
                Cell cell;
                cell.begin = span.begin;
                cell.startTagEnd = span.startTagEnd;
                cell.end = span.end;
                cell.valueInAttribute = valuesInAttributes;
                cell.subAddress = subAddress;
                // Child elements are recorded because child_value below gives only the first text
                // child.
                for (pugi::xml_node child : parsed.element.children())
                    cell.hasChildElements
                        = cell.hasChildElements || child.type() == pugi::node_element;
                cell.value = CellValue::normalizedLineEnds(
                    QString::fromUtf8(valuesInAttributes ? parsed.element.attribute("V").value()
                                                         : parsed.element.child_value()));
                // "No Formula" marks a formula taken away: the value is a constant.
                if (!formula.isEmpty() && formula != QLatin1String("No Formula"))
                    cell.formula = formula;
                describe(cell, open, cellName, valuesInAttributes);
                cells.push_back(std::move(cell));
            }
        }
        // Self-closing elements are not pushed, because they never get an end tag to pop them.
        if (!tagSpan.selfClosing)
            open.push_back({ name, tag, at });
        // The scan resumes right after the start tag, so cells nested inside a matched element are
        // scanned too.
        at = tagSpan.startTagEnd;
    }
    return cells;
}

std::optional<QString> renamed(
    const QString &formula, const std::function<std::optional<QString>(const QString &)> &newName)
{
    // The formula is walked once, copying unchanged stretches only at a replacement. nullopt is
    // returned when newName changes nothing.
    QString result;
    bool changed = false;
    qsizetype copied = 0;
    const qsizetype size = formula.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = formula.at(i);
        // A string literal is skipped so that "Pages[" inside it is never renamed. An unterminated
        // string runs to the end.
        if (c == QLatin1Char('"')) {
            // A string literal, with its quotes doubled inside.
            for (++i; i < size; ++i) {
                if (formula.at(i) != QLatin1Char('"'))
                    continue;
                if (i + 1 < size && formula.at(i + 1) == QLatin1Char('"'))
                    ++i;
                else
                    break;
            }
            continue;
        }
        // "pages" in any case must come right before '[' with no name character before it, so
        // "MyPages[X]" is left alone.
        if (c != QLatin1Char('[') || i < 5
            || formula.mid(i - 5, 5).compare(QLatin1String("pages"), Qt::CaseInsensitive) != 0
            || (i > 5 && isNameCharacter(formula.at(i - 6))))
            continue;
        // Pages[Name] or, for a name with characters of its own, Pages['Name'] with its
        // quotes doubled.
        const qsizetype nameBegin = i + 1;
        const bool quoted = nameBegin < size && formula.at(nameBegin) == QLatin1Char('\'');
        QString name;
        qsizetype close = -1;
        // Inside quotes, '' stands for one quote, and the name ends at a single quote followed by
        // ']'. For example, "Pages['It''s']" gives It's. A single quote not followed by ']' leaves
        // close at -1, so the reference is skipped.
        if (quoted) {
            for (qsizetype j = nameBegin + 1; j < size; ++j) {
                if (formula.at(j) != QLatin1Char('\'')) {
                    name += formula.at(j);
                    continue;
                }
                if (j + 1 < size && formula.at(j + 1) == QLatin1Char('\'')) {
                    name += QLatin1Char('\'');
                    ++j;
                    continue;
                }
                if (j + 1 < size && formula.at(j + 1) == QLatin1Char(']'))
                    close = j + 1;
                break;
            }
        } else {
            // An unquoted name runs to the first ']'. With no ']' at all, the reference is
            // skipped.
            close = formula.indexOf(QLatin1Char(']'), nameBegin);
            if (close >= 0)
                name = formula.mid(nameBegin, close - nameBegin);
        }
        if (close < 0)
            continue;
        if (const std::optional<QString> replacement = newName(name)) {
            // The new name is quoted when the old one was, or when it holds ']' or starts with a
            // quote. For example, "A]B" is written as 'A]B'.
            const bool quote = quoted || replacement->contains(QLatin1Char(']'))
                || replacement->startsWith(QLatin1Char('\''));
            QString written = *replacement;
            if (quote)
                written = QLatin1Char('\'')
                    + written.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
            result += QStringView(formula).sliced(copied, nameBegin - copied);
            result += written;
            // copied moves to the ']', so the closing bracket is copied with the next stretch.
            copied = close;
            changed = true;
        }
        // The scan continues past the reference whether or not it was renamed.
        i = close;
    }
    if (!changed)
        return std::nullopt;
    result += QStringView(formula).sliced(copied);
    return result;
}

Splice edit(const XmlPart &part, const Cell &cell, const QString &value,
    const std::optional<QString> &formula)
{
    // F is rewritten only when the formula changes, and V or the text only when the value changes.
    const QByteArrayView tag = part.slice(cell.begin, cell.startTagEnd);
    const bool selfClosing = cell.startTagEnd == cell.end;
    QByteArray written = tag.toByteArray();
    if (formula && formula != cell.formula) {
        written = XmlScan::rewriteStartTag(written, "F",
            CellValue::escapedAttribute(*formula, CellValue::quoteOf(written, "F")), {},
            selfClosing);
    }
    // With the value unchanged, the splice covers only the start tag.
    if (value == cell.value)
        return { cell.begin, cell.startTagEnd, written };
    if (cell.valueInAttribute) {
        written = XmlScan::rewriteStartTag(written, "V",
            CellValue::escapedAttribute(value, CellValue::quoteOf(written, "V")), {}, selfClosing);
        return { cell.begin, cell.startTagEnd, written };
    }
    // For element text, the tag is rewritten as an open start tag. The whole element, through
    // cell.end, is then replaced by that tag, the escaped value and an end tag with the tag's own
    // qualified name, so a self-closing cell gains content.
    written = XmlScan::rewriteStartTag(written, {}, {}, {}, false);
    return { cell.begin, cell.end,
        written + CellValue::escapedContent(value) + "</" + tagName(tag).toByteArray() + '>' };
}

} // namespace PageReferences
