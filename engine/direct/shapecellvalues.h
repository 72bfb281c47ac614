#pragma once

#include "engine/direct/cellvalue.h"
#include "engine/model/automation.h"

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <vector>

class DrawingFile;
class XmlPart;

// The text values of a shape's (or a page or document sheet's) data rows or user-defined cells,
// read from its element and, for rows the shape does not hold itself, from its master. The rows are
// read only here, when a replacement asks for them: the page's tree leaves them out.
namespace ShapeCellValues {

std::vector<std::unique_ptr<CellValue>> read(
    DrawingFile &file, XmlPart &part, pugi::xml_node shape, Automation::CellRows rows);

// The texts of a shape's hyperlinks (Address, SubAddress, Description, ExtraInfo), named
// Hyperlink.Row.Cell, read as the rows above. A SubAddress of a link into the document for
// which namesPage is true is left out: it follows the page's renames alone.
std::vector<std::unique_ptr<CellValue>> readLinks(DrawingFile &file, XmlPart &part,
    pugi::xml_node shape, const std::function<bool(const QString &)> &namesPage);

// The elements that hold a shape's rows of that kind, one after the other, as a master keeps
// them for its instances.
QByteArray rowElements(const XmlPart &part, pugi::xml_node shape, Automation::CellRows rows);
// The elements that hold a shape's hyperlinks, as rowElements.
QByteArray linkElements(const XmlPart &part, pugi::xml_node shape);

} // namespace ShapeCellValues
