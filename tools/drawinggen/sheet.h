#pragma once

#include "tools/drawinggen/drawing.h"

#include <QByteArray>

#include <functional>
#include <vector>

// A shape sheet as both file formats hold it: the package format writes each cell as a Cell
// element by name, the XML format as an element of that name inside its section's element.
namespace DrawingGenerator {

struct SheetCell
{
    QByteArray name;
    QByteArray value;
    QByteArray unit = {};
    QByteArray formula = {};
};

// Singleton cells of one section (the XML format's element: XForm, Protection, PageProps...).
struct SheetCells
{
    QByteArray section;
    std::vector<SheetCell> cells;
};

// A row of an indexed section, a named row, or a geometry row of a type.
struct SheetRow
{
    int index = 0;
    QByteArray name = {};
    QByteArray type = {};
    std::vector<SheetCell> cells;
};

// A section of rows: the package format names it ("Character"), the XML format names its rows
// ("Char"). A geometry section has cells of its own and typed rows.
struct SheetSection
{
    QByteArray packageName;
    QByteArray xmlName;
    std::vector<SheetRow> rows;
    bool geometry = false;
    std::vector<SheetCell> cells = {};
};

struct Sheet
{
    std::vector<SheetCells> cells;
    std::vector<SheetSection> sections;
};

// The font cell's value: a name in the package format, an index in the XML format.
using FontValue = std::function<QByteArray(const QByteArray &font)>;

// The sheet of a shape, without its text and members.
Sheet shapeSheet(const Shape &shape, const FontValue &fontValue);
// The sheet of a page or a master's page, with the page's own rows.
Sheet pageSheet(double width, double height, const std::vector<DataRow> &data = {},
    const std::vector<UserCell> &userCells = {});
// The document sheet's rows.
Sheet documentSheet(const std::vector<DataRow> &data, const std::vector<UserCell> &userCells);
// The header and footer texts, each with the element name both formats give it.
std::vector<std::pair<QByteArray, QString>> headerFooterTexts(const HeaderFooter &texts);
// The document's one style, "No Style", which every shape names: the defaults Visio starts
// from.
Sheet defaultStyleSheet(const FontValue &fontValue);

} // namespace DrawingGenerator
