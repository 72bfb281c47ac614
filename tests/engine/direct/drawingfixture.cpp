/*
 * Builds small drawing files in memory for tests and inspects zip archives at the byte level. A
 * drawing can be written as a zipped package of XML parts or as a single XML document.
 * packageEntries turns a Drawing into ordered part entries, and relationships numbers each target
 * list; zip then deflates those entries into one archive, while xmlDrawing writes the same masters
 * and pages inline instead. unzip and entry read archives back through libzip. storedEntries,
 * entryRecords and the two break functions walk the central directory by the zip format's fixed
 * header offsets, so tests can compare raw stored records or damage one entry in place.
 */
#include "drawingfixture.h"

#include <QFile>

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace DrawingFixture {

namespace {

// Namespace strings shared by every drawing part written below, so the document, pages, page and
// master parts agree.
const QByteArray visioNamespace = "http://schemas.microsoft.com/office/visio/2012/main";
const QByteArray relationshipNamespace
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The single-quoted declaration heads the drawing's own parts and the XML drawing; the
// double-quoted standalone one heads the package-level parts: content types, relationships and
// application properties.
const QByteArray declaration = "<?xml version='1.0' encoding='utf-8' ?>\r\n";
const QByteArray packageDeclaration
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// Numbers relationships from rId1 in list order, so position decides the ID: the second pair
// always becomes rId2. The page and master lists below depend on this to match each Rel r:id to
// the part at the same index. An empty list gives an empty Relationships element.
QByteArray relationships(const std::vector<std::pair<QByteArray, QByteArray>> &typeAndTarget)
{
    QByteArray xml = packageDeclaration
        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 1;
    for (const auto &[type, target] : typeAndTarget) {
        xml += "<Relationship Id=\"rId" + QByteArray::number(id++) + "\" Type=\"" + type
            + "\" Target=\"" + target + "\"/>";
    }
    return xml + "</Relationships>";
}

// An empty sheet still gives an empty PageSheet element rather than dropping it, so every page has
// one.
QByteArray pageSheet(const Page &page)
{
    return page.sheet.isEmpty() ? QByteArray("<PageSheet/>")
                                : "<PageSheet>" + page.sheet + "</PageSheet>";
}

// Falls back to the display name, so a page named only "Page" gets NameU 'Page' as well.
QByteArray universalName(const Page &page)
{
    return page.universalName.isEmpty() ? page.name : page.universalName;
}

// With no name, the name is built from the ID: ID "2" gives "Master2". Package and XML output both
// use this, so the two formats name masters alike.
QByteArray masterName(const Master &master)
{
    return master.name.isEmpty() ? "Master" + master.id : master.name;
}

// The application properties as Visio writes them: the pages in collection order, then the
// masters, under headings that count them.
QByteArray applicationProperties(const Drawing &drawing)
{
    QByteArray headings = "<vt:variant><vt:lpstr>Pages</vt:lpstr></vt:variant><vt:variant><vt:i4>"
        + QByteArray::number(qsizetype(drawing.pages.size())) + "</vt:i4></vt:variant>";
    // Each heading is a pair of variants, name then count, so the vector size grows by two per
    // heading: 2 with pages only, 4 once masters are listed.
    int headingCount = 2;
    if (!drawing.masters.empty()) {
        headings += "<vt:variant><vt:lpstr>Masters</vt:lpstr></vt:variant><vt:variant><vt:i4>"
            + QByteArray::number(qsizetype(drawing.masters.size())) + "</vt:i4></vt:variant>";
        headingCount += 2;
    }
    QByteArray titles;
    // Foreground pages come first and background pages after, each group in collection order:
    // pages A, background B, C give titles A, C, B. Masters follow, so the titles total pages plus
    // masters, matching the size written below.
    for (const bool background : { false, true }) {
        for (const Page &page : drawing.pages) {
            if (page.background == background)
                titles += "<vt:lpstr>" + page.name + "</vt:lpstr>";
        }
    }
    for (const Master &master : drawing.masters)
        titles += "<vt:lpstr>" + masterName(master) + "</vt:lpstr>";
    return packageDeclaration
        + "<Properties "
          "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
          "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
          "<Application>Microsoft Visio</Application><HeadingPairs><vt:vector size=\""
        + QByteArray::number(headingCount) + "\" baseType=\"variant\">" + headings
        + "</vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\""
        + QByteArray::number(qsizetype(drawing.pages.size() + drawing.masters.size()))
        + "\" baseType=\"lpstr\">" + titles
        + "</vt:vector></TitlesOfParts><AppVersion>16.0000</AppVersion></Properties>";
}

quint16 read16(const QByteArray &bytes, qsizetype at)
{
    // Reads little-endian, as zip fields are: bytes 0x34, 0x12 read as 0x1234. Casting through
    // quint8 keeps a negative char from sign-extending into the high bits.
    return quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1])) << 8;
}

quint32 read32(const QByteArray &bytes, qsizetype at)
{
    // Joins two 16-bit halves, low half first, into the 32-bit little-endian value.
    return quint32(read16(bytes, at)) | quint32(read16(bytes, at + 2)) << 16;
}

} // namespace

QByteArray zip(const Entries &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into an empty in-memory buffer source rather than a file.
    zip_source_t *source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create a zip archive");
    // Keeping the source past zip_close is what lets the finished archive's bytes be read back
    // below once the archive itself is gone.
    zip_source_keep(source);
    for (const auto &[name, content] : entries) {
        // libzip reads the data when the archive is closed; the caller's entries outlive it.
        zip_source_t *data
            = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        const zip_int64_t index
            = zip_file_add(archive, name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("cannot add a zip entry");
        // Compression is set through the index zip_file_add returned, which is why a negative
        // index throws first.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write a zip archive");
    // After closing, the source holds the finished archive; its stat size sizes the output, which
    // is then read in one call.
    zip_stat_t stat;
    zip_source_open(source);
    zip_source_stat(source, &stat);
    QByteArray out(qsizetype(stat.size), Qt::Uninitialized);
    zip_source_read(source, out.data(), stat.size);
    zip_source_close(source);
    zip_source_free(source);
    return out;
}

Entries unzip(const QByteArray &archive)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source
        = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t *opened = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!opened) {
        zip_source_free(source);
        throw std::runtime_error("cannot read a zip archive");
    }
    Entries result;
    // Entries come back in archive index order, with stat.size as the inflated length. An entry
    // that cannot be opened, or a short read, throws instead of returning partial content.
    for (zip_int64_t index = 0; index < zip_get_num_entries(opened, 0); ++index) {
        zip_stat_t stat;
        zip_stat_index(opened, zip_uint64_t(index), 0, &stat);
        QByteArray content(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(opened, zip_uint64_t(index), 0);
        if (!file || zip_fread(file, content.data(), stat.size) != zip_int64_t(stat.size))
            throw std::runtime_error("cannot read a zip entry");
        zip_fclose(file);
        result.emplace_back(QString::fromUtf8(stat.name), content);
    }
    // The archive was opened read-only, so it is discarded rather than closed, and nothing is
    // written back.
    zip_discard(opened);
    return result;
}

QByteArray entry(const QByteArray &archive, const QString &name)
{
    // Inflates the whole archive on every call and returns the first entry with that name; a
    // missing name gives a null array.
    for (const auto &[entryName, content] : unzip(archive)) {
        if (entryName == name)
            return content;
    }
    return {};
}

// Shapes go inside Shapes verbatim, so callers pass ready Shape elements; an empty argument gives
// an empty Shapes element.
QByteArray pagePart(const QByteArray &shapes)
{
    return declaration + "<PageContents xmlns='" + visioNamespace + "' xmlns:r='"
        + relationshipNamespace + "' xml:space='preserve'><Shapes>" + shapes
        + "</Shapes></PageContents>";
}

Entries packageEntries(const Drawing &drawing)
{
    Entries entries;
    // Content types hold defaults for rels and xml parts, then one override per main part. Pages
    // get overrides page1.xml to pageN.xml, numbered from one to match the part names written
    // further down.
    QByteArray types = packageDeclaration
        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/visio/document.xml\" "
          "ContentType=\"application/vnd.ms-visio.drawing.main+xml\"/>"
          "<Override PartName=\"/visio/pages/pages.xml\" "
          "ContentType=\"application/vnd.ms-visio.pages+xml\"/>";
    for (size_t i = 0; i < drawing.pages.size(); ++i) {
        types += "<Override PartName=\"/visio/pages/page" + QByteArray::number(i + 1)
            + ".xml\" ContentType=\"application/vnd.ms-visio.page+xml\"/>";
    }
    std::vector<std::pair<QByteArray, QByteArray>> packageRelationships = {
        { "http://schemas.microsoft.com/visio/2010/relationships/document", "visio/document.xml" }
    };
    // The application properties part is added to content types, package relationships and entries
    // together, under the same flag, so the three never disagree.
    if (drawing.applicationProperties) {
        types += "<Override PartName=\"/docProps/app.xml\" "
                 "ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
        packageRelationships.push_back({ "http://schemas.openxmlformats.org/officeDocument/2006/"
                                         "relationships/extended-properties",
            "docProps/app.xml" });
    }
    types += "</Types>";
    entries.emplace_back(QStringLiteral("[Content_Types].xml"), types);
    entries.emplace_back(QStringLiteral("_rels/.rels"), relationships(packageRelationships));
    if (drawing.applicationProperties)
        entries.emplace_back(QStringLiteral("docProps/app.xml"), applicationProperties(drawing));
    // The document part is empty apart from its namespaces. Its relationships point at the pages
    // part and, only when masters exist, at the masters part.
    entries.emplace_back(QStringLiteral("visio/document.xml"),
        declaration + "<VisioDocument xmlns='" + visioNamespace + "' xmlns:r='"
            + relationshipNamespace + "' xml:space='preserve'/>");
    std::vector<std::pair<QByteArray, QByteArray>> documentRelationships
        = { { "http://schemas.microsoft.com/visio/2010/relationships/pages", "pages/pages.xml" } };
    if (!drawing.masters.empty()) {
        documentRelationships.push_back(
            { "http://schemas.microsoft.com/visio/2010/relationships/masters",
                "masters/masters.xml" });
    }
    entries.emplace_back(
        QStringLiteral("visio/_rels/document.xml.rels"), relationships(documentRelationships));

    QByteArray pages = declaration + "<Pages xmlns='" + visioNamespace + "' xmlns:r='"
        + relationshipNamespace + "' xml:space='preserve'>";
    std::vector<std::pair<QByteArray, QByteArray>> pageRelationships;
    // Page IDs start at zero, while relationship IDs and part names start at one: the first page
    // gets ID '0', rId1 and page1.xml. The Rel here and the relationship pushed below stay in step
    // because both come from index i.
    for (size_t i = 0; i < drawing.pages.size(); ++i) {
        const Page &page = drawing.pages[i];
        pages += "<Page ID='" + QByteArray::number(i) + "' NameU='" + universalName(page)
            + "' Name='" + page.name + '\''
            + (page.background ? QByteArray(" Background='1'") : QByteArray()) + '>'
            + pageSheet(page) + "<Rel r:id='rId" + QByteArray::number(i + 1) + "'/></Page>";
        pageRelationships.push_back({ "http://schemas.microsoft.com/visio/2010/relationships/page",
            "page" + QByteArray::number(i + 1) + ".xml" });
    }
    pages += "</Pages>";
    entries.emplace_back(QStringLiteral("visio/pages/pages.xml"), pages);
    entries.emplace_back(
        QStringLiteral("visio/pages/_rels/pages.xml.rels"), relationships(pageRelationships));
    // Page parts follow the pages index and its relationships, in page order.
    for (size_t i = 0; i < drawing.pages.size(); ++i) {
        entries.emplace_back(
            QStringLiteral("visio/pages/page%1.xml").arg(i + 1), pagePart(drawing.pages[i].shapes));
    }
    // With no masters, no masters parts are written at all, matching the document relationships
    // above. Each master keeps its own ID, takes its rId by position, and gets a master part
    // numbered from 1.
    if (!drawing.masters.empty()) {
        QByteArray masters = declaration + "<Masters xmlns='" + visioNamespace + "' xmlns:r='"
            + relationshipNamespace + "' xml:space='preserve'>";
        std::vector<std::pair<QByteArray, QByteArray>> masterRelationships;
        for (size_t i = 0; i < drawing.masters.size(); ++i) {
            masters += "<Master ID='" + drawing.masters[i].id + "' NameU='"
                + masterName(drawing.masters[i]) + "'><PageSheet/><Rel r:id='rId"
                + QByteArray::number(i + 1) + "'/></Master>";
            masterRelationships.push_back(
                { "http://schemas.microsoft.com/visio/2010/relationships/master",
                    "master" + QByteArray::number(i + 1) + ".xml" });
        }
        masters += "</Masters>";
        entries.emplace_back(QStringLiteral("visio/masters/masters.xml"), masters);
        entries.emplace_back(QStringLiteral("visio/masters/_rels/masters.xml.rels"),
            relationships(masterRelationships));
        for (size_t i = 0; i < drawing.masters.size(); ++i) {
            entries.emplace_back(QStringLiteral("visio/masters/master%1.xml").arg(i + 1),
                declaration + "<MasterContents xmlns='" + visioNamespace + "' xmlns:r='"
                    + relationshipNamespace + "' xml:space='preserve'><Shapes>"
                    + drawing.masters[i].shapes + "</Shapes></MasterContents>");
        }
    }
    return entries;
}

QByteArray package(const Drawing &drawing)
{
    return zip(packageEntries(drawing));
}

QByteArray xmlDrawing(const Drawing &drawing)
{
    // The single-document format puts masters before pages and holds each page's shapes inline
    // rather than in separate parts.
    QByteArray xml = declaration
        + "<VisioDocument xmlns='http://schemas.microsoft.com/visio/2003/core' "
          "xmlns:vx='http://schemas.microsoft.com/visio/2006/extension' xml:space='preserve'>";
    if (!drawing.masters.empty()) {
        xml += "<Masters>";
        for (const Master &master : drawing.masters) {
            xml += "<Master ID='" + master.id + "' NameU='" + masterName(master) + "'><Shapes>"
                + master.shapes + "</Shapes></Master>";
        }
        xml += "</Masters>";
    }
    xml += "<Pages>";
    for (size_t i = 0; i < drawing.pages.size(); ++i) {
        const Page &page = drawing.pages[i];
        // NameU always carries universalName's result. Name is written only when a distinct
        // universal name exists, so a page with just a name gets NameU alone.
        xml += "<Page ID='" + QByteArray::number(i) + "' NameU='" + universalName(page) + '\''
            + (page.universalName.isEmpty() ? QByteArray() : " Name='" + page.name + '\'')
            + (page.background ? QByteArray(" Background='1'") : QByteArray()) + '>'
            + pageSheet(page) + "<Shapes>" + page.shapes + "</Shapes></Page>";
    }
    return xml + "</Pages></VisioDocument>";
}

// A file that cannot be opened yields an empty array rather than an error.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed open and a short write both throw, so a test never goes on with a partly written
    // fixture.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a fixture file");
}

std::vector<std::pair<QByteArray, QByteArray>> storedEntries(const QByteArray &archive)
{
    std::vector<std::pair<QByteArray, QByteArray>> result;
    // The end of central directory record is found by its signature, searching from the end;
    // without one the result is empty. In that record, offset 10 holds the entry count and offset
    // 16 the central directory's start.
    qsizetype end = archive.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    if (end < 0)
        return result;
    const quint16 count = read16(archive, end + 10);
    qsizetype at = read32(archive, end + 16);
    // Each central directory header gives the compressed size at 20, the name, extra and comment
    // lengths at 28, 30 and 32, and the local header offset at 42. The name follows the header's
    // 46 fixed bytes.
    for (int i = 0; i < count; ++i) {
        const quint32 compressed = read32(archive, at + 20);
        const quint16 nameLength = read16(archive, at + 28);
        const quint16 extraLength = read16(archive, at + 30);
        const quint16 commentLength = read16(archive, at + 32);
        const QByteArray name = archive.mid(at + 46, nameLength);
        const qsizetype local = read32(archive, at + 42);
        // The local name and extra lengths are read from the local header itself, since they need
        // not match the central directory's.
        const quint16 localName = read16(archive, local + 26);
        const quint16 localExtra = read16(archive, local + 28);
        // The slice is the local header plus the stored data: 30 fixed bytes, then local name and
        // extra, then the compressed bytes. A 5-byte name, no extra and 100 compressed bytes give
        // 135 bytes.
        result.emplace_back(name, archive.mid(local, 30 + localName + localExtra + compressed));
        // Skips this header's fixed part and its three variable fields to reach the next header.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return result;
}

EntryRecords entryRecords(const QByteArray &archive, const QByteArray &name)
{
    const qsizetype end = archive.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    if (end < 0)
        return {};
    qsizetype at = read32(archive, end + 16);
    // Walks the directory like storedEntries but stops at the first name match. data is where the
    // stored bytes begin, just past the local header's name and extra field.
    for (int i = 0; i < read16(archive, end + 10); ++i) {
        const quint16 nameLength = read16(archive, at + 28);
        if (archive.mid(at + 46, nameLength) == name) {
            const qsizetype local = read32(archive, at + 42);
            return { local, local + 30 + read16(archive, local + 26) + read16(archive, local + 28),
                at };
        }
        at += 46 + nameLength + read16(archive, at + 30) + read16(archive, at + 32);
    }
    return {};
}

void breakChecksum(QByteArray &archive, const QByteArray &name)
{
    const EntryRecords records = entryRecords(archive, name);
    if (records.local < 0)
        throw std::runtime_error("no such entry");
    // Flips the lowest bit of the CRC-32's first byte in both the local header (offset 14) and the
    // central header (offset 16). The headers still agree with each other, so only checking the
    // inflated data against them reveals the change.
    archive[records.local + 14] = char(archive[records.local + 14] ^ 0x01);
    archive[records.central + 16] = char(archive[records.central + 16] ^ 0x01);
}

void breakDeflateData(QByteArray &archive, const QByteArray &name)
{
    const EntryRecords records = entryRecords(archive, name);
    if (records.local < 0)
        throw std::runtime_error("no such entry");
    // A last block of the reserved type, which no inflater takes.
    archive[records.data] = char(0xFF);
}

} // namespace DrawingFixture
