/*
 * Gathers the document's text values as lists of CellValue: the document sheet's rows, the text
 * properties of each property part, and the header and footer texts. Each value carries its
 * element's byte span in its part and the element's text with line ends normalized.
 */
#include "engine/direct/documentvalues.h"

#include "engine/direct/drawingfile.h"
#include "engine/direct/shapecellvalues.h"
#include "engine/direct/xmlpart.h"

#include <cstring>

namespace {

QByteArrayView localName(pugi::xml_node node)
{
    return XmlScan::localNameOf(node.name());
}

bool isOneOf(pugi::xml_node node, std::initializer_list<const char *> names)
{
    // Only element nodes can match. Text and other node kinds return false before any name is
    // compared.
    if (node.type() != pugi::node_element)
        return false;
    for (const char *name : names) {
        if (localName(node) == QByteArrayView(name))
            return true;
    }
    return false;
}

// An element whose content is its value: a property, a header or footer text. One that holds
// elements is no plain text and is left out.
void addContent(std::vector<std::unique_ptr<CellValue>> &values, XmlPart &part,
    pugi::xml_node element, const QString &name)
{
    // A single child element means no value at all for the element, even if text sits beside it.
    // Elements that hold only text, or are empty, pass.
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element)
            return;
    }
    const XmlScan::ElementSpan span = part.span(element);
    CellValue::Place place;
    place.begin = span.begin;
    place.end = span.end;
    // child_value() gives the text of the element's first text child, or an empty string for an
    // empty element, so an empty property still yields a value with empty text.
    place.shown = CellValue::normalizedLineEnds(QString::fromUtf8(element.child_value()));
    values.push_back(std::make_unique<CellValue>(name, part, place));
}

} // namespace

namespace DocumentValues {

// Returns nothing when the drawing has no document part or its root has no DocumentSheet.
// Otherwise the sheet is read with ShapeCellValues, as a shape's rows are.
std::vector<std::unique_ptr<CellValue>> sheetCells(DrawingFile &file, Automation::CellRows rows)
{
    XmlPart *part = file.documentPart();
    if (!part)
        return {};
    const pugi::xml_node sheet = part->child(part->root(), "DocumentSheet");
    if (!sheet)
        return {};
    return ShapeCellValues::read(file, *part, sheet, rows);
}

std::vector<std::unique_ptr<CellValue>> properties(DrawingFile &file)
{
    std::vector<std::unique_ptr<CellValue>> values;
    // Each part is handled by its root. The XML drawing's root is read through its
    // DocumentProperties child; any other root is read as a flat list of property elements.
    for (XmlPart *part : file.propertyParts()) {
        const pugi::xml_node root = part->root();
        if (localName(root) == "VisioDocument") {
            const pugi::xml_node properties = part->child(root, "DocumentProperties");
            // When DocumentProperties is absent, properties is a null node whose children() range
            // is empty, so this part adds nothing.
            for (pugi::xml_node child : properties.children()) {
                if (isOneOf(child,
                        { "Title", "Subject", "Creator", "Manager", "Company", "Category",
                            "Keywords", "Desc" })) {
                    addContent(values, *part, child, QString::fromUtf8(localName(child)));
                } else if (isOneOf(child, { "CustomProps" })) {
                    for (pugi::xml_node custom : child.children()) {
                        const char *type = custom.attribute("PropType").value();
                        // A missing PropType reads as an empty string, so a CustomProp without one
                        // is taken, as are those typed String.
                        if (isOneOf(custom, { "CustomProp" })
                            && (*type == '\0' || std::strcmp(type, "String") == 0)) {
                            // The name comes from Name when it is present and from NameU
                            // otherwise. With neither, the value's name is empty.
                            const pugi::xml_attribute name = custom.attribute("Name")
                                ? custom.attribute("Name")
                                : custom.attribute("NameU");
                            addContent(values, *part, custom, QString::fromUtf8(name.value()));
                        }
                    }
                }
            }
            // Skips the flat scan below, which applies to the other parts.
            continue;
        }
        // Core, application and custom property parts all go through this one loop, so a name from
        // either list matches in any of these parts.
        for (pugi::xml_node child : root.children()) {
            if (isOneOf(child,
                    { "title", "subject", "creator", "keywords", "description", "lastModifiedBy",
                        "category", "Company", "Manager" })) {
                addContent(values, *part, child, QString::fromUtf8(localName(child)));
            } else if (isOneOf(child, { "property" })) {
                // A custom property holds its value in one typed element; only text is text.
                for (pugi::xml_node value : child.children()) {
                    // Each text-typed child is added under the property's name attribute. A
                    // property whose value is of another type adds nothing.
                    if (isOneOf(value, { "lpwstr", "lpstr", "bstr" }))
                        addContent(values, *part, value,
                            QString::fromUtf8(child.attribute("name").value()));
                }
            }
        }
    }
    return values;
}

std::vector<std::unique_ptr<CellValue>> headerFooter(DrawingFile &file)
{
    std::vector<std::unique_ptr<CellValue>> values;
    XmlPart *part = file.documentPart();
    if (!part)
        return values;
    const pugi::xml_node headerFooter = part->child(part->root(), "HeaderFooter");
    // The six texts are looked up in this fixed order: header left, centre and right, then the
    // footer's. The result keeps that order and skips any text whose element is absent.
    for (const char *name : { "HeaderLeft", "HeaderCenter", "HeaderRight", "FooterLeft",
             "FooterCenter", "FooterRight" }) {
        if (const pugi::xml_node text = part->child(headerFooter, name))
            addContent(values, *part, text, QString::fromLatin1(name));
    }
    return values;
}

} // namespace DocumentValues
