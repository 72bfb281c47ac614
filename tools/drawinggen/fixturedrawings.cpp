#include "tools/drawinggen/fixturedrawings.h"

namespace DrawingGenerator {

namespace {

// Every drawing mentions a pump, in capitals or not, at every place that holds text, so one
// search reaches them all.

const CharacterFormat plain { "Arial", 12, "#000000", 0 };

// A rectangle with a text in one format, placed by its centre.
Shape box(const QString &name, double x, double y, double width, double height, const QString &text,
    const CharacterFormat &format = plain)
{
    Shape shape;
    shape.name = name;
    shape.pinX = x;
    shape.pinY = y;
    shape.width = width;
    shape.height = height;
    shape.formats = { format };
    shape.text = std::vector<TextPiece> { { 0, text } };
    return shape;
}

Shape group(const QString &name, double x, double y, double width, double height,
    const QString &text, std::vector<Shape> members)
{
    Shape shape = box(name, x, y, width, height, text);
    shape.members = std::move(members);
    return shape;
}

Shape instance(int master, const QString &name, double x, double y)
{
    Shape shape;
    shape.name = name;
    shape.master = master;
    shape.pinX = x;
    shape.pinY = y;
    return shape;
}

// Two drawing pages and the background page behind both.
NamedDrawing backgroundPage()
{
    Drawing drawing;
    drawing.title = QStringLiteral("Pages with a background page");
    drawing.pages = {
        { QStringLiteral("Plan"), false, QStringLiteral("Frame"), 11, 8.5,
            { box(QStringLiteral("Pump"), 2.5, 6, 2, 0.75, QStringLiteral("Pump P-101")),
                box(QStringLiteral("Tank"), 6, 6, 3, 0.75,
                    QStringLiteral("Tank T-1, fed by the pump")) } },
        { QStringLiteral("Details"), false, QStringLiteral("Frame"), 11, 8.5,
            { box(QStringLiteral("Note"), 5.5, 4.25, 4.5, 1,
                QStringLiteral("Service the pump every 90 days")) } },
        { QStringLiteral("Frame"), true, {}, 11, 8.5,
            { box(QStringLiteral("Title block"), 8.5, 0.75, 4, 0.75,
                QStringLiteral("Pump station \u2013 Süd")) } },
    };
    return { QStringLiteral("background-page"), drawing };
}

// Groups three deep, each with a text of its own and a member with text.
NamedDrawing nestedGroups()
{
    const Shape inner
        = group(QStringLiteral("Inner"), 1.75, 1, 3, 1.5, QStringLiteral("Inner group"),
            { box(QStringLiteral("Pump C"), 1.5, 0.5, 2, 0.5, QStringLiteral("Pump C")) });
    const Shape middle
        = group(QStringLiteral("Middle"), 4, 1.75, 3.5, 3, QStringLiteral("Middle group"),
            { box(QStringLiteral("Pump B"), 1.75, 2.5, 2, 0.5, QStringLiteral("Pump B")), inner });
    const Shape outer
        = group(QStringLiteral("Outer"), 5.5, 4.25, 6, 4, QStringLiteral("Outer group of pumps"),
            { box(QStringLiteral("Pump A"), 1.5, 3, 2, 0.5, QStringLiteral("Pump A")), middle });
    Drawing drawing;
    drawing.title = QStringLiteral("Groups nested three deep");
    drawing.pages = { { QStringLiteral("Groups"), false, {}, 11, 8.5, { outer } } };
    return { QStringLiteral("nested-groups"), drawing };
}

// A text in three fonts, sizes and colours; a text around a field that shows a cell.
NamedDrawing formattedRunsAndField()
{
    Shape runs;
    runs.name = QStringLiteral("Runs");
    runs.pinX = 5.5;
    runs.pinY = 6;
    runs.width = 6;
    runs.height = 1;
    // Visio gives each run a row of its own, even where two runs look the same.
    runs.formats = { { "Arial", 14, "#C00000", Bold }, plain,
        { "Times New Roman", 12, "#1F4E79", Italic }, plain };
    runs.text = std::vector<TextPiece> { { 0, QStringLiteral("Main pump") },
        { 1, QStringLiteral(" runs at ") }, { 2, QStringLiteral("high pressure") },
        { 3, QStringLiteral(", check the pump daily") } };

    Shape part = box(QStringLiteral("Part label"), 5.5, 3, 4, 0.75, QString());
    part.userCells = { { "PartNo", QStringLiteral("P-101") } };
    part.fields = { { "User.PartNo", QStringLiteral("P-101") } };
    part.text = std::vector<TextPiece> { { 0, QStringLiteral("Part ") },
        { 0, QStringLiteral("P-101"), 0 }, { 0, QStringLiteral(" of the spare pump") } };

    Drawing drawing;
    drawing.title = QStringLiteral("Formatted runs and a field");
    drawing.pages = { { QStringLiteral("Text"), false, {}, 11, 8.5, { runs, part } } };
    return { QStringLiteral("formatted-runs-and-field"), drawing };
}

// Instances of a master whose text holds a field; two show the master's text, one its own.
NamedDrawing inheritedMasterText()
{
    Master master;
    master.id = 2;
    master.name = QStringLiteral("Pump tag");
    master.shape = box(
        QStringLiteral("Pump tag"), 1, 0.375, 2, 0.75, QString(), { "Arial", 12, "#1F4E79", Bold });
    master.shape.userCells = { { "PartNo", QStringLiteral("P-101") } };
    master.shape.fields = { { "User.PartNo", QStringLiteral("P-101") } };
    master.shape.text = std::vector<TextPiece> { { 0, QStringLiteral("Pump tag ") },
        { 0, QStringLiteral("P-101"), 0 } };

    Shape own = instance(master.id, QStringLiteral("Pump tag.3"), 8.5, 6);
    own.text = std::vector<TextPiece> { { 0, QStringLiteral("Spare pump tag") } };
    Drawing drawing;
    drawing.title = QStringLiteral("Text inherited from a master");
    drawing.masters = { master };
    drawing.pages = { { QStringLiteral("Tags"), false, {}, 11, 8.5,
        { instance(master.id, QStringLiteral("Pump tag"), 2.5, 6),
            instance(master.id, QStringLiteral("Pump tag.2"), 5.5, 6), own } } };
    return { QStringLiteral("inherited-master-text"), drawing };
}

// A shape whose text is locked by a cell of its own, and one with no lock cell.
NamedDrawing lockedTextCell()
{
    Shape locked
        = box(QStringLiteral("Locked label"), 3, 5, 3, 0.75, QStringLiteral("Locked pump label"));
    locked.lockTextEdit = true;
    Drawing drawing;
    drawing.title = QStringLiteral("A locked text");
    drawing.pages = { { QStringLiteral("Labels"), false, {}, 11, 8.5,
        { locked,
            box(QStringLiteral("Open label"), 7.5, 5, 3, 0.75,
                QStringLiteral("Open pump label")) } } };
    return { QStringLiteral("locked-text-cell"), drawing };
}

// Text outside shape text: shape data (a constant, string formulas, a quote inside one, a
// number), user-defined cells (a string formula, a number), page names whose local name differs
// from the universal one, review comments, and an instance that inherits its master's data and
// user cells.
NamedDrawing textBeyondShapes()
{
    Master master;
    master.id = 2;
    master.name = QStringLiteral("Valve");
    master.shape = box(QStringLiteral("Valve"), 0.5, 0.25, 1, 0.5, QStringLiteral("Valve"));
    master.shape.data = { { "Maker", QStringLiteral("Maker"), QStringLiteral("Pump works Nord"),
        "=\"Pump works Nord\"" } };
    master.shape.userCells = { { "Site", QStringLiteral("Pumpwerk Nord"), "\"Pumpwerk Nord\"" } };

    Shape pump = box(QStringLiteral("Pump"), 3, 6, 2, 0.75, QStringLiteral("Pump P-101"));
    pump.data = {
        { "Tag", QStringLiteral("Tag"), QStringLiteral("P-101") },
        { "Maker", QStringLiteral("Maker"), QStringLiteral("Pump works Nord"),
            "=\"Pump works Nord\"" },
        { "Note", QStringLiteral("Note"), QStringLiteral("Says \"pump\" twice: pump"),
            "=\"Says \"\"pump\"\" twice: pump\"" },
        { "Power", QStringLiteral("Power (kW)"), QStringLiteral("101"), {}, 2 },
    };
    pump.userCells = { { "Site", QStringLiteral("Pumpwerk Nord"), "\"Pumpwerk Nord\"" },
        { "Count", QStringLiteral("101"), {}, {} } };

    Shape valve = instance(master.id, QStringLiteral("Valve"), 6.5, 6);
    Drawing drawing;
    drawing.title = QStringLiteral("Text beyond shape text");
    drawing.masters = { master };
    Page overview { QStringLiteral("Overview"), false, {}, 11, 8.5, { pump, valve },
        QStringLiteral("Übersicht Pumpwerk Nord"),
        { { QStringLiteral("Ana Reviewer"), QStringLiteral("Is the pump P-101 still here?"), 1 },
            { QStringLiteral("Ana Reviewer"), QStringLiteral("Nothing to change"), 0 } } };
    Page station { QStringLiteral("Station"), false, {}, 11, 8.5,
        { box(QStringLiteral("Label"), 5.5, 4.25, 3, 0.75, QStringLiteral("Station")) },
        QStringLiteral("泵站 Nord") };
    drawing.pages = { overview, station };
    return { QStringLiteral("text-beyond-shapes"), drawing };
}

// "Eastmere" at every place beyond the ones above: shape names, hyperlinks (an address, a
// description, a link to a page, a link into the document that names no page, and links an
// instance inherits from its master), page and document sheet rows, document properties and
// header and footer texts among escape codes.
NamedDrawing everyPlace()
{
    Master master;
    master.id = 3;
    master.name = QStringLiteral("Gauge");
    master.shape = box(QStringLiteral("Gauge"), 0.5, 0.25, 1, 0.5, QStringLiteral("Gauge"));
    master.shape.links = { { "Row_1", QStringLiteral("Eastmere gauge sheet"),
        QStringLiteral("https://eastmere.example/gauge"), {} } };

    Shape pump
        = box(QStringLiteral("Eastmere pump"), 3, 6, 2, 0.75, QStringLiteral("Pump of Eastmere"));
    pump.links = {
        { "Row_1", QStringLiteral("Eastmere plans"),
            QStringLiteral("\\\\eastmere-srv\\plans\\pump.pdf"), {} },
        { "Row_2", QStringLiteral("Notes on Eastmere"), {}, QStringLiteral("Eastmere notes") },
        { "Row_3", {}, {}, QStringLiteral("Eastmere office") },
    };

    Drawing drawing;
    drawing.title = QStringLiteral("Eastmere plant");
    drawing.masters = { master };
    Page plant { QStringLiteral("Plant"), false, {}, 11, 8.5,
        { pump, instance(master.id, QStringLiteral("Gauge"), 6.5, 6) } };
    plant.data = { { "Site", QStringLiteral("Site"), QStringLiteral("Eastmere works") } };
    plant.userCells = { { "Owner", QStringLiteral("Eastmere water") } };
    Page notes { QStringLiteral("Notes"), false, {}, 11, 8.5,
        { box(QStringLiteral("Note"), 5.5, 4.25, 3, 0.75, QStringLiteral("Notes")) },
        QStringLiteral("Eastmere notes") };
    drawing.pages = { plant, notes };
    drawing.properties = { QStringLiteral("Eastmere water supply"),
        QStringLiteral("Eastmere office"), QStringLiteral("Eastmere; pumps"),
        QStringLiteral("Plans of the Eastmere works"), QStringLiteral("Eastmere plans"),
        QStringLiteral("Eastmere works manager"), QStringLiteral("Eastmere Water Ltd"),
        { { QStringLiteral("Client"), QStringLiteral("Eastmere") } } };
    drawing.headerFooter = { QStringLiteral("Eastmere && Sons &p of &P"), QStringLiteral("&f&e"),
        QStringLiteral("&d &t &D"), QStringLiteral("&&pEastmere"), QStringLiteral("&n - Eastmere"),
        QStringLiteral("Eastmere&&") };
    drawing.documentData
        = { { "Client", QStringLiteral("Client"), QStringLiteral("Eastmere Water") } };
    drawing.documentUserCells = { { "Brand", QStringLiteral("Eastmere") } };
    return { QStringLiteral("every-place"), drawing };
}

// A word at the end of a red bold run that a plain run follows, and a word that spans two
// runs; the drawing says when it was saved.
NamedDrawing wordAtRunEnd()
{
    Shape cover;
    cover.name = QStringLiteral("Cover");
    cover.pinX = 5.5;
    cover.pinY = 6;
    cover.width = 6;
    cover.height = 1;
    cover.formats = { { "Arial", 14, "#C00000", Bold }, plain };
    cover.text = std::vector<TextPiece> { { 0, QStringLiteral("Pump Manual Cover Page") },
        { 1, QStringLiteral(" for the site") } };

    Shape split;
    split.name = QStringLiteral("Split word");
    split.pinX = 5.5;
    split.pinY = 3;
    split.width = 6;
    split.height = 1;
    split.formats = { { "Times New Roman", 12, "#1F4E79", Italic }, plain };
    split.text = std::vector<TextPiece> { { 0, QStringLiteral("Spare Pa") },
        { 1, QStringLiteral("ge list") } };

    Drawing drawing;
    drawing.title = QStringLiteral("A word at the end of a run");
    drawing.saved = "2016-04-18T22:58:54Z";
    drawing.pages = { { QStringLiteral("Cover"), false, {}, 11, 8.5, { cover, split } } };
    return { QStringLiteral("word-at-run-end"), drawing };
}

// Fields in a shape's text that show its data and user cells, one through a formula of more
// than the cell, and a user cell computed from the data.
NamedDrawing dataFieldInText()
{
    Shape server = box(QStringLiteral("Server"), 5.5, 5, 5, 1, QString());
    server.data = { { "DiskSize", QStringLiteral("Disk size"), QStringLiteral("144GB FC 15k") } };
    server.userCells = { { "Site", QStringLiteral("Pumpwerk Nord"), "\"Pumpwerk Nord\"" },
        { "Spare", QStringLiteral("144GB FC 15k spare"), "Prop.DiskSize&\" spare\"" } };
    server.fields = { { "Prop.DiskSize", QStringLiteral("144GB FC 15k") },
        { "User.Site", QStringLiteral("Pumpwerk Nord") },
        { "Prop.DiskSize&\" disks\"", QStringLiteral("144GB FC 15k disks") } };
    server.text = std::vector<TextPiece> { { 0, QStringLiteral("Disk: ") },
        { 0, QStringLiteral("144GB FC 15k"), 0 }, { 0, QStringLiteral(" at ") },
        { 0, QStringLiteral("Pumpwerk Nord"), 1 }, { 0, QStringLiteral(" (") },
        { 0, QStringLiteral("144GB FC 15k disks"), 2 }, { 0, QStringLiteral(")") } };

    Drawing drawing;
    drawing.title = QStringLiteral("Data fields in a text");
    drawing.pages = { { QStringLiteral("Servers"), false, {}, 11, 8.5, { server } } };
    return { QStringLiteral("data-field-in-text"), drawing };
}

// A data value with a CR LF line break and a comment whose quotes and line break are character
// references: what a replacement elsewhere in them leaves must keep its bytes.
NamedDrawing encodedValues()
{
    Shape pump = box(QStringLiteral("Pump"), 3, 6, 2, 0.75, QStringLiteral("Pump seal"));
    pump.data
        = { { "Note", QStringLiteral("Note"), QStringLiteral("Check the seal\r\nthen the pump") } };
    Page page { QStringLiteral("Plan"), false, {}, 11, 8.5, { pump } };
    page.comments = { { QStringLiteral("Ana Reviewer"),
        QStringLiteral("It's the \"old\" pump\nsee the manual"), 1, true } };
    Drawing drawing;
    drawing.title = QStringLiteral("Encoded values");
    drawing.pages = { page };
    return { QStringLiteral("encoded-values"), drawing };
}

} // namespace

std::vector<NamedDrawing> fixtureDrawings()
{
    return { backgroundPage(), nestedGroups(), formattedRunsAndField(), inheritedMasterText(),
        lockedTextCell(), textBeyondShapes(), everyPlace(), wordAtRunEnd(), dataFieldInText(),
        encodedValues() };
}

} // namespace DrawingGenerator
