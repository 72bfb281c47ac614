/*
 * Builds the zipped package form of a drawing. packageEntries writes each XML part as a name and
 * its bytes, and package compresses them into one zip archive in memory. The parts are tied
 * together by relationship lists whose rIdN numbers follow list order, so the Rel elements in the
 * masters and pages lists reach master N and page N by position. Sheets come from the sheet
 * builders and are serialised by sheetXml; text and fonts come from Markup. Masters, comments and
 * the app and custom properties are written only when the drawing has content for them, and each
 * such part also needs a content type Override and a relationship.
 */
#include "tools/drawinggen/packagewriter.h"

#include "tools/drawinggen/markup.h"
#include "tools/drawinggen/sheet.h"

#include <zip.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

namespace DrawingGenerator {

namespace {

using Markup::escaped;

const QByteArray visioNamespace = "http://schemas.microsoft.com/office/visio/2012/main";
const QByteArray relationshipNamespace
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Prefix of relationship types; the callers append the part kind, such as document, pages, master
// or comments.
const QByteArray visioRelationship = "http://schemas.microsoft.com/visio/2010/relationships/";
// Prefix of content types; packageEntries appends the part kind and +xml.
const QByteArray visioContentType = "application/vnd.ms-visio.";
// The declaration of the package's own parts (content types, relationships, properties).
const QByteArray packageDeclaration
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// The date of every entry: 1980-01-01 in MS-DOS form, the earliest a zip archive holds.
constexpr zip_uint16_t entryDate = (0 << 9) | (1 << 5) | 1;

QByteArray visioRoot(const QByteArray &name)
{
    // Opens the root element of a part but does not close it; every caller appends the closing tag
    // after the content.
    return Markup::declaration() + '<' + name + " xmlns='" + visioNamespace + "' xmlns:r='"
        + relationshipNamespace + "' xml:space='preserve'>";
}

QByteArray relationships(const std::vector<std::pair<QByteArray, QByteArray>> &typeAndTarget)
{
    QByteArray xml = packageDeclaration
        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Ids run rId1, rId2 and so on in list order. The Rel elements written for masters and pages
    // rely on this, since the relationship for master or page i+1 sits at position i.
    int id = 1;
    for (const auto &[type, target] : typeAndTarget) {
        xml += "<Relationship Id=\"rId" + QByteArray::number(id++) + "\" Type=\"" + type
            + "\" Target=\"" + target + "\"/>";
    }
    return xml + "</Relationships>";
}

QByteArray cellXml(const SheetCell &cell)
{
    // A line break in an attribute would read as a space.
    QByteArray xml = "<Cell N='" + cell.name + "' V='"
        + escaped(cell.value).replace('\r', "&#xD;").replace('\n', "&#xA;") + '\'';
    // Unit and formula are optional: when empty, no U or F attribute is written at all.
    if (!cell.unit.isEmpty())
        xml += " U='" + cell.unit + '\'';
    if (!cell.formula.isEmpty())
        xml += " F='" + escaped(cell.formula) + '\'';
    return xml + "/>";
}

QByteArray cellsXml(const std::vector<SheetCell> &cells)
{
    QByteArray xml;
    for (const SheetCell &cell : cells)
        xml += cellXml(cell);
    return xml;
}

// Writes the plain cell groups first, then each section with its own cells followed by its rows. A
// geometry section also gets IX='0'.
QByteArray sheetXml(const Sheet &sheet)
{
    QByteArray xml;
    for (const SheetCells &group : sheet.cells)
        xml += cellsXml(group.cells);
    for (const SheetSection &section : sheet.sections) {
        xml += "<Section N='" + section.packageName + '\''
            + (section.geometry ? QByteArray(" IX='0'") : QByteArray()) + '>'
            + cellsXml(section.cells);
        for (const SheetRow &row : section.rows) {
            xml += "<Row";
            if (!row.type.isEmpty())
                xml += " T='" + row.type + '\'';
            // A row is addressed by its name when it has one and by its index otherwise, never by
            // both.
            xml += row.name.isEmpty() ? " IX='" + QByteArray::number(row.index) + '\''
                                      : " N='" + escaped(row.name) + '\'';
            xml += '>' + cellsXml(row.cells) + "</Row>";
        }
        xml += "</Section>";
    }
    return xml;
}

// Passed to the sheet builders as the way a font appears in cells; in the package the name is
// written as it stands.
QByteArray fontName(const QByteArray &font)
{
    return font;
}

// A shape and its members, numbered from id on in document order.
QByteArray shapeXml(const Shape &shape, int &id)
{
    // id is taken by reference and advanced for every shape, so a group takes its number before
    // its members and numbering runs on across a page's top-level shapes. Starting from 1, a group
    // with two members uses 1, 2 and 3 and leaves id at 4.
    QByteArray xml = "<Shape ID='" + QByteArray::number(id++) + '\'';
    if (!shape.name.isEmpty())
        xml += " NameU='" + escaped(shape.name) + "' Name='" + escaped(shape.name) + '\'';
    // Any shape with members is written as a group, and one without as a plain shape.
    xml += shape.members.empty() ? " Type='Shape'" : " Type='Group'";
    // An instance takes its styles from its master.
    if (shape.master != 0)
        xml += " Master='" + QByteArray::number(shape.master) + '\'';
    else
        xml += " LineStyle='0' FillStyle='0' TextStyle='0'";
    xml += '>' + sheetXml(shapeSheet(shape, fontName));
    // The Text element is written only when the shape has text at all, so an empty piece list
    // still gives <Text></Text>.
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

// Gathers the master ids of a shape and all its members into a set, so a master used by several
// shapes is listed once; 0 adds nothing.
void collectMasters(const Shape &shape, std::set<int> &masters)
{
    if (shape.master != 0)
        masters.insert(shape.master);
    for (const Shape &member : shape.members)
        collectMasters(member, masters);
}

// Masters call this with the default empty data and user cells, while pages pass their own.
QByteArray pageSheetXml(double width, double height, const std::vector<DataRow> &data = {},
    const std::vector<UserCell> &userCells = {})
{
    return "<PageSheet LineStyle='0' FillStyle='0' TextStyle='0'>"
        + sheetXml(pageSheet(width, height, data, userCells)) + "</PageSheet>";
}

QByteArray documentPart(const Drawing &drawing)
{
    QByteArray xml = visioRoot("VisioDocument")
        + "<DocumentSettings TopPage='0' DefaultTextStyle='0' DefaultLineStyle='0' "
          "DefaultFillStyle='0' DefaultGuideStyle='0'><GlueSettings>9</GlueSettings>"
          "<SnapSettings>295</SnapSettings><SnapExtensions>34</SnapExtensions><SnapAngles/>"
          "<DynamicGridEnabled>1</DynamicGridEnabled><ProtectStyles>0</ProtectStyles>"
          "<ProtectShapes>0</ProtectShapes><ProtectMasters>0</ProtectMasters>"
          "<ProtectBkgnds>0</ProtectBkgnds></DocumentSettings><FaceNames>";
    for (const QByteArray &font : Markup::fontsOf(drawing)) {
        xml += "<FaceName NameU='" + escaped(font) + '\'';
        const Markup::FontFace face = Markup::fontFace(font);
        // An empty panose marks a font outside the known table, which is written with NameU alone.
        if (!face.panose.isEmpty()) {
            xml += " UnicodeRanges='" + face.unicodeRanges + "' CharSets='" + face.characterSets
                + "' Panose='" + face.panose + "' Flags='" + face.flags + '\'';
        }
        xml += "/>";
    }
    // Style sheet 0 is the one that shapes without a master, page sheets and the document settings
    // name.
    xml += "</FaceNames><StyleSheets><StyleSheet ID='0' NameU='No Style' Name='No Style'>"
        + sheetXml(defaultStyleSheet(fontName)) + "</StyleSheet></StyleSheets>";
    // The document sheet is written only when the drawing has document data or user cells.
    if (!drawing.documentData.empty() || !drawing.documentUserCells.empty()) {
        xml += "<DocumentSheet NameU='TheDoc' Name='TheDoc' LineStyle='0' FillStyle='0' "
               "TextStyle='0'>"
            + sheetXml(documentSheet(drawing.documentData, drawing.documentUserCells))
            + "</DocumentSheet>";
    }
    if (!drawing.headerFooter.isEmpty()) {
        xml += "<HeaderFooter HeaderFooterColor='#000000'><HeaderMargin Unit='IN'>0.25"
               "</HeaderMargin><FooterMargin Unit='IN'>0.25</FooterMargin>";
        // headerFooterTexts supplies the element names and their texts; only the texts are
        // escaped.
        for (const auto &[name, text] : headerFooterTexts(drawing.headerFooter))
            xml += '<' + name + '>' + escaped(text) + "</" + name + '>';
        xml += "</HeaderFooter>";
    }
    return xml + "</VisioDocument>";
}

QByteArray element(const QByteArray &name, const QString &text)
{
    // Empty text writes no element at all, so unset properties leave no empty tags.
    return text.isEmpty() ? QByteArray() : '<' + name + '>' + escaped(text) + "</" + name + '>';
}

// The application properties, written when the drawing names a manager or a company.
QByteArray applicationProperties(const DocumentProperties &properties)
{
    // An empty result makes packageEntries leave out the part and its Override and relationship.
    if (properties.manager.isEmpty() && properties.company.isEmpty())
        return {};
    return packageDeclaration
        + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "extended-properties\" xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/"
          "2006/docPropsVTypes\"><Application>Microsoft Visio</Application>"
        + element("Manager", properties.manager) + element("Company", properties.company)
        + "</Properties>";
}

QByteArray customProperties(const DocumentProperties &properties)
{
    if (properties.custom.empty())
        return {};
    QByteArray xml = packageDeclaration
        + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "custom-properties\" xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "docPropsVTypes\">";
    // Property ids start at 2 and rise by one in the order of properties.custom; all properties
    // share the same fmtid.
    int id = 2;
    for (const auto &[name, value] : properties.custom) {
        xml += "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\""
            + QByteArray::number(id++) + "\" name=\"" + escaped(name) + "\"><vt:lpwstr>"
            + escaped(value) + "</vt:lpwstr></property>";
    }
    return xml + "</Properties>";
}

// The comments part: its authors, then every page's comments in page order; empty when the
// drawing has no comments.
QByteArray commentsPart(const Drawing &drawing)
{
    // Authors get ids from 1 in order of first appearance across all pages, and comment ids run
    // from 1 over the whole drawing. Comments by A, B, A get AuthorIDs 1, 2, 1 and CommentIDs 1,
    // 2, 3.
    std::vector<QString> authors;
    QByteArray list;
    int id = 1;
    for (size_t i = 0; i < drawing.pages.size(); ++i) {
        for (const Comment &comment : drawing.pages[i].comments) {
            auto author = std::find(authors.begin(), authors.end(), comment.author);
            if (author == authors.end())
                author = authors.insert(authors.end(), comment.author);
            list += "<CommentEntry AuthorID='" + QByteArray::number(author - authors.begin() + 1)
                + "' PageID='" + QByteArray::number(i) + '\'';
            // A shape of 0 writes no ShapeID attribute.
            if (comment.shape != 0)
                list += " ShapeID='" + QByteArray::number(comment.shape) + '\'';
            // comment.references decides whether quotes and line breaks in the text become
            // character references or stay as they are.
            list += " Date='2026-01-05T09:30:00' CommentID='" + QByteArray::number(id++) + "'>"
                + (comment.references ? Markup::escapedWithReferences(comment.text)
                                      : escaped(comment.text))
                + "</CommentEntry>";
        }
    }
    // With no comments on any page there is no part, and packageEntries takes the empty result to
    // mean no Override and no relationship.
    if (list.isEmpty())
        return {};
    QByteArray xml = Markup::declaration() + "<Comments xmlns='" + visioNamespace
        + "' xml:space='preserve'><AuthorList>";
    for (size_t i = 0; i < authors.size(); ++i) {
        xml += "<AuthorEntry Name='" + escaped(authors[i]) + "' ID='" + QByteArray::number(i + 1)
            + "'/>";
    }
    return xml + "</AuthorList><CommentList>" + list + "</CommentList></Comments>";
}

// Page ids are page indexes, matching the Page ID written in pages.xml. The first page with the
// name wins, and an unknown name throws; main reports the error.
int pageIdByName(const Drawing &drawing, const QString &name)
{
    for (size_t i = 0; i < drawing.pages.size(); ++i) {
        if (drawing.pages[i].name == name)
            return int(i);
    }
    throw std::invalid_argument("no page of the drawing has the name " + name.toStdString());
}

} // namespace

// Returns the parts in the order they go into the zip: content types, package relationships,
// document, comments, document relationships, masters, pages, then core, app and custom
// properties. The content types and relationship lists are built alongside the parts they
// describe, so adding a part means adding its Override and its relationship here too.
Entries packageEntries(const Drawing &drawing)
{
    const QByteArray pageType = visioContentType + "page+xml";
    const QByteArray masterType = visioContentType + "master+xml";
    QByteArray types = packageDeclaration
        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/visio/document.xml\" ContentType=\""
        + visioContentType
        + "drawing.main+xml\"/>"
          "<Override PartName=\"/docProps/core.xml\" "
          "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>";
    // Master part numbers follow the index in drawing.masters, from 1, not the master's own id.
    if (!drawing.masters.empty()) {
        types += "<Override PartName=\"/visio/masters/masters.xml\" ContentType=\""
            + visioContentType + "masters+xml\"/>";
        for (size_t i = 0; i < drawing.masters.size(); ++i) {
            types += "<Override PartName=\"/visio/masters/master" + QByteArray::number(i + 1)
                + ".xml\" ContentType=\"" + masterType + "\"/>";
        }
    }
    types += "<Override PartName=\"/visio/pages/pages.xml\" ContentType=\"" + visioContentType
        + "pages+xml\"/>";
    for (size_t i = 0; i < drawing.pages.size(); ++i) {
        types += "<Override PartName=\"/visio/pages/page" + QByteArray::number(i + 1)
            + ".xml\" ContentType=\"" + pageType + "\"/>";
    }
    // The comments part is built here only to learn whether it exists, and built again below for
    // its entry.
    if (!commentsPart(drawing).isEmpty()) {
        types += "<Override PartName=\"/visio/comments.xml\" ContentType=\"" + visioContentType
            + "comments+xml\"/>";
    }
    // Both property parts are built before the content types are closed, because whether they
    // exist decides two Overrides and two package relationships.
    const QByteArray application = applicationProperties(drawing.properties);
    const QByteArray custom = customProperties(drawing.properties);
    std::vector<std::pair<QByteArray, QByteArray>> packageRelationships
        = { { visioRelationship + "document", "visio/document.xml" },
              { "http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                "core-properties",
                  "docProps/core.xml" } };
    if (!application.isEmpty()) {
        types += "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
        packageRelationships.push_back({ "http://schemas.openxmlformats.org/officeDocument/2006/"
                                         "relationships/extended-properties",
            "docProps/app.xml" });
    }
    if (!custom.isEmpty()) {
        types += "<Override PartName=\"/docProps/custom.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.custom-properties+xml\"/>";
        packageRelationships.push_back({ "http://schemas.openxmlformats.org/officeDocument/2006/"
                                         "relationships/custom-properties",
            "docProps/custom.xml" });
    }
    types += "</Types>";

    Entries entries;
    entries.emplace_back(QStringLiteral("[Content_Types].xml"), types);
    entries.emplace_back(QStringLiteral("_rels/.rels"), relationships(packageRelationships));
    entries.emplace_back(QStringLiteral("visio/document.xml"), documentPart(drawing));
    // The pages relationship is always first, so it is rId1; masters and comments follow only when
    // present.
    std::vector<std::pair<QByteArray, QByteArray>> documentRelationships
        = { { visioRelationship + "pages", "pages/pages.xml" } };
    if (!drawing.masters.empty())
        documentRelationships.push_back({ visioRelationship + "masters", "masters/masters.xml" });
    const QByteArray comments = commentsPart(drawing);
    if (!comments.isEmpty()) {
        documentRelationships.push_back({ visioRelationship + "comments", "comments.xml" });
        entries.emplace_back(QStringLiteral("visio/comments.xml"), comments);
    }
    entries.emplace_back(
        QStringLiteral("visio/_rels/document.xml.rels"), relationships(documentRelationships));

    if (!drawing.masters.empty()) {
        QByteArray masters = visioRoot("Masters");
        std::vector<std::pair<QByteArray, QByteArray>> masterRelationships;
        // The Rel of the master at index i names rId(i+1), which is entry i of masterRelationships
        // and so master(i+1).xml. This loop and the relationship list must keep the same order.
        for (size_t i = 0; i < drawing.masters.size(); ++i) {
            const Master &master = drawing.masters[i];
            masters += "<Master ID='" + QByteArray::number(master.id) + "' NameU='"
                + escaped(master.name) + "' Name='" + escaped(master.name)
                + "' IconSize='1' AlignName='2' MatchByName='0' IconUpdate='1' "
                  "PatternFlags='0' Hidden='0'>"
                + pageSheetXml(master.shape.width, master.shape.height) + "<Rel r:id='rId"
                + QByteArray::number(i + 1) + "'/></Master>";
            masterRelationships.push_back(
                { visioRelationship + "master", "master" + QByteArray::number(i + 1) + ".xml" });
        }
        entries.emplace_back(QStringLiteral("visio/masters/masters.xml"), masters + "</Masters>");
        entries.emplace_back(QStringLiteral("visio/masters/_rels/masters.xml.rels"),
            relationships(masterRelationships));
        for (size_t i = 0; i < drawing.masters.size(); ++i) {
            // Shape IDs 0 to 3 are not for master shapes.
            int id = 5;
            // Numbering restarts for every master part, so each master's shapes begin at 5.
            entries.emplace_back(QStringLiteral("visio/masters/master%1.xml").arg(i + 1),
                visioRoot("MasterContents") + "<Shapes>" + shapeXml(drawing.masters[i].shape, id)
                    + "</Shapes></MasterContents>");
        }
    }

    QByteArray pages = visioRoot("Pages");
    std::vector<std::pair<QByteArray, QByteArray>> pageRelationships;
    for (size_t i = 0; i < drawing.pages.size(); ++i) {
        const Page &page = drawing.pages[i];
        // Page ID counts from 0, while part names and rIds count from 1. NameU is always
        // page.name, and Name falls back to it when there is no local name.
        pages += "<Page ID='" + QByteArray::number(i) + "' NameU='" + escaped(page.name)
            + "' Name='" + escaped(page.localName.isEmpty() ? page.name : page.localName) + '\'';
        if (page.background)
            pages += " Background='1'";
        // The back page is looked up by name among all pages, so it may come before or after this
        // page; an unknown name throws out of packageEntries.
        if (!page.backPage.isEmpty())
            pages
                += " BackPage='" + QByteArray::number(pageIdByName(drawing, page.backPage)) + '\'';
        pages += '>' + pageSheetXml(page.width, page.height, page.data, page.userCells)
            + "<Rel r:id='rId" + QByteArray::number(i + 1) + "'/></Page>";
        pageRelationships.push_back(
            { visioRelationship + "page", "page" + QByteArray::number(i + 1) + ".xml" });
    }
    entries.emplace_back(QStringLiteral("visio/pages/pages.xml"), pages + "</Pages>");
    entries.emplace_back(
        QStringLiteral("visio/pages/_rels/pages.xml.rels"), relationships(pageRelationships));
    for (size_t i = 0; i < drawing.pages.size(); ++i) {
        const Page &page = drawing.pages[i];
        // Shape ids restart at 1 on every page, apart from master numbering.
        int id = 1;
        QByteArray part = visioRoot("PageContents") + "<Shapes>";
        std::set<int> used;
        for (const Shape &shape : page.shapes) {
            part += shapeXml(shape, id);
            collectMasters(shape, used);
        }
        entries.emplace_back(
            QStringLiteral("visio/pages/page%1.xml").arg(i + 1), part + "</Shapes></PageContents>");
        // A page names each master its shapes use.
        std::vector<std::pair<QByteArray, QByteArray>> masterRelationships;
        // Walking drawing.masters rather than the set orders a page's master relationships by
        // master index, and a used id that no listed master carries gets no relationship.
        for (size_t m = 0; m < drawing.masters.size(); ++m) {
            if (used.count(drawing.masters[m].id)) {
                masterRelationships.push_back({ visioRelationship + "master",
                    "../masters/master" + QByteArray::number(m + 1) + ".xml" });
            }
        }
        // A page whose shapes use no master gets no relationships part.
        if (!masterRelationships.empty()) {
            entries.emplace_back(QStringLiteral("visio/pages/_rels/page%1.xml.rels").arg(i + 1),
                relationships(masterRelationships));
        }
    }

    const DocumentProperties &properties = drawing.properties;
    // The dcterms and xsi namespaces are declared only when drawing.saved is set, the same test
    // that writes the created and modified elements; both carry saved as given. The title is
    // always written, even when empty, and the other core properties only when set.
    entries.emplace_back(QStringLiteral("docProps/core.xml"),
        packageDeclaration
            + "<cp:coreProperties "
              "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
              "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
            + (drawing.saved.isEmpty()
                    ? QByteArray()
                    : QByteArray(" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                                 "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""))
            + "><dc:title>" + escaped(drawing.title) + "</dc:title>"
            + (drawing.saved.isEmpty()
                    ? QByteArray()
                    : "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + drawing.saved
                        + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">"
                        + drawing.saved + "</dcterms:modified>")
            + element("dc:subject", properties.subject) + element("dc:creator", properties.creator)
            + element("cp:keywords", properties.keywords)
            + element("dc:description", properties.description)
            + element("cp:category", properties.category) + "</cp:coreProperties>");
    if (!application.isEmpty())
        entries.emplace_back(QStringLiteral("docProps/app.xml"), application);
    if (!custom.isEmpty())
        entries.emplace_back(QStringLiteral("docProps/custom.xml"), custom);
    return entries;
}

// Builds the archive in a growable memory buffer: source starts empty, and ZIP_TRUNCATE has libzip
// treat it as a new archive.
QByteArray package(const Drawing &drawing)
{
    const Entries entries = packageEntries(drawing);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        zip_source_free(source);
        throw std::runtime_error("cannot create a zip archive in memory");
    }
    // zip_source_keep adds a reference so that source survives zip_close, which frees the archive
    // with its source. The finished bytes are read back from source afterwards.
    zip_source_keep(source);
    for (const auto &[name, content] : entries) {
        // libzip reads the data when the archive is closed; the entries outlive it.
        zip_source_t *data
            = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), data, 0);
        // When zip_file_add fails, the data source does not belong to the archive, so it is freed
        // here together with the archive and the buffer.
        if (index < 0) {
            zip_source_free(data);
            zip_discard(archive);
            zip_source_free(source);
            throw std::runtime_error("cannot add " + name.toStdString() + " to the zip archive");
        }
        // Every entry is deflated, given entryDate at time 0 and marked as MS-DOS, so the archive
        // carries neither the time of the run nor attributes of the host.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        zip_file_set_dostime(archive, zip_uint64_t(index), 0, entryDate, 0);
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_DOS, 0);
    }
    // zip_close does the compression and writes into source. If it fails, the archive is still
    // open and is discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(source);
        throw std::runtime_error("cannot write the zip archive");
    }
    zip_stat_t stat;
    QByteArray out;
    // The size comes from zip_source_stat and the whole archive is copied out in one read. A short
    // read clears out, and the check below turns that into an exception.
    if (zip_source_stat(source, &stat) == 0 && zip_source_open(source) == 0) {
        out.resize(qsizetype(stat.size));
        const zip_int64_t read = zip_source_read(source, out.data(), stat.size);
        zip_source_close(source);
        if (read != zip_int64_t(stat.size))
            out.clear();
    }
    // Releases the reference added by zip_source_keep, on success and on failure alike.
    zip_source_free(source);
    if (out.isEmpty())
        throw std::runtime_error("cannot read back the zip archive");
    return out;
}

} // namespace DrawingGenerator
