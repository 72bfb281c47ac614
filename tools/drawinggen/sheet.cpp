/*
 * Turns shapes, pages and the document into Sheet values: named groups of cells plus sections of
 * indexed rows. Each cell is a name and a value, optionally followed by a unit and a formula.
 * shapeSheet writes the transform first, then any protection cell, then sections in a fixed order:
 * character, field, property, user, hyperlink and geometry. pageSheet and documentSheet share
 * addRows for their data and user cells. A FontValue callback turns a font name into the value of
 * the Font cell, both in shape character rows and in defaultStyleSheet.
 */
#include "tools/drawinggen/sheet.h"

#include "tools/drawinggen/markup.h"

namespace DrawingGenerator {

namespace {

using Markup::number;

// The corners of the shape's box, drawn from the bottom left, relative to its size.
SheetSection rectangle(double width, double height)
{
    // Geometry rows are numbered from 1. There are five corners because the last repeats the first
    // to close the outline. Row 1 is a MoveTo and the rest are LineTo. Each coordinate carries a
    // computed value and a formula: for width 4, corner (1, 0) gives X number(4) with formula
    // "Width*1".
    SheetSection geometry { "Geometry", "Geom", {}, true,
        { { "NoFill", "0" }, { "NoLine", "0" }, { "NoShow", "0" }, { "NoSnap", "0" } } };
    const int corners[][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } };
    int index = 1;
    for (const auto &[x, y] : corners) {
        geometry.rows.push_back({ index, {}, index == 1 ? "MoveTo" : "LineTo",
            { { "X", number(width * x), {}, "Width*" + QByteArray::number(x) },
                { "Y", number(height * y), {}, "Height*" + QByteArray::number(y) } } });
        ++index;
    }
    return geometry;
}

// The size is converted from points to inches with Markup::inchesOfPoints and tagged with the unit
// "PT". The colour string is written as given. The style flags are written as a decimal number.
SheetRow characterRow(int index, const CharacterFormat &format, const FontValue &fontValue)
{
    return { index, {}, {},
        { { "Font", fontValue(format.font) }, { "Color", format.color },
            { "Style", QByteArray::number(format.style) },
            { "Size", number(Markup::inchesOfPoints(format.points)), "PT" } } };
}

// The data rows and user-defined cells of a shape, page or document sheet.
void addRows(Sheet &sheet, const std::vector<DataRow> &rows, const std::vector<UserCell> &cells)
{
    // Property rows are numbered from 0 and user rows from 1. A property value gets the unit "STR"
    // unless its type is 2, in which case it gets no unit. The row's own type number is also
    // written as the Type cell.
    if (!rows.empty()) {
        SheetSection data { "Property", "Prop", {} };
        for (size_t i = 0; i < rows.size(); ++i) {
            const DataRow &row = rows[i];
            data.rows.push_back({ int(i), row.name, {},
                { { "Value", row.value.toUtf8(), row.type == 2 ? QByteArray() : "STR",
                      row.formula },
                    { "Prompt", {} }, { "Label", row.label.toUtf8() }, { "Format", {} },
                    { "SortKey", {} }, { "Type", QByteArray::number(row.type) },
                    { "Invisible", "0" }, { "Verify", "0" }, { "Calendar", "0" } } });
        }
        sheet.sections.push_back(data);
    }
    if (!cells.empty()) {
        SheetSection user { "User", "User", {} };
        for (size_t i = 0; i < cells.size(); ++i) {
            const UserCell &cell = cells[i];
            // Each user cell keeps its own unit and formula next to its value.
            user.rows.push_back({ int(i) + 1, cell.name, {},
                { { "Value", cell.value.toUtf8(), cell.unit, cell.formula }, { "Prompt", {} } } });
        }
        sheet.sections.push_back(user);
    }
}

} // namespace

// Every shape gets PinX and PinY. Only a shape with no master also gets its size, a centred local
// pin and zeroed angle and flips. For example, a 4 by 2.5 box gets LocPinX 2 with formula
// "Width*0.5" and LocPinY 1.25.
Sheet shapeSheet(const Shape &shape, const FontValue &fontValue)
{
    Sheet sheet;
    std::vector<SheetCell> transform
        = { { "PinX", number(shape.pinX) }, { "PinY", number(shape.pinY) } };
    // An instance takes its size and the rest of its sheet from its master.
    if (shape.master == 0) {
        const std::vector<SheetCell> size
            = { { "Width", number(shape.width) }, { "Height", number(shape.height) },
                  { "LocPinX", number(shape.width / 2), {}, "Width*0.5" },
                  { "LocPinY", number(shape.height / 2), {}, "Height*0.5" }, { "Angle", "0" },
                  { "FlipX", "0" }, { "FlipY", "0" }, { "ResizeMode", "0" } };
        transform.insert(transform.end(), size.begin(), size.end());
    }
    sheet.cells.push_back({ "XForm", transform });
    // The cell is written only when lockTextEdit is set, as "1" or "0".
    if (shape.lockTextEdit)
        sheet.cells.push_back(
            { "Protection", { { "LockTextEdit", *shape.lockTextEdit ? "1" : "0" } } });

    // Character rows follow the order of formats, so a text piece's format index equals the index
    // of its row.
    if (!shape.formats.empty()) {
        SheetSection characters { "Character", "Char", {} };
        for (size_t i = 0; i < shape.formats.size(); ++i)
            characters.rows.push_back(characterRow(int(i), shape.formats[i], fontValue));
        sheet.sections.push_back(characters);
    }
    if (!shape.fields.empty()) {
        // Field rows are numbered from 0. Each carries the field's value and formula as a string,
        // along with fixed format and type cells.
        SheetSection fields { "Field", "Field", {} };
        for (size_t i = 0; i < shape.fields.size(); ++i) {
            const TextField &field = shape.fields[i];
            fields.rows.push_back({ int(i), {}, {},
                { { "Value", field.value.toUtf8(), "STR", field.formula },
                    { "Format", "esc(0)", "STR", "FIELDPICTURE(0)" }, { "Type", "0" },
                    { "UICat", "0" }, { "UICod", "255" }, { "UIFmt", "0" }, { "Calendar", "0" },
                    { "ObjectKind", "0" } } });
        }
        sheet.sections.push_back(fields);
    }
    addRows(sheet, shape.data, shape.userCells);
    if (!shape.links.empty()) {
        // Hyperlink rows are numbered from 1 and named after the link.
        SheetSection links { "Hyperlink", "Hyperlink", {} };
        for (size_t i = 0; i < shape.links.size(); ++i) {
            const Hyperlink &link = shape.links[i];
            links.rows.push_back({ int(i) + 1, link.name, {},
                { { "Description", link.description.toUtf8() },
                    { "Address", link.address.toUtf8() },
                    { "SubAddress", link.subAddress.toUtf8() },
                    { "ExtraInfo", link.extraInfo.toUtf8() }, { "Frame", {} }, { "NewWindow", "0" },
                    { "Default", "0" }, { "Invisible", "0" } } });
        }
        sheet.sections.push_back(links);
    }
    // Geometry is written only for plain shapes. Instances take theirs from the master, and groups
    // have none of their own.
    if (shape.master == 0 && shape.members.empty())
        sheet.sections.push_back(rectangle(shape.width, shape.height));
    return sheet;
}

Sheet pageSheet(double width, double height, const std::vector<DataRow> &data,
    const std::vector<UserCell> &userCells)
{
    // The page's width and height are written in inches, with scale 1 to 1. The sheet starts with
    // no sections, so addRows supplies all of them.
    Sheet sheet {
        { { "PageProps",
            { { "PageWidth", number(width), "IN" }, { "PageHeight", number(height), "IN" },
                { "PageScale", "1", "IN" }, { "DrawingScale", "1", "IN" },
                { "DrawingSizeType", "3" }, { "DrawingScaleType", "0" } } } },
        {}
    };
    addRows(sheet, data, userCells);
    return sheet;
}

// With no data rows and no user cells, the result is an empty sheet.
Sheet documentSheet(const std::vector<DataRow> &data, const std::vector<UserCell> &userCells)
{
    Sheet sheet;
    addRows(sheet, data, userCells);
    return sheet;
}

// Always returns six pairs, in the order header left, centre, right, then footer left, centre,
// right. Empty texts are kept.
std::vector<std::pair<QByteArray, QString>> headerFooterTexts(const HeaderFooter &texts)
{
    return { { "HeaderLeft", texts.headerLeft }, { "HeaderCenter", texts.headerCenter },
        { "HeaderRight", texts.headerRight }, { "FooterLeft", texts.footerLeft },
        { "FooterCenter", texts.footerCenter }, { "FooterRight", texts.footerRight } };
}

// Gives the default style explicit line, fill, text block and protection cells. The 0.75-point
// line weight and the 4-point margins are converted to inches.
Sheet defaultStyleSheet(const FontValue &fontValue)
{
    Sheet sheet;
    sheet.cells = {
        { "StyleProp",
            { { "EnableLineProps", "1" }, { "EnableFillProps", "1" }, { "EnableTextProps", "1" },
                { "HideForApply", "0" } } },
        { "Line",
            { { "LineWeight", number(Markup::inchesOfPoints(0.75)) }, { "LineColor", "0" },
                { "LinePattern", "1" }, { "Rounding", "0" }, { "EndArrowSize", "2" },
                { "BeginArrow", "0" }, { "EndArrow", "0" }, { "LineCap", "0" },
                { "BeginArrowSize", "2" }, { "LineColorTrans", "0" } } },
        { "Fill",
            { { "FillForegnd", "1" }, { "FillBkgnd", "0" }, { "FillPattern", "1" },
                { "ShdwForegnd", "0" }, { "ShdwPattern", "0" }, { "FillForegndTrans", "0" },
                { "FillBkgndTrans", "0" }, { "ShdwForegndTrans", "0" } } },
        { "TextBlock",
            { { "LeftMargin", number(Markup::inchesOfPoints(4)) },
                { "RightMargin", number(Markup::inchesOfPoints(4)) },
                { "TopMargin", number(Markup::inchesOfPoints(4)) },
                { "BottomMargin", number(Markup::inchesOfPoints(4)) }, { "VerticalAlign", "1" },
                { "TextBkgnd", "0" }, { "DefaultTabStop", "0.5" }, { "TextDirection", "0" },
                { "TextBkgndTrans", "0" } } },
        { "Protection",
            { { "LockWidth", "0" }, { "LockHeight", "0" }, { "LockMoveX", "0" },
                { "LockMoveY", "0" }, { "LockAspect", "0" }, { "LockDelete", "0" },
                { "LockBegin", "0" }, { "LockEnd", "0" }, { "LockRotate", "0" },
                { "LockCrop", "0" }, { "LockVtxEdit", "0" }, { "LockTextEdit", "0" },
                { "LockFormat", "0" }, { "LockGroup", "0" }, { "LockCalcWH", "0" },
                { "LockSelect", "0" }, { "LockCustProp", "0" } } },
    };
    // Only the font is set, from Markup::defaultFont, and the other members keep CharacterFormat's
    // defaults. The eight extra cells are appended only to this default row, not to the rows
    // shapeSheet writes.
    SheetRow character = characterRow(0, CharacterFormat { Markup::defaultFont() }, fontValue);
    const std::vector<SheetCell> more = { { "Case", "0" }, { "Pos", "0" }, { "FontScale", "1" },
        { "DblUnderline", "0" }, { "Overline", "0" }, { "Strikethru", "0" }, { "Letterspace", "0" },
        { "ColorTrans", "0" } };
    character.cells.insert(character.cells.end(), more.begin(), more.end());
    sheet.sections.push_back({ "Character", "Char", { character } });
    // A single paragraph row, numbered 0, holds the default paragraph settings.
    sheet.sections.push_back({ "Paragraph", "Para",
        { { 0, {}, {},
            { { "IndFirst", "0" }, { "IndLeft", "0" }, { "IndRight", "0" }, { "SpLine", "-1.2" },
                { "SpBefore", "0" }, { "SpAfter", "0" }, { "HorzAlign", "1" }, { "Bullet", "0" },
                { "BulletStr", {} }, { "BulletFont", "0" }, { "BulletFontSize", "-1" },
                { "TextPosAfterBullet", "0" }, { "Flags", "0" } } } } });
    return sheet;
}

} // namespace DrawingGenerator
