/*
 * Turns a Drawing into one XML drawing document held as a byte array. xmlDrawing builds a Writer,
 * and its document() appends these parts in a fixed order: the document properties, the colour
 * table, the face names, the single style, the optional document sheet, the masters, the pages and
 * the optional header and footer. Each sheet, whether of a style, a page or a shape, comes from
 * the sheet builders that the package format shares, and sheetXml turns it into elements. Font
 * cells name a font by its one-based position in the Writer's font list, the same number its
 * FaceName element carries, so both must come from that list.
 */
#include "tools/drawinggen/xmldrawingwriter.h"

#include "tools/drawinggen/markup.h"
#include "tools/drawinggen/sheet.h"

#include <algorithm>
#include <stdexcept>

namespace DrawingGenerator {

namespace {

using Markup::escaped;

// The colours every Visio XML drawing lists, which cells may name by index.
const char *const standardColors[]
    = { "#000000", "#FFFFFF", "#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#FF00FF", "#00FFFF",
          "#800000", "#008000", "#000080", "#808000", "#800080", "#008080", "#C0C0C0", "#E6E6E6",
          "#CDCDCD", "#B3B3B3", "#9A9A9A", "#808080", "#666666", "#4D4D4D", "#333333", "#1A1A1A" };

// Writes one cell as an element named after the cell, adding the Unit and F attributes only when
// they are set. A cell PinX with value 1.5 in unit IN gives <PinX Unit='IN'>1.5</PinX>. The value
// and the formula are escaped; the name and the unit are written as they are.
QByteArray cellXml(const SheetCell &cell)
{
    QByteArray xml = '<' + cell.name;
    if (!cell.unit.isEmpty())
        xml += " Unit='" + cell.unit + '\'';
    if (!cell.formula.isEmpty())
        xml += " F='" + escaped(cell.formula) + '\'';
    return xml + '>' + escaped(cell.value) + "</" + cell.name + '>';
}

// Joins the cells in vector order, which becomes their order as child elements; an empty vector
// gives an empty array.
QByteArray cellsXml(const std::vector<SheetCell> &cells)
{
    QByteArray xml;
    for (const SheetCell &cell : cells)
        xml += cellXml(cell);
    return xml;
}

QByteArray sheetXml(const Sheet &sheet)
{
    QByteArray xml;
    // Each singleton group becomes one element named after its section, holding its cells in
    // order.
    for (const SheetCells &group : sheet.cells)
        xml += '<' + group.section + '>' + cellsXml(group.cells) + "</" + group.section + '>';
    for (const SheetSection &section : sheet.sections) {
        // A geometry section becomes one element with IX 0. It holds the section's own cells, then
        // one element per row, named by the row's type and numbered by the row's index.
        if (section.geometry) {
            xml += '<' + section.xmlName + " IX='0'>" + cellsXml(section.cells);
            for (const SheetRow &row : section.rows) {
                xml += '<' + row.type + " IX='" + QByteArray::number(row.index) + "'>"
                    + cellsXml(row.cells) + "</" + row.type + '>';
            }
            xml += "</" + section.xmlName + '>';
            continue;
        }
        // Any other section gives one element per row, each named by the section's XML name. An
        // unnamed row of index 2 gets IX='2'; a row named Cost with index 3 gets NameU='Cost'
        // ID='3'.
        for (const SheetRow &row : section.rows) {
            xml += '<' + section.xmlName;
            xml += row.name.isEmpty()
                ? " IX='" + QByteArray::number(row.index) + '\''
                : " NameU='" + escaped(row.name) + "' ID='" + QByteArray::number(row.index) + '\'';
            xml += '>' + cellsXml(row.cells) + "</" + section.xmlName + '>';
        }
    }
    return xml;
}

// Holds the drawing by reference, so a Writer must not outlive the Drawing it was given. Its
// methods are const, so document() can be called more than once.
class Writer
{
public:
    explicit Writer(const Drawing &drawing)
        : m_drawing(drawing)
        , m_fonts(Markup::fontsOf(drawing))
    { }

    QByteArray document() const;

private:
    // Fonts are numbered from 1 in the list of face names.
    QByteArray fontIndex(const QByteArray &font) const
    {
        // The index is the font's position plus one. With fonts Arial and Calibri, Calibri gives
        // 2, the same ID its FaceName element gets in document().
        const auto it = std::find(m_fonts.begin(), m_fonts.end(), font);
        return QByteArray::number(it - m_fonts.begin() + 1);
    }
    FontValue fontValue() const
    {
        // The returned function captures this, so it is usable only while the Writer lives.
        return [this](const QByteArray &font) {
            return fontIndex(font);
        };
    }
    QByteArray shapeXml(const Shape &shape, int &id) const;
    QByteArray pageSheetXml(double width, double height, const std::vector<Comment> &comments = {},
        const std::vector<DataRow> &data = {}, const std::vector<UserCell> &userCells = {}) const;
    int pageId(const QString &name) const;
    QByteArray documentProperties() const;

    const Drawing &m_drawing;
    std::vector<QByteArray> m_fonts;
};

QByteArray Writer::shapeXml(const Shape &shape, int &id) const
{
    // id is shared across the whole walk and advanced once per shape, before that shape's members.
    // IDs therefore run depth-first: a group with two members followed by a plain shape are
    // numbered 1, 2, 3 and 4 on a page.
    QByteArray xml = "<Shape ID='" + QByteArray::number(id++) + '\'';
    if (!shape.name.isEmpty())
        xml += " NameU='" + escaped(shape.name) + "' Name='" + escaped(shape.name) + '\'';
    // A shape with members is written as a group. Its members follow inside a Shapes element,
    // after the group's sheet and text.
    xml += shape.members.empty() ? " Type='Shape'" : " Type='Group'";
    // A shape that names a master refers to it. A shape without one names style 0, the No Style
    // sheet that document() writes.
    if (shape.master != 0)
        xml += " Master='" + QByteArray::number(shape.master) + '\'';
    else
        xml += " LineStyle='0' FillStyle='0' TextStyle='0'";
    xml += '>' + sheetXml(shapeSheet(shape, fontValue()));
    if (shape.text)
        xml += Markup::textElement(*shape.text);
    if (!shape.members.empty()) {
        xml += "<Shapes>";
        for (const Shape &member : shape.members)
            xml += shapeXml(member, id);
        xml += "</Shapes>";
    }
    return xml + "</Shape>";
}

// The XML format keeps a page's comments as Annotation rows of its sheet.
QByteArray Writer::pageSheetXml(double width, double height, const std::vector<Comment> &comments,
    const std::vector<DataRow> &data, const std::vector<UserCell> &userCells) const
{
    QByteArray xml = "<PageSheet LineStyle='0' FillStyle='0' TextStyle='0'>"
        + sheetXml(pageSheet(width, height, data, userCells));
    // IX counts from 0 while X, Y and MarkerIndex count from 1, so the third comment gets IX 2 and
    // the value 3 in the other three.
    for (size_t i = 0; i < comments.size(); ++i) {
        xml += "<Annotation IX='" + QByteArray::number(i) + "'><X>" + QByteArray::number(i + 1)
            + "</X><Y>" + QByteArray::number(i + 1) + "</Y><ReviewerID>0</ReviewerID><MarkerIndex>"
            + QByteArray::number(i + 1) + "</MarkerIndex><Date>2026-01-05T09:30:00</Date><Comment>"
            + (comments[i].references ? Markup::escapedWithReferences(comments[i].text)
                                      : escaped(comments[i].text))
            + "</Comment><LangID>1033</LangID></Annotation>";
    }
    return xml + "</PageSheet>";
}

// Returns the page's position in pages, which is also the ID document() writes for that page, so a
// BackPage attribute points at that Page element. Only page.name is matched, never localName. A
// name that no page has throws std::invalid_argument.
int Writer::pageId(const QString &name) const
{
    for (size_t i = 0; i < m_drawing.pages.size(); ++i) {
        if (m_drawing.pages[i].name == name)
            return int(i);
    }
    throw std::invalid_argument("no page of the drawing has the name " + name.toStdString());
}

QByteArray Writer::document() const
{
    // The children of VisioDocument in the order Visio requires of them.
    QByteArray xml = Markup::declaration()
        + "<VisioDocument xmlns='http://schemas.microsoft.com/visio/2003/core' "
          "xmlns:vx='http://schemas.microsoft.com/visio/2006/extension' xml:space='preserve'>"
          "<DocumentProperties><Title>"
        + escaped(m_drawing.title) + "</Title>"
        + documentProperties()
        // The XML format holds the time without its zone.
        + (m_drawing.saved.isEmpty() ? QByteArray()
                                     : "<TimeCreated>" + m_drawing.saved.chopped(1)
                    + "</TimeCreated><TimeSaved>" + m_drawing.saved.chopped(1) + "</TimeSaved>")
        + "</DocumentProperties>"
          "<DocumentSettings TopPage='0' DefaultTextStyle='0' DefaultLineStyle='0' "
          "DefaultFillStyle='0' DefaultGuideStyle='0'><GlueSettings>9</GlueSettings>"
          "<SnapSettings>295</SnapSettings><SnapExtensions>34</SnapExtensions>"
          "<DynamicGridEnabled>1</DynamicGridEnabled><ProtectStyles>0</ProtectStyles>"
          "<ProtectShapes>0</ProtectShapes><ProtectMasters>0</ProtectMasters>"
          "<ProtectBkgnds>0</ProtectBkgnds></DocumentSettings><Colors>";
    // Colour entries are numbered by their position in standardColors, starting from 0.
    int index = 0;
    for (const char *color : standardColors) {
        xml += "<ColorEntry IX='" + QByteArray::number(index++) + "' RGB='" + QByteArray(color)
            + "'/>";
    }
    xml += "</Colors><FaceNames>";
    // Writes one FaceName per font in the Writer's list, using the same ID that fontIndex gives
    // cell values. The Unicode, character set and panose attributes are added only when fontFace
    // returns a non-empty panose.
    for (const QByteArray &font : m_fonts) {
        xml += "<FaceName ID='" + fontIndex(font) + "' Name='" + escaped(font) + '\'';
        const Markup::FontFace face = Markup::fontFace(font);
        if (!face.panose.isEmpty()) {
            xml += " UnicodeRanges='" + face.unicodeRanges + "' CharSets='" + face.characterSets
                + "' Panos='" + face.panose + "' Flags='" + face.flags + '\'';
        }
        xml += "/>";
    }
    // The only style sheet has ID 0, which every LineStyle, FillStyle and TextStyle attribute
    // written here names.
    xml += "</FaceNames><StyleSheets><StyleSheet ID='0' NameU='No Style' Name='No Style'>"
        + sheetXml(defaultStyleSheet(fontValue())) + "</StyleSheet></StyleSheets>";
    // The document sheet is written only when the drawing has document data rows or document user
    // cells.
    if (!m_drawing.documentData.empty() || !m_drawing.documentUserCells.empty()) {
        xml += "<DocumentSheet NameU='TheDoc' Name='TheDoc' LineStyle='0' FillStyle='0' "
               "TextStyle='0'>"
            + sheetXml(documentSheet(m_drawing.documentData, m_drawing.documentUserCells))
            + "</DocumentSheet>";
    }

    if (!m_drawing.masters.empty()) {
        xml += "<Masters>";
        for (const Master &master : m_drawing.masters) {
            // Shape IDs 0 to 3 are not for master shapes.
            int id = 5;
            xml += "<Master ID='" + QByteArray::number(master.id) + "' NameU='"
                + escaped(master.name) + "' Name='" + escaped(master.name)
                + "' IconSize='1' AlignName='2' MatchByName='0' IconUpdate='1' PatternFlags='0' "
                  "Hidden='0'>"
                + pageSheetXml(master.shape.width, master.shape.height) + "<Shapes>"
                + shapeXml(master.shape, id) + "</Shapes></Master>";
        }
        xml += "</Masters>";
    }
    xml += "<Pages>";
    // Pages are numbered by position from 0, the same numbers pageId returns. The shape IDs of
    // each page start again from 1.
    for (size_t i = 0; i < m_drawing.pages.size(); ++i) {
        const Page &page = m_drawing.pages[i];
        xml += "<Page ID='" + QByteArray::number(i) + "' NameU='" + escaped(page.name) + "' Name='"
            + escaped(page.localName.isEmpty() ? page.name : page.localName) + '\'';
        if (page.background)
            xml += " Background='1'";
        if (!page.backPage.isEmpty())
            xml += " BackPage='" + QByteArray::number(pageId(page.backPage)) + '\'';
        xml += '>' + pageSheetXml(page.width, page.height, page.comments, page.data, page.userCells)
            + "<Shapes>";
        int id = 1;
        for (const Shape &shape : page.shapes)
            xml += shapeXml(shape, id);
        xml += "</Shapes></Page>";
    }
    xml += "</Pages>";
    // The header and footer are written only when there are texts. Both margins are fixed at a
    // quarter inch.
    if (!m_drawing.headerFooter.isEmpty()) {
        xml += "<HeaderFooter HeaderFooterColor='#000000'><HeaderMargin Unit='IN'>0.25"
               "</HeaderMargin><FooterMargin Unit='IN'>0.25</FooterMargin>";
        for (const auto &[name, text] : headerFooterTexts(m_drawing.headerFooter))
            xml += '<' + name + '>' + escaped(text) + "</" + name + '>';
        xml += "</HeaderFooter>";
    }
    return xml + "</VisioDocument>";
}

// The properties besides the title, in the order the format lists them.
QByteArray Writer::documentProperties() const
{
    const DocumentProperties &properties = m_drawing.properties;
    QByteArray xml;
    // The fixed array keeps the elements in order. A property with empty text is left out.
    const std::pair<QByteArray, QString> texts[] = { { "Subject", properties.subject },
        { "Creator", properties.creator }, { "Manager", properties.manager },
        { "Company", properties.company }, { "Category", properties.category },
        { "Keywords", properties.keywords }, { "Desc", properties.description } };
    for (const auto &[name, text] : texts) {
        if (!text.isEmpty())
            xml += '<' + name + '>' + escaped(text) + "</" + name + '>';
    }
    // Every custom property is written as a string, with its escaped name given as both Name and
    // NameU.
    if (!properties.custom.empty()) {
        xml += "<CustomProps>";
        for (const auto &[name, value] : properties.custom) {
            xml += "<CustomProp Name='" + escaped(name) + "' NameU='" + escaped(name)
                + "' PropType='String'>" + escaped(value) + "</CustomProp>";
        }
        xml += "</CustomProps>";
    }
    return xml;
}

} // namespace

// The Writer lives only for this call; the returned bytes do not depend on it.
QByteArray xmlDrawing(const Drawing &drawing)
{
    return Writer(drawing).document();
}

} // namespace DrawingGenerator
