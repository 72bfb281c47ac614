#pragma once

#include "engine/direct/cellvalue.h"

#include <QString>

#include <pugixml.hpp>

#include <vector>

class XmlPart;

// The fields of a shape's text that show one of its cells as it is, and the other formulas of
// its sheet that compute from that cell. A reference is written as formulas name the cell:
// "Prop.Name" or "User.Name".
namespace ShapeFields {

// A row of the shape's Field section and where its value lies.
struct Field
{
    int index = 0; // the row's IX, which the text's field marker names
    CellValue::Place value;
};

// The fields whose formula is exactly the reference (with or without a leading "="), whatever
// their format.
std::vector<Field> showing(const XmlPart &part, pugi::xml_node shape, const QString &reference);

// How many formulas of the shape's own sheet (its members' left out) refer to the cell.
int formulasUsing(const XmlPart &part, pugi::xml_node shape, const QString &reference);

} // namespace ShapeFields
