#pragma once

#include "engine/automation.h"
#include "engine/direct/cellvalue.h"

#include <pugixml.hpp>

#include <memory>
#include <vector>

class DrawingFile;
class XmlPart;

// The text values of a shape's data rows or user-defined cells, read from its element and,
// for rows the shape does not hold itself, from its master. The rows are read only here, when
// a replacement asks for them: the page's tree leaves them out.
namespace ShapeCellValues {

std::vector<std::unique_ptr<CellValue>> read(
    DrawingFile &file, XmlPart &part, pugi::xml_node shape, Automation::CellRows rows);

// The elements that hold a shape's rows of that kind, one after the other, as a master keeps
// them for its instances.
QByteArray rowElements(const XmlPart &part, pugi::xml_node shape, Automation::CellRows rows);

} // namespace ShapeCellValues
