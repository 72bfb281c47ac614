#include "engine/direct/packagelockcellformat.h"

#include <cstring>

std::optional<LockCellFormat::Cell> PackageLockCellFormat::findLock(
    const XmlPart &part, pugi::xml_node shape) const
{
    for (pugi::xml_node child : shape.children()) {
        if (!part.is(child, "Cell")
            || std::strcmp(child.attribute("N").value(), "LockTextEdit") != 0)
            continue;
        Cell cell;
        cell.element = child;
        cell.value = QString::fromUtf8(child.attribute("V").value());
        const pugi::xml_attribute formula = child.attribute("F");
        cell.hasFormula = bool(formula);
        cell.formula = QString::fromUtf8(formula.value());
        return cell;
    }
    return std::nullopt;
}

Splice PackageLockCellFormat::lockSplice(
    const XmlPart &part, pugi::xml_node shape, const QByteArray &value) const
{
    if (const std::optional<Cell> cell = findLock(part, shape)) {
        // Only the start tag changes: the value is set, an inherited mark, formula or error
        // goes, and any children stay.
        const XmlScan::ElementSpan where = part.span(cell->element);
        const QByteArray tag = XmlScan::rewriteStartTag(part.slice(where.begin, where.startTagEnd),
            "V", value, { "F", "E" }, where.selfClosing);
        return { where.begin, where.startTagEnd, tag, Splice::LockCell };
    }
    // A new cell goes into the leading run of cells, after its last Lock cell if it has one,
    // and always before the first section, text, data or member shapes.
    pugi::xml_node lastInRun;
    pugi::xml_node lastLock;
    for (pugi::xml_node child : shape.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const bool isCell = part.is(child, "Cell");
        if (!isCell && !part.is(child, "Trigger"))
            break;
        lastInRun = child;
        if (isCell && std::strncmp(child.attribute("N").value(), "Lock", 4) == 0)
            lastLock = child;
    }
    qsizetype at = 0;
    if (lastLock)
        at = part.span(lastLock).end;
    else if (lastInRun)
        at = part.span(lastInRun).end;
    else
        at = part.startTag(shape).startTagEnd;
    const QByteArray prefix = XmlScan::prefixOf(shape.name()).toByteArray();
    return { at, at, newLock(prefix, part.quoteOf(shape), value), Splice::LockCell };
}

QByteArray PackageLockCellFormat::newLock(
    const QByteArray &prefix, char quote, const QByteArray &value) const
{
    QByteArray cell;
    cell.append('<').append(prefix).append("Cell N=").append(quote).append("LockTextEdit");
    cell.append(quote).append(" V=").append(quote).append(value).append(quote).append("/>");
    return cell;
}
