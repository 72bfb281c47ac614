/*
 * Finds and writes the LockTextEdit cell of a shape in the XML drawing format. lockSplice picks
 * one of three cases and returns a Splice over a byte range: it replaces an existing LockTextEdit
 * element, adds one into an existing Protection element, or adds a new Protection element holding
 * it. New elements take the prefix of their parent, and are placed before the first sibling from
 * the matching list so that the element order Visio writes is kept.
 */
#include "engine/direct/xmllockcellformat.h"

#include <array>

namespace {

// Protection cells that Visio writes after LockTextEdit.
constexpr std::array laterLocks = { "LockFormat", "LockGroup", "LockCalcWH", "LockSelect",
    "LockCustProp", "LockFromGroupFormat", "LockThemeColors", "LockThemeEffects",
    "LockThemeConnectors", "LockThemeFonts", "LockThemeIndex", "LockReplace", "LockVariation" };

// Shape children before which a new Protection element goes.
constexpr std::array laterSections = { "Char", "Para", "Tabs", "Field", "Text", "Data1", "Data2",
    "Data3", "ForeignData", "Foreign", "Shapes" };

// Matches the node against each name through XmlPart::is, so the name is compared as the part
// compares names.
template<size_t N>
bool isOneOf(const XmlPart &part, pugi::xml_node node, const std::array<const char *, N> &names)
{
    for (const char *name : names) {
        if (part.is(node, name))
            return true;
    }
    return false;
}

} // namespace

std::optional<LockCellFormat::Cell> XmlLockCellFormat::findLock(
    const XmlPart &part, pugi::xml_node shape) const
{
    const pugi::xml_node protection = part.child(shape, "Protection");
    const pugi::xml_node lock
        = protection ? part.child(protection, "LockTextEdit") : pugi::xml_node();
    if (!lock)
        return std::nullopt;
    Cell cell;
    cell.element = lock;
    // The value is trimmed of surrounding whitespace; hasFormula follows the F attribute's
    // presence, so an empty F still counts as a formula.
    cell.value = QString::fromUtf8(lock.child_value()).trimmed();
    const pugi::xml_attribute formula = lock.attribute("F");
    cell.hasFormula = bool(formula);
    cell.formula = QString::fromUtf8(formula.value());
    return cell;
}

QByteArray XmlLockCellFormat::lockElement(const QByteArray &prefix, const QByteArray &value)
{
    return '<' + prefix + "LockTextEdit>" + value + "</" + prefix + "LockTextEdit>";
}

Splice XmlLockCellFormat::lockSplice(
    const XmlPart &part, pugi::xml_node shape, const QByteArray &value) const
{
    const pugi::xml_node protection = part.child(shape, "Protection");
    if (const std::optional<Cell> cell = findLock(part, shape)) {
        // The content becomes the value; an inherited mark, formula or error goes.
        const XmlScan::ElementSpan where = part.span(cell->element);
        // The element's own name, prefix included, closes the new content, so it matches the start
        // tag as written.
        const QByteArray name(cell->element.name());
        const QByteArray tag = XmlScan::rewriteStartTag(
            part.slice(where.begin, where.startTagEnd), {}, {}, { "F", "Err" }, false);
        return { where.begin, where.end, tag + value + "</" + name + '>', Splice::LockCell };
    }
    if (protection) {
        const QByteArray prefix = XmlScan::prefixOf(protection.name()).toByteArray();
        const XmlScan::ElementSpan where = part.span(protection);
        // A self-closing Protection has no content to insert into, so the whole element is
        // replaced by its start tag, the new lock and a closing tag.
        if (where.selfClosing) {
            const QByteArray tag = XmlScan::rewriteStartTag(
                part.slice(where.begin, where.startTagEnd), {}, {}, {}, false);
            return { where.begin, where.end,
                tag + lockElement(prefix, value) + "</" + QByteArray(protection.name()) + '>',
                Splice::LockCell };
        }
        // With no later lock cell among the children, the lock goes at the end of the content.
        qsizetype at = where.contentEnd;
        for (pugi::xml_node child : protection.children()) {
            if (isOneOf(part, child, laterLocks)) {
                at = part.span(child).begin;
                break;
            }
        }
        return { at, at, lockElement(prefix, value), Splice::LockCell };
    }
    // Without Protection, the new element goes before the first later section, or at the end of
    // the shape's content when none exists.
    qsizetype at = part.span(shape).contentEnd;
    for (pugi::xml_node child : shape.children()) {
        if (isOneOf(part, child, laterSections)) {
            at = part.span(child).begin;
            break;
        }
    }
    const QByteArray prefix = XmlScan::prefixOf(shape.name()).toByteArray();
    return { at, at, newLock(prefix, '\'', value), Splice::LockCell };
}

QByteArray XmlLockCellFormat::newLock(const QByteArray &prefix, char, const QByteArray &value) const
{
    return '<' + prefix + "Protection>" + lockElement(prefix, value) + "</" + prefix
        + "Protection>";
}
