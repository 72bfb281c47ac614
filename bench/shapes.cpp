// Writes a drawing of one page with N shapes, each with a short text of its own ("Shape 17",
// without a line break, so that nothing tells a text edit the line breaks the page uses), and a
// few rows of geometry, as drawn shapes have: the drawing of the benchmark for the cost of one
// shape's edit as the page grows. The format follows the extension of the file: .vsdx or .vdx.
//
// usage: brimwell-bench-shapes N FILE
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The main namespace is used by the page, pages and document parts; the relationship namespace is
// bound to the r prefix that the Rel element of the pages part uses.
constexpr char mainNamespace[] = "http://schemas.microsoft.com/office/visio/2012/main";
constexpr char relationshipNamespace[]
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// packageRelationships is the namespace of every .rels part; visioRelationships is a prefix, and
// document, pages or page is appended to it to form each relationship type.
constexpr char packageRelationships[]
    = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr char visioRelationships[] = "http://schemas.microsoft.com/visio/2010/relationships/";

// The shape's pin X is its own ID, so shape 17 sits at X 17 and the shapes lie along one row. Its
// geometry moves to (0,0) and draws lines to (1,0), (1,0.5) and back to (0,0). Each shape ends in
// CRLF, so the page has one line per shape.
std::string packageShape(int id)
{
    const std::string n = std::to_string(id);
    return "<Shape ID='" + n + "' Type='Shape' LineStyle='3' FillStyle='3' TextStyle='3'>"
        + "<Cell N='PinX' V='" + n + "'/><Cell N='PinY' V='1'/><Cell N='Width' V='1'/>"
        + "<Cell N='Height' V='0.5'/><Section N='Geometry' IX='0'>"
        + "<Row T='MoveTo' IX='1'><Cell N='X' V='0'/><Cell N='Y' V='0'/></Row>"
        + "<Row T='LineTo' IX='2'><Cell N='X' V='1'/><Cell N='Y' V='0'/></Row>"
        + "<Row T='LineTo' IX='3'><Cell N='X' V='1'/><Cell N='Y' V='0.5'/></Row>"
        + "<Row T='LineTo' IX='4'><Cell N='X' V='0'/><Cell N='Y' V='0'/></Row>"
        + "</Section><Text>Shape " + n + "</Text></Shape>\r\n";
}

// This is the same shape as packageShape in the older XML format: the cells are child elements of
// XForm, and the geometry is a Geom section of MoveTo and LineTo elements instead of Row elements.
std::string xmlShape(int id)
{
    const std::string n = std::to_string(id);
    return "<Shape ID='" + n + "' Type='Shape' LineStyle='3' FillStyle='3' TextStyle='3'>"
        + "<XForm><PinX>" + n + "</PinX><PinY>1</PinY><Width>1</Width><Height>0.5</Height>"
        + "</XForm><Geom IX='0'><MoveTo IX='1'><X>0</X><Y>0</Y></MoveTo>"
        + "<LineTo IX='2'><X>1</X><Y>0</Y></LineTo><LineTo IX='3'><X>1</X><Y>0.5</Y></LineTo>"
        + "<LineTo IX='4'><X>0</X><Y>0</Y></LineTo></Geom><Text>Shape " + n + "</Text></Shape>\r\n";
}

// The content is copied into a malloc buffer because zip_source_buffer with freep 1 takes that
// buffer and frees it with the source, and the data is read only at zip_close, after content is
// gone.
bool add(zip_t *archive, const char *name, const std::string &content)
{
    char *copy = static_cast<char *>(std::malloc(content.size()));
    std::memcpy(copy, content.data(), content.size());
    zip_source_t *source = zip_source_buffer(archive, copy, content.size(), 1);
    if (!source) {
        std::free(copy);
        return false;
    }
    // zip_file_add does not take the source when it fails, so it is freed here, and the copy is
    // freed with it.
    if (zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

// Each .rels part holds a single relationship, always rId1; the pages part refers to its page with
// r:id='rId1'.
std::string relationships(const std::string &type, const std::string &target)
{
    return std::string("<?xml version='1.0' encoding='utf-8' standalone='yes'?>\r\n")
        + "<Relationships xmlns='" + packageRelationships + "'><Relationship Id='rId1' Type='"
        + type + "' Target='" + target + "'/></Relationships>";
}

bool writePackage(int count, const char *path)
{
    int error = 0;
    zip_t *archive = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    const std::string declaration = "<?xml version='1.0' encoding='utf-8' standalone='yes'?>\r\n";
    std::string page = declaration + "<PageContents xmlns='" + mainNamespace + "' xmlns:r='"
        + relationshipNamespace + "' xml:space='preserve'><Shapes>";
    for (int id = 1; id <= count; ++id)
        page += packageShape(id);
    page += "</Shapes></PageContents>";
    // The parts form a chain: _rels/.rels points to document.xml, its rels part points to
    // pages.xml, and pages.xml.rels points to page1.xml. The && chain stops at the first add that
    // fails.
    const bool ok
        = add(archive, "[Content_Types].xml",
              declaration
                  + "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
                    "<Default Extension='rels' ContentType='application/"
                    "vnd.openxmlformats-package.relationships+xml'/>"
                    "<Default Extension='xml' ContentType='application/xml'/>"
                    "<Override PartName='/visio/document.xml' "
                    "ContentType='application/vnd.ms-visio.drawing.main+xml'/>"
                    "<Override PartName='/visio/pages/pages.xml' "
                    "ContentType='application/vnd.ms-visio.pages+xml'/>"
                    "<Override PartName='/visio/pages/page1.xml' "
                    "ContentType='application/vnd.ms-visio.page+xml'/></Types>")
        && add(archive, "_rels/.rels",
            relationships(std::string(visioRelationships) + "document", "visio/document.xml"))
        && add(archive, "visio/document.xml",
            declaration + "<VisioDocument xmlns='" + mainNamespace + "' xmlns:r='"
                + relationshipNamespace + "'/>")
        && add(archive, "visio/_rels/document.xml.rels",
            relationships(std::string(visioRelationships) + "pages", "pages/pages.xml"))
        && add(archive, "visio/pages/pages.xml",
            declaration + "<Pages xmlns='" + mainNamespace + "' xmlns:r='" + relationshipNamespace
                + "'><Page ID='0' NameU='Page-1' Name='Page-1'><PageSheet/>"
                  "<Rel r:id='rId1'/></Page></Pages>")
        && add(archive, "visio/pages/_rels/pages.xml.rels",
            relationships(std::string(visioRelationships) + "page", "page1.xml"))
        && add(archive, "visio/pages/page1.xml", page);
    // Nothing is written before zip_close. When an add failed or the close failed, zip_discard
    // releases the archive and drops its entries.
    if (!ok || zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

bool writeXmlDrawing(int count, const char *path)
{
    std::string drawing = "<?xml version='1.0' encoding='utf-8'?>\r\n<VisioDocument "
                          "xmlns='http://schemas.microsoft.com/visio/2003/core' "
                          "xml:space='preserve'><Pages><Page ID='0' NameU='Page-1'><Shapes>";
    for (int id = 1; id <= count; ++id)
        drawing += xmlShape(id);
    drawing += "</Shapes></Page></Pages></VisioDocument>\r\n";
    FILE *file = std::fopen(path, "wb");
    if (!file)
        return false;
    // The result of fclose counts too, since buffered bytes can still fail to reach the file when
    // it flushes.
    const bool ok = std::fwrite(drawing.data(), 1, drawing.size(), file) == drawing.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char *argv[])
{
    // atoi gives 0 for text that is not a number, so abc or 0 gets the usage message and status 2,
    // while 12x is read as 12.
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: brimwell-bench-shapes N FILE\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const std::string path = argv[2];
    // Only a name longer than four characters that ends in lowercase .vdx writes the XML drawing;
    // a.VDX, or any other name, writes a package.
    const bool xml = path.size() > 4 && path.compare(path.size() - 4, 4, ".vdx") == 0;
    if (!(xml ? writeXmlDrawing(count, argv[2]) : writePackage(count, argv[2]))) {
        std::fprintf(stderr, "brimwell-bench-shapes: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
