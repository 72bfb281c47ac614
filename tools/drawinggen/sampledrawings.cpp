/*
 * Builds the sample drawings: documents about a made-up works whose name comes from
 * sampleSiteName. Each has foreground pages that share one background page carrying a title block,
 * plus a site-sign master that is placed on every foreground page. Small helpers make shapes: box
 * for one-format text, runs for text in several formats, group for a box with member shapes, and
 * sign for an instance of the master. Each sample function puts these into a Drawing and returns
 * it with a name and a Formats value. sampleDrawings returns the samples in the order process
 * flow, site plan, welcome.
 */
#include "tools/drawinggen/sampledrawings.h"

namespace DrawingGenerator {

namespace {

// Every page of every sample names the site: on the site sign, a master whose text the
// instances show, in a formatted note, and on the background page's title block, whose
// drawing number is a field. A first try replaces the site's name with the user's own.

const QString site = QString::fromLatin1(sampleSiteName);

// Shared character formats, given in the order font, size in points, colour and style flags. Body
// has style 0, while the others set Bold or Italic. A shape lists its formats in a vector, and
// each text piece picks one by its position in that vector.
const CharacterFormat body { "Arial", 11, "#000000", 0 };
const CharacterFormat heading { "Arial", 14, "#1F4E79", Bold };
const CharacterFormat emphasis { "Arial", 11, "#C00000", Bold };
const CharacterFormat aside { "Times New Roman", 11, "#404040", Italic };

// The id of the one master, which every sign() instance points at. It must not be 0, because
// shapeSheet treats a shape whose master is 0 as a plain shape with its own size and geometry.
const int siteSignMaster = 2;

// Gives the shape exactly one format and one text piece that refers to format 0, so the whole text
// shows in that format. Body is used unless the caller passes another format.
Shape box(const QString &name, double x, double y, double width, double height, const QString &text,
    const CharacterFormat &format = body)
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

// A shape whose text is made of pieces in several formats, each format given once.
Shape runs(const QString &name, double x, double y, double width, double height,
    std::vector<CharacterFormat> formats, std::vector<TextPiece> pieces)
{
    // Starts from an empty-text box, then replaces its formats and pieces. A piece's first value
    // must be a valid position in formats. For example, the settling tanks use {body, emphasis}
    // with pieces 0, 1, 0, so body is used twice without being listed twice.
    Shape shape = box(name, x, y, width, height, QString());
    shape.formats = std::move(formats);
    shape.text = std::move(pieces);
    return shape;
}

Shape group(const QString &name, double x, double y, double width, double height,
    const QString &text, std::vector<Shape> members)
{
    // The group's own text is in the heading format. Member pins lie within the group's width and
    // height: in the 4 by 2.5 pump house, P-1 sits at x 1 and P-2 at x 3. Because members is not
    // empty, shapeSheet gives the group no rectangle geometry of its own.
    Shape shape = box(name, x, y, width, height, text, heading);
    shape.members = std::move(members);
    return shape;
}

// The site sign as a master: its instances show the master's text.
Master siteSign()
{
    // The master shape is 3 by 0.6 and its pin is at 1.5, 0.3, which is half its size, so the pin
    // sits at its centre. Its text joins the site name with " Works".
    Master master;
    master.id = siteSignMaster;
    master.name = QStringLiteral("Site sign");
    master.shape = box(master.name, 1.5, 0.3, 3, 0.6, site + QStringLiteral(" Works"), heading);
    return master;
}

// Sets only a name, the master id and a pin. shapeSheet then writes only PinX and PinY and no
// geometry, so the size and text come from the master.
Shape sign(const QString &name, double x, double y)
{
    Shape shape;
    shape.name = name;
    shape.master = siteSignMaster;
    shape.pinX = x;
    shape.pinY = y;
    return shape;
}

// The title block of a background page: the drawing's title and its number as a field that
// shows a cell of the block.
Shape titleBlock(const QString &title, const QString &number)
{
    // On an 11 by 8.5 page, a 4.5 by 0.9 block pinned at 8.25, 0.75 spans x 6 to 10.5 and y 0.3 to
    // 1.2, which places it in the bottom right corner.
    Shape block = box(QStringLiteral("Title block"), 8.25, 0.75, 4.5, 0.9, QString());
    // Format 0 (heading) is used for the company line, and format 1 (body) for the title and the
    // number.
    block.formats = { heading, body };
    // The field's formula "User.DrawingNo" names this user cell. The field is given the same
    // number as its value, so the cell and the shown text agree.
    block.userCells = { { "DrawingNo", number } };
    block.fields = { { "User.DrawingNo", number } };
    block.text = std::vector<TextPiece> { { 0, site + QStringLiteral(" Water Company\n") },
        { 1, title + QStringLiteral(", drawing ") }, { 1, number, 0 } };
    return block;
}

Page page(const QString &name, const QString &background, std::vector<Shape> shapes)
{
    // The page fields in order are: name, a background flag (false here), the name of the
    // background page, width 11, height 8.5, and the shapes. The background name must match a
    // backgroundPage in the same drawing, as "Title frame" does below.
    return { name, false, background, 11, 8.5, std::move(shapes) };
}

Page backgroundPage(const QString &name, std::vector<Shape> shapes)
{
    // A background page is marked true and refers to no further background.
    return { name, true, {}, 11, 8.5, std::move(shapes) };
}

// The works seen from above: the pump house and the valve chamber as groups.
NamedDrawing sitePlan()
{
    const Shape pumpHouse
        = group(QStringLiteral("Pump house"), 3, 5.25, 4, 2.5, QStringLiteral("Pump house"),
            { box(QStringLiteral("Pump P-1"), 1, 0.75, 1.5, 0.6, QStringLiteral("Pump P-1")),
                box(QStringLiteral("Pump P-2"), 3, 0.75, 1.5, 0.6, QStringLiteral("Pump P-2")) });
    const Shape reservoir = box(QStringLiteral("Reservoir"), 8, 5.25, 3.5, 2.5,
        site + QStringLiteral(" reservoir\n12 000 m\u00b3"));
    // The three pieces use formats 0, 1 and 2. Only the middle piece, which holds the site name,
    // is in emphasis.
    const Shape gatehouse
        = runs(QStringLiteral("Gatehouse note"), 3, 2.25, 4.5, 1, { body, emphasis, body },
            { { 0, QStringLiteral("Visitors report to the ") },
                { 1, site + QStringLiteral(" gatehouse") },
                { 2, QStringLiteral(" and wear a hard hat.") } });

    // The valve chamber is 5 wide, so its valves at x 1.25 and 3.75 sit symmetrically about its
    // middle at 2.5.
    const Shape chamber = group(QStringLiteral("Valve chamber"), 4, 5, 5, 2.5,
        QStringLiteral("Valve chamber"),
        { box(QStringLiteral("Valve V-1"), 1.25, 0.75, 1.5, 0.6, QStringLiteral("Valve V-1")),
            box(QStringLiteral("Valve V-2"), 3.75, 0.75, 1.5, 0.6, QStringLiteral("Valve V-2")) });
    const Shape main = runs(QStringLiteral("Trunk main"), 4, 2.25, 5, 0.9, { body, aside },
        { { 0, QStringLiteral("Trunk main to ") + site + QStringLiteral(" village, ") },
            { 1, QStringLiteral("300 mm ductile iron") } });

    Drawing drawing;
    drawing.title = site + QStringLiteral(" Works site plan");
    drawing.masters = { siteSign() };
    // Both foreground pages name "Title frame" as their background. That page is listed last and
    // holds the EW-101 title block.
    drawing.pages = {
        page(QStringLiteral("Site plan"), QStringLiteral("Title frame"),
            { pumpHouse, reservoir, gatehouse, sign(QStringLiteral("Site sign"), 8.5, 7.75) }),
        page(QStringLiteral("Pipework"), QStringLiteral("Title frame"),
            { chamber, main, sign(QStringLiteral("Site sign"), 8.5, 7.75) }),
        backgroundPage(QStringLiteral("Title frame"),
            { titleBlock(QStringLiteral("Site plan"), QStringLiteral("EW-101")) }),
    };
    // The site plan is written only as a package.
    return { QStringLiteral("Site plan"), drawing, Formats::PackageOnly };
}

// The water's way through the works, one stage a page; the filter beds as a group.
NamedDrawing processFlow()
{
    const Shape intake
        = box(QStringLiteral("Intake"), 2.5, 5, 3, 1, QStringLiteral("River intake and screens"));
    // The pieces 0, 1, 0 put the flow rate in emphasis between two body runs.
    const Shape settling = runs(QStringLiteral("Settling tanks"), 7, 5, 4, 1.25, { body, emphasis },
        { { 0, QStringLiteral("Settling tanks, ") }, { 1, QStringLiteral("4.5 Ml/d") },
            { 0, QStringLiteral(" from the ") + site + QStringLiteral(" intake") } });

    // The filters at x 1, 3 and 5 are spread across the 6-wide group.
    const Shape filters
        = group(QStringLiteral("Filter beds"), 4, 4.75, 6, 2.5, QStringLiteral("Filter beds"),
            { box(QStringLiteral("Filter 1"), 1, 0.75, 1.5, 0.6, QStringLiteral("Filter 1")),
                box(QStringLiteral("Filter 2"), 3, 0.75, 1.5, 0.6, QStringLiteral("Filter 2")),
                box(QStringLiteral("Filter 3"), 5, 0.75, 1.5, 0.6, QStringLiteral("Filter 3")) });
    const Shape dosing
        = box(QStringLiteral("Dosing"), 8.75, 4.75, 2.5, 1, QStringLiteral("Chlorine dosing"));

    const Shape tower = box(
        QStringLiteral("Water tower"), 3, 5, 3, 1.25, site + QStringLiteral(" Hill water tower"));
    // The aside piece begins with "\n", so the second line is in italics.
    const Shape customers = runs(QStringLiteral("Customers"), 7.5, 5, 4, 1.25, { body, aside },
        { { 0, QStringLiteral("Supplies 2 400 homes") },
            { 1, QStringLiteral("\nin ") + site + QStringLiteral(" and Brookfield") } });

    Drawing drawing;
    drawing.title = site + QStringLiteral(" Works process flow");
    drawing.masters = { siteSign() };
    // The three stage pages share the "Frame" background, so each shows the EW-102 block.
    drawing.pages = {
        page(QStringLiteral("Intake"), QStringLiteral("Frame"),
            { intake, settling, sign(QStringLiteral("Site sign"), 8.5, 7.75) }),
        page(QStringLiteral("Treatment"), QStringLiteral("Frame"),
            { filters, dosing, sign(QStringLiteral("Site sign"), 8.5, 7.75) }),
        page(QStringLiteral("Distribution"), QStringLiteral("Frame"),
            { tower, customers, sign(QStringLiteral("Site sign"), 8.5, 7.75) }),
        backgroundPage(QStringLiteral("Frame"),
            { titleBlock(QStringLiteral("Process flow"), QStringLiteral("EW-102")) }),
    };
    // The process flow is likewise written only as a package.
    return { QStringLiteral("Process flow"), drawing, Formats::PackageOnly };
}

// What the samples are for and how to try the program on them, as an XML drawing.
NamedDrawing welcome()
{
    // Pieces 0 and 1 pick heading and body in that order, so the greeting line is in the heading
    // format and the line below it in body.
    const Shape greeting = runs(QStringLiteral("Greeting"), 5.5, 6, 8, 1.25, { heading, body },
        { { 0, QStringLiteral("Welcome to the ") + site + QStringLiteral(" samples") },
            { 1,
                QStringLiteral("\nThree drawings of the made-up ") + site
                    + QStringLiteral(" Works, to try the program on.") } });
    const Shape contents = box(QStringLiteral("Contents"), 5.5, 3.75, 8, 1.5,
        QStringLiteral("Site plan: the works from above, with the pump house and the valve "
                       "chamber.\nProcess flow: the water's way from the river to the ")
            + site + QStringLiteral(" homes."));

    // A group's own text sits in its middle: the steps go below it.
    const Shape steps = group(QStringLiteral("Steps"), 5.5, 4.75, 8, 4, QStringLiteral("Try it"),
        { runs(QStringLiteral("Step 1"), 4, 1.4, 7.5, 0.6, { body, emphasis, body },
              { { 0, QStringLiteral("1. Type ") }, { 1, site },
                  { 2,
                      QStringLiteral(" under Find what, your own company's name under Replace "
                                     "with.") } }),
            box(QStringLiteral("Step 2"), 4, 0.6, 7.5, 0.6,
                QStringLiteral("2. Press Start Replacing, then open the drawings again.")) });
    // The undo hint is in the italic aside format and tells how to reverse the replacement by
    // putting the site name back.
    const Shape undo = box(QStringLiteral("Undo"), 5.5, 1.75, 8, 0.75,
        QStringLiteral("To start over, replace your name with ") + site + QStringLiteral(" again."),
        aside);

    Drawing drawing;
    drawing.title = QStringLiteral("Welcome to the ") + site + QStringLiteral(" samples");
    drawing.masters = { siteSign() };
    drawing.pages = {
        page(QStringLiteral("Welcome"), QStringLiteral("Frame"),
            { greeting, contents, sign(QStringLiteral("Site sign"), 8.5, 7.75) }),
        page(QStringLiteral("Try it"), QStringLiteral("Frame"),
            { steps, undo, sign(QStringLiteral("Site sign"), 8.5, 7.75) }),
        backgroundPage(QStringLiteral("Frame"),
            { titleBlock(QStringLiteral("Welcome"), QStringLiteral("EW-100")) }),
    };
    // Unlike the other samples, the welcome drawing is written only as XML.
    return { QStringLiteral("Welcome"), drawing, Formats::XmlOnly };
}

} // namespace

// Each call builds its drawing afresh. The returned order is process flow, site plan, welcome.
std::vector<NamedDrawing> sampleDrawings()
{
    return { processFlow(), sitePlan(), welcome() };
}

} // namespace DrawingGenerator
