/*
 * Runs the command-line find-and-replace on copies of fixture drawings, as zipped packages (.vsdx)
 * and as single XML drawings (.vdx), and checks what it writes in each place: shape text, data,
 * user cells, page names, comments, links, properties, headers and shape names. Most tests read
 * the file's parts with partsOf before the run and apply the expected Edits to them. They then
 * require the parts after the run to equal the result entry for entry, so any other changed byte
 * fails. Written values are read back through readCells, IndependentReader or vsd2raw. Further
 * tests cover whole words, refused renames, usage errors, header codes, dry-run reports and a
 * corpus left unchanged.
 */
#include "clirun.h"
#include "drawingfixture.h"
#include "independentreader.h"
#include "testdrawings.h"
#include "testnames.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The parts of a drawing file: the inflated entries of a package, or the whole XML drawing.
DrawingFixture::Entries partsOf(const QString &path)
{
    // Only a path ending in ".vsdx", compared case-sensitively, is inflated; any other file, a
    // .vdx included, comes back as one entry named "drawing", the name that drawingPart and every
    // XML-drawing Edit use. Entries therefore compare inflated contents, not compressed bytes.
    const QByteArray bytes = DrawingFixture::readFile(path);
    if (path.endsWith(QStringLiteral(".vsdx")))
        return DrawingFixture::unzip(bytes);
    return { { QStringLiteral("drawing"), bytes } };
}

// One exact edit of a part's bytes: the old bytes occur in the part exactly once.
struct Edit
{
    // Must equal an entry name that partsOf returns; the tests assert that some part with this
    // name was found before applying the edit.
    QString part; // the entry of a package; "drawing" for an XML drawing
    // Must occur exactly once in the part when applied; the tests assert a count of 1 first, so
    // text too short to be unique fails the case instead of editing the wrong spot.
    QByteArray before;
    QByteArray after;
};

// A value as an XML reader finds it: the V attribute of the named Cell in the Row named row
// (package), or the content of the named element in the row element of that name (XML
// drawing), with its formula.
struct ReadCell
{
    // Taken from the V attribute in a package and from the element's text in an XML drawing; the
    // formula is empty when there is no F attribute, as for the Tag and Power rows in the regex
    // cases.
    QString value;
    QString formula;
    // The defaulted comparison of both fields lets EXPECT_EQ compare whole vectors of cells.
    bool operator==(const ReadCell &) const = default;
};

// googletest finds this through argument-dependent lookup, so a failed EXPECT_EQ shows each cell
// as its quoted value and formula.
void PrintTo(const ReadCell &cell, std::ostream *out)
{
    *out << '"' << cell.value.toStdString() << "\" F=\"" << cell.formula.toStdString() << '"';
}

// Reads the cells of every row named row under the first shape named shape: the package's
// Row N=row / Cell N=Value, or the XML drawing's Prop or User NameU=row / Value.
std::vector<ReadCell> readCells(const QByteArray &xml, const QString &shape, const QString &row)
{
    QXmlStreamReader reader(xml);
    std::vector<ReadCell> cells;
    // shapeDepth is the depth of the matched Shape element while the reader is inside it and -1
    // otherwise; depth counts open elements, so the root is 1 and shapeDepth > 0 means inside a
    // match.
    int shapeDepth = -1;
    int depth = 0;
    // inRow is not cleared by end elements; it holds until the next element that the row checks
    // below look at, which is the next direct child of the shape or the next Row.
    bool inRow = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            // Leaving the matched Shape clears shapeDepth, so a later Shape with the same NameU
            // can match again; a Shape nested inside a matched one cannot, because the match
            // requires shapeDepth < 0.
            if (depth == shapeDepth)
                shapeDepth = -1;
            --depth;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        ++depth;
        const QXmlStreamAttributes attributes = reader.attributes();
        const QStringView name = reader.name();
        if (name == u"Shape" && shapeDepth < 0
            && attributes.value(QLatin1String("NameU")) == shape) {
            shapeDepth = depth;
        } else if (shapeDepth > 0 && depth == shapeDepth + 1) {
            inRow = (name == u"Prop" || name == u"User")
                && attributes.value(QLatin1String("NameU")) == row;
        } else if (shapeDepth > 0 && name == u"Row") {
            inRow = attributes.value(QLatin1String("N")) == row;
        }
        if (!inRow)
            continue;
        // Package form: the cell named Value in a matching Row gives the value from V and the
        // formula from F.
        if (name == u"Cell" && attributes.value(QLatin1String("N")) == u"Value") {
            cells.push_back({ attributes.value(QLatin1String("V")).toString(),
                attributes.value(QLatin1String("F")).toString() });
        } else if (name == u"Value") {
            const QString formula = attributes.value(QLatin1String("F")).toString();
            cells.push_back({ reader.readElementText(), formula });
            // readElementText consumes up to the matching end element, so the loop never sees that
            // end; depth is lowered here to balance the increment made for the start element.
            --depth;
        }
    }
    // A malformed part fails the test, yet the cells read before the error are still returned.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return cells;
}

// One case of the Places test: the CLI arguments before the path, the expected summary line, the
// exact byte edits the run must make and a check run on the written file.
struct PlaceCase
{
    // Becomes the test name once namedByFormat appends the format, so a .vsdx case and a .vdx case
    // sharing a sentence stay distinct.
    std::string name;
    // ".vsdx" or ".vdx"; it selects the text-beyond-shapes fixture with that ending, and through
    // partsOf decides whether the file is unzipped.
    QString extension;
    QStringList arguments;
    QString line; // what follows "PATH: " on the drawing's line
    // Applied in order to the parts read before the run; a later edit is searched for in bytes
    // that earlier edits have already changed.
    std::vector<Edit> edits;
    // What an independent reader shows in the written file.
    std::function<void(const QString &path)> readBack;
};

// Entry names inside a package as partsOf returns them; drawingPart is the single entry name
// partsOf gives an XML drawing.
const QString pagePart = QStringLiteral("visio/pages/page1.xml");
const QString pagesPart = QStringLiteral("visio/pages/pages.xml");
const QString commentsPart = QStringLiteral("visio/comments.xml");
const QString drawingPart = QStringLiteral("drawing");

// Builds the options for searching the comma-separated places, with more appended after them; e.g.
// in("data", "pump", "Fan") gives --in data --find pump --replace Fan. The caller appends the file
// path.
QStringList in(const QString &places, const QString &find, const QString &replace,
    const QStringList &more = {})
{
    return QStringList { QStringLiteral("--in"), places, QStringLiteral("--find"), find,
        QStringLiteral("--replace"), replace }
    + more;
}

// Checks that each part named part holds exactly one matching row under the shape named Pump, and
// that it equals cell; nothing is checked when no part of the file has that name.
void expectCell(const QString &path, const QString &part, const QString &row, const ReadCell &cell)
{
    for (const auto &[name, bytes] : partsOf(path)) {
        if (name == part) {
            EXPECT_EQ(readCells(bytes, QStringLiteral("Pump"), row), std::vector<ReadCell> { cell })
                << row.toStdString();
        }
    }
}

std::vector<PlaceCase> placeCases()
{
    // Returns a closure that copies part and the row-to-cell pairs, so it outlives these arguments
    // and can be stored in a PlaceCase's readBack.
    const auto readBackCells
        = [](const QString &part, std::vector<std::pair<QString, ReadCell>> cells) {
              return [part, cells](const QString &path) {
                  for (const auto &[row, cell] : cells)
                      expectCell(path, part, row, cell);
              };
          };
    // Both page names must read back renamed and in page order, through the independent reader.
    const auto readBackPages = [](const QString &path) {
        EXPECT_EQ(IndependentReader::pageNames(path),
            (QStringList { QStringLiteral("Übersicht Pumpwerk Süd"), QStringLiteral("泵站 Süd") }));
    };
    // The shape text lines as they are in the fixture; cases that search other places expect them
    // unchanged.
    const auto sameText = [](const QString &path) {
        EXPECT_EQ(IndependentReader::textLines(path),
            (QStringList { QStringLiteral("Pump P-101"), QStringLiteral("Valve"),
                QStringLiteral("Station") }));
    };
    // A string formula is rewritten along with its value, so F follows V. In note, each quote
    // inside the string is doubled in the formula: the value Says "Fan" twice: Fan has the formula
    // ="Says ""Fan"" twice: Fan".
    const ReadCell maker { QStringLiteral("Fan works Nord"),
        QStringLiteral("=\"Fan works Nord\"") };
    const ReadCell note { QStringLiteral("Says \"Fan\" twice: Fan"),
        QStringLiteral("=\"Says \"\"Fan\"\" twice: Fan\"") };
    // The Site formula has no leading equals sign and is still rewritten to match its value.
    const ReadCell site { QStringLiteral("Pumpwerk Süd"), QStringLiteral("\"Pumpwerk Süd\"") };
    // The default search ignores case: pump matches Pump once in Maker and pump twice in Note,
    // giving 1 + 2 = 3 replacements. The bracket counts a matching value of a master, which is
    // reported but left unwritten.
    return {
        { "shape data, string formulas rewritten with their values", QStringLiteral(".vsdx"),
            in(QStringLiteral("data"), QStringLiteral("pump"), QStringLiteral("Fan")),
            QStringLiteral(
                "3 replacements: 3 data (1 in values inherited from masters, left alone)"),
            { { pagePart, "V='Pump works Nord' U='STR' F='=\"Pump works Nord\"'",
                  "V='Fan works Nord' U='STR' F='=\"Fan works Nord\"'" },
                { pagePart,
                    "V='Says \"pump\" twice: pump' U='STR' F='=\"Says \"\"pump\"\" twice: pump\"'",
                    "V='Says \"Fan\" twice: Fan' U='STR' F='=\"Says \"\"Fan\"\" twice: Fan\"'" } },
            [=](const QString &path) {
                // Maker and Note are read back from page1.xml through readCells; the shape text
                // must stay as it was although it contains Pump.
                readBackCells(pagePart,
                    { { QStringLiteral("Maker"), maker }, { QStringLiteral("Note"), note } })(path);
                sameText(path);
            } },
        { "shape data, string formulas rewritten with their values", QStringLiteral(".vdx"),
            in(QStringLiteral("data"), QStringLiteral("pump"), QStringLiteral("Fan")),
            QStringLiteral(
                "3 replacements: 3 data (1 in values inherited from masters, left alone)"),
            { { drawingPart,
                  "<Value Unit='STR' F='=\"Pump works Nord\"'>Pump works "
                  "Nord</Value><Prompt></Prompt><Label>Maker</Label><Format></Format><SortKey></"
                  "SortKey><Type>0</Type><Invisible>0</Invisible><Verify>0</Verify><Calendar>0</"
                  "Calendar></Prop><Prop NameU='Note'",
                  "<Value Unit='STR' F='=\"Fan works Nord\"'>Fan works "
                  "Nord</Value><Prompt></Prompt><Label>Maker</Label><Format></Format><SortKey></"
                  "SortKey><Type>0</Type><Invisible>0</Invisible><Verify>0</Verify><Calendar>0</"
                  "Calendar></Prop><Prop NameU='Note'" },
                { drawingPart,
                    "<Value Unit='STR' F='=\"Says \"\"pump\"\" twice: pump\"'>Says \"pump\" twice: "
                    "pump</Value>",
                    "<Value Unit='STR' F='=\"Says \"\"Fan\"\" twice: Fan\"'>Says \"Fan\" twice: "
                    "Fan</Value>" } },
            [=](const QString &path) {
                // Before the run, each XML edit's text must occur only once in the single drawing
                // part, so the first edit also carries its neighbouring elements. The read-back
                // here is the same as for the package.
                readBackCells(drawingPart,
                    { { QStringLiteral("Maker"), maker }, { QStringLiteral("Note"), note } })(path);
                sameText(path);
            } },
        { "a regular expression in shape data, numbers left alone", QStringLiteral(".vsdx"),
            in(QStringLiteral("data,user"), QStringLiteral("P-(\\d+)"), QStringLiteral("Q-$1"),
                { QStringLiteral("--regex") }),
            QStringLiteral("1 replacement: 1 data"),
            { { pagePart, "V='P-101' U='STR'/>", "V='Q-101' U='STR'/>" } },
            readBackCells(pagePart,
                { { QStringLiteral("Tag"), { QStringLiteral("Q-101"), QString() } },
                    { QStringLiteral("Power"), { QStringLiteral("101"), QString() } } }) },
        { "a regular expression in shape data, numbers left alone", QStringLiteral(".vdx"),
            in(QStringLiteral("data,user"), QStringLiteral("P-(\\d+)"), QStringLiteral("Q-$1"),
                { QStringLiteral("--regex") }),
            QStringLiteral("1 replacement: 1 data"),
            { { drawingPart, "<Value Unit='STR'>P-101</Value>",
                "<Value Unit='STR'>Q-101</Value>" } },
            readBackCells(drawingPart,
                { { QStringLiteral("Tag"), { QStringLiteral("Q-101"), QString() } },
                    { QStringLiteral("Power"), { QStringLiteral("101"), QString() } } }) },
        { "user-defined cells", QStringLiteral(".vsdx"),
            in(QStringLiteral("user"), QStringLiteral("Nord"), QStringLiteral("Süd")),
            QStringLiteral(
                "1 replacement: 1 user (1 in values inherited from masters, left alone)"),
            { { pagePart, "V='Pumpwerk Nord' U='STR' F='\"Pumpwerk Nord\"'",
                "V='Pumpwerk Süd' U='STR' F='\"Pumpwerk Süd\"'" } },
            readBackCells(pagePart, { { QStringLiteral("Site"), site } }) },
        { "user-defined cells", QStringLiteral(".vdx"),
            in(QStringLiteral("user"), QStringLiteral("Nord"), QStringLiteral("Süd")),
            QStringLiteral(
                "1 replacement: 1 user (1 in values inherited from masters, left alone)"),
            // The master holds the same cell, which stays.
            { { drawingPart,
                "<Value Unit='STR' F='\"Pumpwerk Nord\"'>Pumpwerk "
                "Nord</Value><Prompt></Prompt></User><User NameU='Count'",
                "<Value Unit='STR' F='\"Pumpwerk Süd\"'>Pumpwerk "
                "Süd</Value><Prompt></Prompt></User><User NameU='Count'" } },
            readBackCells(drawingPart, { { QStringLiteral("Site"), site } }) },
        // A package marks the names as the user's; the XML format has no such mark.
        { "page names, the universal names kept", QStringLiteral(".vsdx"),
            in(QStringLiteral("pages"), QStringLiteral("Nord"), QStringLiteral("Süd")),
            QStringLiteral("2 replacements: 2 pages"),
            { { pagesPart, "NameU='Overview' Name='Übersicht Pumpwerk Nord'",
                  "NameU='Overview' Name='Übersicht Pumpwerk Süd' IsCustomName='1'" },
                { pagesPart, "NameU='Station' Name='泵站 Nord'",
                    "NameU='Station' Name='泵站 Süd' IsCustomName='1'" } },
            readBackPages },
        { "page names, the universal names kept", QStringLiteral(".vdx"),
            in(QStringLiteral("pages"), QStringLiteral("Nord"), QStringLiteral("Süd")),
            QStringLiteral("2 replacements: 2 pages"),
            { { drawingPart, "NameU='Overview' Name='Übersicht Pumpwerk Nord'",
                  "NameU='Overview' Name='Übersicht Pumpwerk Süd'" },
                { drawingPart, "NameU='Station' Name='泵站 Nord'",
                    "NameU='Station' Name='泵站 Süd'" } },
            readBackPages },
        { "review comments", QStringLiteral(".vsdx"),
            in(QStringLiteral("comments"), QStringLiteral("pump"), QStringLiteral("fan")),
            QStringLiteral("1 replacement: 1 comments"),
            { { commentsPart, ">Is the pump P-101 still here?<",
                ">Is the fan P-101 still here?<" } },
            sameText },
        { "review comments", QStringLiteral(".vdx"),
            in(QStringLiteral("comments"), QStringLiteral("pump"), QStringLiteral("fan")),
            QStringLiteral("1 replacement: 1 comments"),
            { { drawingPart, "<Comment>Is the pump P-101 still here?</Comment>",
                "<Comment>Is the fan P-101 still here?</Comment>" } },
            sameText },
        { "shape text alone keeps the line as it was", QStringLiteral(".vsdx"),
            in(QStringLiteral("text"), QStringLiteral("pump"), QStringLiteral("Fan")),
            QStringLiteral("1 replacement"),
            { { pagePart, "<cp IX='0'/>Pump P-101", "<cp IX='0'/>Fan P-101" } },
            [](const QString &path) {
                // Only shape text is searched, so the summary line has no per-place breakdown; the
                // first line reads Fan P-101, and the run marker before it is kept.
                EXPECT_EQ(IndependentReader::textLines(path),
                    (QStringList { QStringLiteral("Fan P-101"), QStringLiteral("Valve"),
                        QStringLiteral("Station") }));
            } },
        { "shape text alone keeps the line as it was", QStringLiteral(".vdx"),
            in(QStringLiteral("text"), QStringLiteral("pump"), QStringLiteral("Fan")),
            QStringLiteral("1 replacement"),
            { { drawingPart, "<cp IX='0'/>Pump P-101", "<cp IX='0'/>Fan P-101" } },
            [](const QString &path) {
                EXPECT_EQ(IndependentReader::textLines(path),
                    (QStringList { QStringLiteral("Fan P-101"), QStringLiteral("Valve"),
                        QStringLiteral("Station") }));
            } },
        { "every place with whole words", QStringLiteral(".vsdx"),
            in(QStringLiteral("text,data,user,pages,comments"), QStringLiteral("nord"),
                QStringLiteral("Süd"), { QStringLiteral("--whole-words") }),
            QStringLiteral("4 replacements: 1 data, 1 user, 2 pages (2 in values inherited from "
                           "masters, left alone)"),
            { { pagePart, "V='Pump works Nord' U='STR' F='=\"Pump works Nord\"'",
                  "V='Pump works Süd' U='STR' F='=\"Pump works Süd\"'" },
                { pagePart, "V='Pumpwerk Nord' U='STR' F='\"Pumpwerk Nord\"'",
                    "V='Pumpwerk Süd' U='STR' F='\"Pumpwerk Süd\"'" },
                { pagesPart, "Name='Übersicht Pumpwerk Nord'",
                    "Name='Übersicht Pumpwerk Süd' IsCustomName='1'" },
                { pagesPart, "Name='泵站 Nord'", "Name='泵站 Süd' IsCustomName='1'" } },
            readBackPages },
    };
}

// A parameterised fixture with no state of its own; each PlaceCase works on a fresh copy of its
// fixture.
class Places : public testing::TestWithParam<PlaceCase>
{
};

// The change shows where the place is read (an independent reader or an XML reader of the
// exact cell), and the file is the original with exactly those bytes changed: every other
// part, and every other byte of a changed part, is as it was.
TEST_P(Places, changeOnlyWhatTheyHoldAndAnIndependentReaderSeesIt)
{
    const PlaceCase &c = GetParam();
    // The temporary directory lives for the whole test and holds the copy, which is the file the
    // CLI rewrites, never the fixture itself.
    QTemporaryDir dir;
    const QString name = QStringLiteral("text-beyond-shapes") + c.extension;
    const QString path = TestDrawings::copy(TestDrawings::fixture(name), dir.filePath(name));
    // Read before the run so that the expected parts can be built from them.
    const DrawingFixture::Entries before = partsOf(path);

    // The path goes last, after the options.
    const CliRun run = runCli(c.arguments + QStringList { path });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Only the first output line, the drawing's summary, is compared.
    EXPECT_EQ(run.out.split(QLatin1Char('\n')).value(0).toStdString(),
        (path + QStringLiteral(": ") + c.line).toStdString());

    // The expected parts are the original parts with each Edit applied once, in the listed order.
    DrawingFixture::Entries expected = before;
    for (const Edit &edit : c.edits) {
        bool found = false;
        for (auto &[part, bytes] : expected) {
            if (part != edit.part)
                continue;
            found = true;
            // ASSERT ends the test when the text is absent or occurs more than once, because
            // replace would then change no spot or several.
            ASSERT_EQ(bytes.count(edit.before), 1) << edit.before.toStdString();
            bytes.replace(edit.before, edit.after);
        }
        // A part name that matches no entry fails here instead of leaving the expectation
        // unchanged.
        ASSERT_TRUE(found) << edit.part.toStdString();
    }
    const DrawingFixture::Entries after = partsOf(path);
    // Entries are compared by position, so the written package must keep its entry count and order
    // as well as every byte.
    ASSERT_EQ(after.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(after[i].first, expected[i].first);
        EXPECT_EQ(after[i].second.toStdString(), expected[i].second.toStdString())
            << after[i].first.toStdString();
    }
    // Runs last, on the written file, once the byte comparison is done.
    c.readBack(path);
}

std::vector<PlaceCase> namedByFormat(std::vector<PlaceCase> cases)
{
    for (PlaceCase &c : cases)
        c.name += c.extension == QStringLiteral(".vsdx") ? " in a package" : " in an XML drawing";
    return cases;
}

INSTANTIATE_TEST_SUITE_P(TextBeyondShapes, Places, testing::ValuesIn(namedByFormat(placeCases())),
    TestNames::BySentence());

// Whole words see the text as the user does: across formatting runs and through fields, whose
// shown value joins the text around it.
TEST(PlacesWholeWords, matchAcrossRunsAndFieldsAndKeepTheRunsAroundThem)
{
    // The same checks run for both formats, each on its own copy; SCOPED_TRACE marks which format
    // a failure came from.
    for (const char *extension : { ".vsdx", ".vdx" }) {
        SCOPED_TRACE(extension);
        QTemporaryDir dir;
        const QString name = QStringLiteral("formatted-runs-and-field") + QLatin1String(extension);
        const QString path = TestDrawings::copy(TestDrawings::fixture(name), dir.filePath(name));
        const QStringList runsBefore = IndependentReader::formattedRunsOf(path);
        // The three runs act on one file in turn, so each sees what the previous one wrote.
        const CliRun across = runCli({ QStringLiteral("--whole-words"), QStringLiteral("--find"),
            QStringLiteral("pump runs"), QStringLiteral("--replace"), QStringLiteral("fan turns"),
            path });
        EXPECT_EQ(across.exitCode, 0) << across.err.toStdString();
        // "101" follows a hyphen inside the field: a word of its own, while "spar" is only the
        // start of "spare".
        const CliRun field = runCli({ QStringLiteral("--whole-words"), QStringLiteral("--find"),
            QStringLiteral("101"), QStringLiteral("--replace"), QStringLiteral("202"), path });
        EXPECT_EQ(field.exitCode, 0) << field.err.toStdString();
        // --verbose is given only here; a search that finds nothing must still print the drawing's
        // summary line, and its exit code is not checked.
        const CliRun inside = runCli({ QStringLiteral("--verbose"), QStringLiteral("--whole-words"),
            QStringLiteral("--find"), QStringLiteral("spar"), QStringLiteral("--replace"),
            QStringLiteral("X"), path });
        EXPECT_EQ(inside.out.split(QLatin1Char('\n')).value(0),
            path + QStringLiteral(": 0 replacements"));
        // Only the first pump is followed by runs, so the phrase match leaves the later pump and
        // spare pump as they were, while 101 became 202 inside the field.
        EXPECT_EQ(IndependentReader::textLines(path),
            (QStringList { QStringLiteral("Main fan turns at high pressure, check the pump daily"),
                QStringLiteral("Part P-202 of the spare pump") }));
        // Every run keeps its formatting; the replaced words took the runs they replaced.
        QString expected = runsBefore.join(QLatin1Char('\n'));
        // The expected runs are the runs read before the three runs, with three substitutions: the
        // two words that changed inside their runs and the field's number. Every other run must
        // read back identically.
        expected.replace(QStringLiteral("|Mainpump"), QStringLiteral("|Mainfan"))
            .replace(QStringLiteral("|runsat"), QStringLiteral("|turnsat"))
            .replace(QStringLiteral("P-101"), QStringLiteral("P-202"));
        EXPECT_EQ(IndependentReader::formattedRunsOf(path).join(QLatin1Char('\n')).toStdString(),
            expected.toStdString());
    }
}

// A page may not take the name another page has: the drawing fails with the reason, and its
// file stays as it was.
TEST(PlacesPages, aNameAnotherPageHasIsRefusedAndTheDrawingStays)
{
    for (const char *extension : { ".vsdx", ".vdx" }) {
        SCOPED_TRACE(extension);
        QTemporaryDir dir;
        const QString name = QStringLiteral("text-beyond-shapes") + QLatin1String(extension);
        const QString path = TestDrawings::copy(TestDrawings::fixture(name), dir.filePath(name));
        // The whole file's raw bytes, not its inflated parts, so any rewrite of the file fails the
        // check at the end, even one that would inflate to the same parts.
        const QByteArray before = DrawingFixture::readFile(path);

        // Renaming the second page to the first page's name would leave two pages sharing one
        // name.
        const CliRun run = runCli(in(QStringLiteral("pages"), QStringLiteral("泵站 Nord"),
                                      QStringLiteral("Übersicht Pumpwerk Nord"))
            + QStringList { path });

        // Exit code 1 marks a drawing that failed; the usage errors in the next test exit with 2
        // instead.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out.split(QLatin1Char('\n')).value(0),
            path + QStringLiteral(": 0 replacements, 1 failure"));
        EXPECT_TRUE(run.err.contains(QStringLiteral("\"") + name
            + QStringLiteral("\" could not be saved: the pages \"Übersicht Pumpwerk Nord\" and "
                             "\"泵站 Nord\" would both be named \"Übersicht Pumpwerk Nord\"; each "
                             "page needs a name of its own. The file has not been changed.")))
            << run.err.toStdString();
        EXPECT_TRUE(DrawingFixture::readFile(path) == before);
    }
}

TEST(PlacesUsage, aPatternOrPlaceThatCannotBeUsedIsAUsageErrorThatShowsWhere)
{
    QTemporaryDir dir;
    const QString path
        = TestDrawings::copy(TestDrawings::fixture(QStringLiteral("text-beyond-shapes.vsdx")),
            dir.filePath(QStringLiteral("a.vsdx")));
    // Kept so the end of the test can show that neither the usage errors nor the dry run touched
    // the file.
    const QByteArray before = DrawingFixture::readFile(path);
    const QString sets = dir.filePath(QStringLiteral("sets.txt"));
    // Two sets, one per CRLF-ended line, with find and replacement split by ::. The second set's
    // find has no closing parenthesis, which the third case expects to be reported as set 2.
    DrawingFixture::writeFile(sets, "pump::fan\r\nP-(\\d+::Q\r\n");
    // Each message repeats the offending text after two spaces and puts a caret under the reported
    // character. E.g. SRV-(\d+ has 8 characters, so the error falls at character 9, just past its
    // end, and the caret follows 2 + 8 = 10 spaces.
    const struct
    {
        QStringList arguments;
        QString message;
    } cases[] = {
        { { QStringLiteral("--regex"), QStringLiteral("--find"), QStringLiteral("SRV-(\\d+"),
              QStringLiteral("--replace"), QStringLiteral("x") },
            QStringLiteral("brimwell-cli: --find is no valid regular expression: missing closing "
                           "parenthesis at character 9\n  SRV-(\\d+\n          ^\n") },
        { { QStringLiteral("--regex"), QStringLiteral("--find"), QStringLiteral("SRV-(\\d+)"),
              QStringLiteral("--replace"), QStringLiteral("host-$2") },
            QStringLiteral(
                "brimwell-cli: --replace does not fit the regular expression: the "
                "expression has no capture 2 (it has 1) at character 6\n  host-$2\n       ^\n") },
        { { QStringLiteral("--regex"), QStringLiteral("--sets"), sets },
            QStringLiteral("brimwell-cli: the find text of set 2 is no valid regular expression: "
                           "missing closing parenthesis at character 7\n  P-(\\d+\n        ^\n") },
        { { QStringLiteral("--in"), QStringLiteral("text,shapes"), QStringLiteral("--find"),
              QStringLiteral("a"), QStringLiteral("--replace"), QStringLiteral("b") },
            QStringLiteral("brimwell-cli: --in takes text, data, user, pages, comments, links, "
                           "properties, headers, names or all, separated by commas, not "
                           "\"shapes\"") },
    };
    // Each usage error exits with 2 and prints nothing on standard output, and standard error must
    // open with its message; startsWith allows more text after it.
    for (const auto &c : cases) {
        const CliRun run = runCli(c.arguments + QStringList { path });
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // Without --regex the same texts are plain and fine.
    const CliRun plain = runCli({ QStringLiteral("--find"), QStringLiteral("SRV-(\\d+"),
        QStringLiteral("--replace"), QStringLiteral("$2"), QStringLiteral("--dry-run"), path });
    // Without --regex, SRV-(\d+ and $2 are plain text, so the same pattern and replacement are
    // accepted; --dry-run keeps the file as it was.
    EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_EQ(DrawingFixture::readFile(path), before);
}

// What replacing "Eastmere" by "Westford" changes in the drawing every-place, by place: the
// bytes of the parts that hold it, each occurring once in its part.
std::map<QString, std::vector<Edit>> everyPlaceEdits(const QString &extension)
{
    // The package spreads the places over several parts, while the XML drawing holds them all in
    // its single drawing entry.
    if (extension == QStringLiteral(".vsdx")) {
        const QString page = QStringLiteral("visio/pages/page1.xml");
        const QString pages = QStringLiteral("visio/pages/pages.xml");
        const QString document = QStringLiteral("visio/document.xml");
        const QString core = QStringLiteral("docProps/core.xml");
        const QString app = QStringLiteral("docProps/app.xml");
        // In the links Address the lowercase eastmere is still found, and the replacement is
        // written as given, giving Westford-srv. The edits listed under pages include the link
        // SubAddress that names the renamed page.
        return {
            { QStringLiteral("text"),
                { { page, "<cp IX='0'/>Pump of Eastmere", "<cp IX='0'/>Pump of Westford" } } },
            { QStringLiteral("names"),
                { { page, "NameU='Eastmere pump' Name='Eastmere pump'",
                    "NameU='Eastmere pump' Name='Westford pump'" } } },
            // The SubAddress that names a page is left to the page's rename; the one that
            // names none is a text like the others. The master's link stays.
            { QStringLiteral("links"),
                { { page, "V='Eastmere plans'", "V='Westford plans'" },
                    { page, "V='\\\\eastmere-srv\\plans\\pump.pdf'",
                        "V='\\\\Westford-srv\\plans\\pump.pdf'" },
                    { page, "V='Notes on Eastmere'", "V='Notes on Westford'" },
                    { page, "V='Eastmere office'", "V='Westford office'" } } },
            { QStringLiteral("pages"),
                { { pages, "Name='Eastmere notes'", "Name='Westford notes' IsCustomName='1'" },
                    { page, "V='Eastmere notes'", "V='Westford notes'" } } },
            { QStringLiteral("data"),
                { { pages, "V='Eastmere works'", "V='Westford works'" },
                    { document, "V='Eastmere Water'", "V='Westford Water'" } } },
            { QStringLiteral("user"),
                { { pages, "V='Eastmere water'", "V='Westford water'" },
                    { document, "V='Eastmere' U='STR'", "V='Westford' U='STR'" } } },
            { QStringLiteral("properties"),
                { { core, ">Eastmere plant<", ">Westford plant<" },
                    { core, ">Eastmere water supply<", ">Westford water supply<" },
                    { core, ">Eastmere office<", ">Westford office<" },
                    { core, ">Eastmere; pumps<", ">Westford; pumps<" },
                    { core, ">Plans of the Eastmere works<", ">Plans of the Westford works<" },
                    { core, ">Eastmere plans<", ">Westford plans<" },
                    { app, ">Eastmere works manager<", ">Westford works manager<" },
                    { app, ">Eastmere Water Ltd<", ">Westford Water Ltd<" },
                    { QStringLiteral("docProps/custom.xml"), ">Eastmere<", ">Westford<" } } },
            { QStringLiteral("headers"),
                { { document, ">Eastmere &amp;&amp; Sons &amp;p of &amp;P<",
                      ">Westford &amp;&amp; Sons &amp;p of &amp;P<" },
                    { document, ">&amp;&amp;pEastmere<", ">&amp;&amp;pWestford<" },
                    { document, ">&amp;n - Eastmere<", ">&amp;n - Westford<" },
                    { document, ">Eastmere&amp;&amp;<", ">Westford&amp;&amp;<" } } },
        };
    }
    // In the XML drawing, links and properties are elements such as Description, SubAddress and
    // Title instead of V attributes, and the custom property is found by its PropType;
    // everyPlaceLines gives one line per place for both formats.
    const QString drawing = QStringLiteral("drawing");
    return {
        { QStringLiteral("text"),
            { { drawing, "<cp IX='0'/>Pump of Eastmere", "<cp IX='0'/>Pump of Westford" } } },
        { QStringLiteral("names"),
            { { drawing, "NameU='Eastmere pump' Name='Eastmere pump'",
                "NameU='Eastmere pump' Name='Westford pump'" } } },
        { QStringLiteral("links"),
            { { drawing, "<Description>Eastmere plans<", "<Description>Westford plans<" },
                { drawing, "<Address>\\\\eastmere-srv\\plans\\pump.pdf<",
                    "<Address>\\\\Westford-srv\\plans\\pump.pdf<" },
                { drawing, "<Description>Notes on Eastmere<", "<Description>Notes on Westford<" },
                { drawing, "<SubAddress>Eastmere office<", "<SubAddress>Westford office<" } } },
        { QStringLiteral("pages"),
            { { drawing, "Name='Eastmere notes'", "Name='Westford notes'" },
                { drawing, "<SubAddress>Eastmere notes<", "<SubAddress>Westford notes<" } } },
        { QStringLiteral("data"),
            { { drawing, ">Eastmere works<", ">Westford works<" },
                { drawing, ">Eastmere Water<", ">Westford Water<" } } },
        { QStringLiteral("user"),
            { { drawing, ">Eastmere water<", ">Westford water<" },
                { drawing, "<Value Unit='STR'>Eastmere<", "<Value Unit='STR'>Westford<" } } },
        { QStringLiteral("properties"),
            { { drawing, "<Title>Eastmere plant<", "<Title>Westford plant<" },
                { drawing, ">Eastmere water supply<", ">Westford water supply<" },
                { drawing, "<Creator>Eastmere office<", "<Creator>Westford office<" },
                { drawing, ">Eastmere works manager<", ">Westford works manager<" },
                { drawing, ">Eastmere Water Ltd<", ">Westford Water Ltd<" },
                { drawing, "<Category>Eastmere plans<", "<Category>Westford plans<" },
                { drawing, ">Eastmere; pumps<", ">Westford; pumps<" },
                { drawing, ">Plans of the Eastmere works<", ">Plans of the Westford works<" },
                { drawing, "PropType='String'>Eastmere<", "PropType='String'>Westford<" } } },
        { QStringLiteral("headers"),
            { { drawing, ">Eastmere &amp;&amp; Sons &amp;p of &amp;P<",
                  ">Westford &amp;&amp; Sons &amp;p of &amp;P<" },
                { drawing, ">&amp;&amp;pEastmere<", ">&amp;&amp;pWestford<" },
                { drawing, ">&amp;n - Eastmere<", ">&amp;n - Westford<" },
                { drawing, ">Eastmere&amp;&amp;<", ">Westford&amp;&amp;<" } } },
    };
}

// The line of a drawing when only that place is searched.
const std::map<QString, QString> everyPlaceLines = {
    { QStringLiteral("text"), QStringLiteral("1 replacement") },
    { QStringLiteral("names"), QStringLiteral("1 replacement: 1 names") },
    { QStringLiteral("links"),
        QStringLiteral(
            "4 replacements: 4 links (2 in values inherited from masters, left alone)") },
    { QStringLiteral("pages"), QStringLiteral("1 replacement: 1 pages") },
    { QStringLiteral("data"), QStringLiteral("2 replacements: 2 data") },
    { QStringLiteral("user"), QStringLiteral("2 replacements: 2 user") },
    { QStringLiteral("properties"), QStringLiteral("9 replacements: 9 properties") },
    { QStringLiteral("headers"), QStringLiteral("4 replacements: 4 headers") },
    { QStringLiteral("all"),
        QStringLiteral("24 replacements: 1 text, 2 data, 2 user, 1 pages, 4 links, 9 properties, "
                       "4 headers, 1 names (2 in values inherited from masters, left alone)") },
};

// One EveryPlace case: the fixture format and the --in value to search.
struct EveryPlaceCase
{
    // E.g. "links alone in a package" or "every place in an XML drawing".
    std::string name;
    QString extension;
    // A key of everyPlaceLines: a single place, or all.
    QString place; // as --in takes it
};

std::vector<EveryPlaceCase> everyPlaceCases()
{
    std::vector<EveryPlaceCase> cases;
    for (const QString &extension : { QStringLiteral(".vsdx"), QStringLiteral(".vdx") }) {
        // The map is walked in key order, so cases come in the order of their places; its nine
        // keys, all included, give 2 × 9 = 18 cases.
        for (const auto &[place, line] : everyPlaceLines) {
            const std::string what = place == QStringLiteral("all")
                ? std::string("every place")
                : place.toStdString() + " alone";
            cases.push_back({ what
                    + (extension == QStringLiteral(".vsdx") ? " in a package"
                                                            : " in an XML drawing"),
                extension, place });
        }
    }
    return cases;
}

// Prints only the name, so googletest shows a readable case instead of the case's bytes.
void PrintTo(const EveryPlaceCase &c, std::ostream *out)
{
    *out << c.name;
}

// A parameterised fixture with no state of its own; each case copies the every-place fixture
// afresh.
class EveryPlace : public testing::TestWithParam<EveryPlaceCase>
{
};

// A place searched alone changes exactly its bytes and leaves every other place as it was;
// "all" changes all of them. libvisio reads the changed drawing and shows what it can read of
// it: the text, the page names, a package's properties.
TEST_P(EveryPlace, changesExactlyItsBytesAndLeavesTheOthers)
{
    const EveryPlaceCase &c = GetParam();
    QTemporaryDir dir;
    const QString name = QStringLiteral("every-place") + c.extension;
    const QString path = TestDrawings::copy(TestDrawings::fixture(name), dir.filePath(name));
    const DrawingFixture::Entries before = partsOf(path);

    const CliRun run = runCli(
        in(c.place, QStringLiteral("Eastmere"), QStringLiteral("Westford")) + QStringList { path });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // For all, the line sums the single places: 1 text + 2 data + 2 user + 1 pages + 4 links + 9
    // properties + 4 headers + 1 names = 24. Pages counts 1 although it has two edits, because the
    // SubAddress that follows the rename is not counted.
    EXPECT_EQ(run.out.split(QLatin1Char('\n')).value(0).toStdString(),
        (path + QStringLiteral(": ") + everyPlaceLines.at(c.place)).toStdString());

    const std::map<QString, std::vector<Edit>> edits = everyPlaceEdits(c.extension);
    QStringList changed;
    // changed lists the places whose edits are expected: the searched place alone, or every key of
    // the edit map for all, which is not itself a key.
    for (const auto &[place, placeEdits] : edits) {
        if (c.place == place || c.place == QStringLiteral("all"))
            changed << place;
    }
    DrawingFixture::Entries expected = before;
    // Edits of different places can fall in the same part; each text is searched for in the bytes
    // as the earlier edits left them.
    for (const QString &place : changed) {
        for (const Edit &edit : edits.at(place)) {
            bool found = false;
            for (auto &[part, bytes] : expected) {
                if (part != edit.part)
                    continue;
                found = true;
                // Ends the test when an edit's text does not occur exactly once at the moment it
                // is applied.
                ASSERT_EQ(bytes.count(edit.before), 1) << edit.before.toStdString();
                bytes.replace(edit.before, edit.after);
            }
            ASSERT_TRUE(found) << edit.part.toStdString();
        }
    }
    const DrawingFixture::Entries after = partsOf(path);
    ASSERT_EQ(after.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(after[i].first, expected[i].first);
        EXPECT_EQ(after[i].second.toStdString(), expected[i].second.toStdString())
            << after[i].first.toStdString();
    }

    // vsd2raw must parse the written file; an empty result fails the test with the message below.
    const std::optional<QString> raw = IndependentReader::output(QStringLiteral("vsd2raw"), path);
    ASSERT_TRUE(raw) << "vsd2raw could not read the written drawing";
    // Each marker must appear exactly when its place was searched, so a search of one place that
    // also changed another fails as well.
    EXPECT_EQ(raw->contains(QStringLiteral("insertText (Pump of Westford)")),
        changed.contains(QStringLiteral("text")));
    EXPECT_EQ(raw->contains(QStringLiteral("draw:name: Westford notes")),
        changed.contains(QStringLiteral("pages")));
    // Properties are checked only for packages, the one format whose properties the header comment
    // says libvisio shows.
    if (c.extension == QStringLiteral(".vsdx")) {
        EXPECT_EQ(raw->contains(QStringLiteral("dc:title: Westford plant")),
            changed.contains(QStringLiteral("properties")));
        EXPECT_EQ(raw->contains(QStringLiteral("librevenge:company: Westford Water Ltd")),
            changed.contains(QStringLiteral("properties")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPlace, EveryPlace, testing::ValuesIn(everyPlaceCases()), TestNames::BySentence());

// The drawing every-place with one thing changed before the run, and what the run makes of it.
struct EditedPlaceCase
{
    std::string name;
    QString extension;
    QString place; // as --in takes it
    // Applied before the run to the one spot where its text occurs, with the file written back.
    Edit edit; // made before the run
    QString line; // what follows "PATH: " on the drawing's line
    // Must occur exactly once in the edited part after the run; in the cases that leave the value
    // alone it still holds Eastmere.
    QByteArray written; // what the changed part then holds where the edit was
};

void PrintTo(const EditedPlaceCase &c, std::ostream *out)
{
    *out << c.name;
}

// Counts against the unedited every-place run: without PropType the custom property is still text,
// 9 properties; as a Number it is skipped, 9 − 1 = 8; a deleted link row drops one, 4 − 1 = 3; a
// SubAddress that only starts with a page name is replaced as text, and the count stays 4.
const EditedPlaceCase editedPlaceCases[] = {
    { "a custom property without a type is text", QStringLiteral(".vdx"),
        QStringLiteral("properties"),
        { drawingPart, "<CustomProp Name='Client' NameU='Client' PropType='String'>",
            "<CustomProp Name='Client' NameU='Client'>" },
        QStringLiteral("9 replacements: 9 properties"),
        "<CustomProp Name='Client' NameU='Client'>Westford</CustomProp>" },
    { "a custom property of another type is left alone", QStringLiteral(".vdx"),
        QStringLiteral("properties"),
        { drawingPart, "<CustomProp Name='Client' NameU='Client' PropType='String'>",
            "<CustomProp Name='Client' NameU='Client' PropType='Number'>" },
        QStringLiteral("8 replacements: 8 properties"),
        "<CustomProp Name='Client' NameU='Client' PropType='Number'>Eastmere</CustomProp>" },
    { "a deleted link row is left alone in a package", QStringLiteral(".vsdx"),
        QStringLiteral("links"), { pagePart, "<Row N='Row_3'>", "<Row N='Row_3' Del='1'>" },
        QStringLiteral("3 replacements: 3 links (2 in values inherited from masters, left alone)"),
        "<Row N='Row_3' Del='1'><Cell N='Description' V=''/><Cell N='Address' V=''/><Cell "
        "N='SubAddress' V='Eastmere office'/>" },
    { "a deleted link row is left alone in an XML drawing", QStringLiteral(".vdx"),
        QStringLiteral("links"),
        { drawingPart, "<Hyperlink NameU='Row_3' ID='3'>",
            "<Hyperlink NameU='Row_3' ID='3' Del='1'>" },
        QStringLiteral("3 replacements: 3 links (2 in values inherited from masters, left alone)"),
        "<Hyperlink NameU='Row_3' ID='3' Del='1'><Description></Description><Address></Address>"
        "<SubAddress>Eastmere office</SubAddress>" },
    // Only a page's name, alone or before "/", leads to the page.
    { "a SubAddress that only starts with a page's name is a text in a package",
        QStringLiteral(".vsdx"), QStringLiteral("links"),
        { pagePart, "V='Eastmere office'", "V='Eastmere notes 2'" },
        QStringLiteral("4 replacements: 4 links (2 in values inherited from masters, left alone)"),
        "V='Westford notes 2'" },
    { "a SubAddress that only starts with a page's name is a text in an XML drawing",
        QStringLiteral(".vdx"), QStringLiteral("links"),
        { drawingPart, "<SubAddress>Eastmere office<", "<SubAddress>Eastmere notes 2<" },
        QStringLiteral("4 replacements: 4 links (2 in values inherited from masters, left alone)"),
        "<SubAddress>Westford notes 2<" },
};

// A parameterised fixture with no state of its own; each case edits its own copy of every-place.
class EditedPlace : public testing::TestWithParam<EditedPlaceCase>
{
};

TEST_P(EditedPlace, isChangedOrLeftAsItsKindSays)
{
    const EditedPlaceCase &c = GetParam();
    QTemporaryDir dir;
    const QString name = QStringLiteral("every-place") + c.extension;
    const QString path = TestDrawings::copy(TestDrawings::fixture(name), dir.filePath(name));
    // The edit is applied to the inflated parts, then the file is written back: zipped again for a
    // package, or as the single entry's bytes for an XML drawing.
    DrawingFixture::Entries parts = partsOf(path);
    for (auto &[part, bytes] : parts) {
        if (part != c.edit.part)
            continue;
        // Asserted for each part whose name matches the edit's part.
        ASSERT_EQ(bytes.count(c.edit.before), 1) << c.edit.before.toStdString();
        bytes.replace(c.edit.before, c.edit.after);
    }
    DrawingFixture::writeFile(path,
        c.extension == QStringLiteral(".vsdx") ? DrawingFixture::zip(parts) : parts.front().second);

    const CliRun run = runCli(
        in(c.place, QStringLiteral("Eastmere"), QStringLiteral("Westford")) + QStringList { path });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.split(QLatin1Char('\n')).value(0).toStdString(),
        (path + QStringLiteral(": ") + c.line).toStdString());
    // Only the edited part is searched for written, and only for a single occurrence; other parts
    // are not compared in this test.
    for (const auto &[part, bytes] : partsOf(path)) {
        if (part == c.edit.part) {
            EXPECT_EQ(bytes.count(c.written), 1) << bytes.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPlace, EditedPlace, testing::ValuesIn(editedPlaceCases), TestNames::BySentence());

// The escape codes of a header or footer are no text: a match is never made of one nor takes
// one in, "&&" is the one ampersand it prints, and an ampersand the replacement brings is
// written as one.
TEST(PlacesHeaders, escapeCodesAreKeptAndAnAmpersandIsALiteralOne)
{
    // Each case runs on a fresh copy of every-place, whose header and footer hold literal && and
    // the codes &p, &P, &n, &f, &e, &d, &t and &D; the written XML shows each ampersand as &amp;.
    const struct
    {
        const char *what;
        QStringList arguments;
        // The expected count in the summary line, all of it in headers.
        int replacements;
        std::vector<QByteArray> texts; // elements of the written header and footer
    } cases[] = {
        { "\"&\" finds only the literal ampersands",
            in(QStringLiteral("headers"), QStringLiteral("&"), QStringLiteral("and")), 3,
            { "<HeaderLeft>Eastmere and Sons &amp;p of &amp;P</HeaderLeft>",
                "<HeaderCenter>&amp;f&amp;e</HeaderCenter>",
                "<HeaderRight>&amp;d &amp;t &amp;D</HeaderRight>",
                "<FooterLeft>andpEastmere</FooterLeft>",
                "<FooterRight>Eastmereand</FooterRight>" } },
        { "a letter of a code is not found",
            in(QStringLiteral("headers"), QStringLiteral("p"), QStringLiteral("q"),
                { QStringLiteral("--match-case") }),
            1,
            { "<HeaderLeft>Eastmere &amp;&amp; Sons &amp;p of &amp;P</HeaderLeft>",
                "<FooterLeft>&amp;&amp;qEastmere</FooterLeft>" } },
        { "\"&p\" finds a literal ampersand before a p, never the page number",
            in(QStringLiteral("headers"), QStringLiteral("&p"), QStringLiteral("X")), 1,
            { "<HeaderLeft>Eastmere &amp;&amp; Sons &amp;p of &amp;P</HeaderLeft>",
                "<FooterLeft>XEastmere</FooterLeft>" } },
        { "an ampersand brought in is written doubled",
            in(QStringLiteral("headers"), QStringLiteral("Sons"), QStringLiteral("&p")), 1,
            { "<HeaderLeft>Eastmere &amp;&amp; &amp;&amp;p &amp;p of &amp;P</HeaderLeft>" } },
        { "a match does not reach across a code",
            in(QStringLiteral("headers"), QStringLiteral("d t"), QStringLiteral("X")), 0,
            { "<HeaderRight>&amp;d &amp;t &amp;D</HeaderRight>" } },
        // "&&" is text: the stretch before the page number starts "Eastmere & Sons ".
        { "a regular expression sees each stretch of text between codes",
            in(QStringLiteral("headers"), QStringLiteral("^(\\w+)"), QStringLiteral("[$1]"),
                { QStringLiteral("--regex") }),
            2,
            { "<HeaderLeft>[Eastmere] &amp;&amp; Sons &amp;p of &amp;P</HeaderLeft>",
                "<FooterLeft>&amp;&amp;pEastmere</FooterLeft>",
                "<FooterCenter>&amp;n - Eastmere</FooterCenter>",
                "<FooterRight>[Eastmere]&amp;&amp;</FooterRight>" } },
    };
    // E.g. in the first case, && occurs as text in HeaderLeft, FooterLeft and FooterRight, so &
    // matches 3 times and each && becomes and, while &p, &P, &f and the other codes stay.
    for (const char *extension : { ".vsdx", ".vdx" }) {
        // In the regex case, ^ anchors at each stretch between codes: the stretches in HeaderLeft
        // and FooterRight start with Eastmere, the one in FooterLeft starts with a literal
        // ampersand and the one after &n starts with a space, giving 2 matches.
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + extension);
            QTemporaryDir dir;
            const QString name = QStringLiteral("every-place") + QLatin1String(extension);
            const QString path
                = TestDrawings::copy(TestDrawings::fixture(name), dir.filePath(name));
            const CliRun run
                = runCli(c.arguments + QStringList { QStringLiteral("--verbose"), path });
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            // Builds the expected summary: 1 gives "1 replacement: 1 headers", 3 gives "3
            // replacements: 3 headers", and 0 gives "0 replacements" with no breakdown.
            const QString count = c.replacements == 0
                ? QStringLiteral("0 replacements")
                : QStringLiteral("%1 replacement%2: %1 headers")
                      .arg(c.replacements)
                      .arg(c.replacements == 1 ? QString() : QStringLiteral("s"));
            EXPECT_EQ(
                run.out.split(QLatin1Char('\n')).value(0), path + QStringLiteral(": ") + count);
            QByteArray written;
            // The header and footer are in visio/document.xml in a package and in the single
            // drawing entry otherwise; written keeps the last part with either name.
            for (const auto &[part, bytes] : partsOf(path)) {
                if (part == QStringLiteral("visio/document.xml") || part == drawingPart)
                    written = bytes;
            }
            // Each listed element must occur in the written part; unlisted elements are not
            // checked.
            for (const QByteArray &text : c.texts)
                EXPECT_TRUE(written.contains(text)) << text.toStdString();
        }
    }
}

// A dry run tells, record for record, what the run that saves then does, and leaves the file
// as it was.
TEST(PlacesDryRun, previewsEveryPlaceAsTheSaveThenWritesIt)
{
    for (const char *extension : { ".vsdx", ".vdx" }) {
        SCOPED_TRACE(extension);
        QTemporaryDir dir;
        const QString name = QStringLiteral("every-place") + QLatin1String(extension);
        const QString path = TestDrawings::copy(TestDrawings::fixture(name), dir.filePath(name));
        const QByteArray before = DrawingFixture::readFile(path);
        // The same options serve both runs and search all places for lowercase eastmere, which the
        // default search matches in any case.
        const QStringList arguments
            = in(QStringLiteral("all"), QStringLiteral("eastmere"), QStringLiteral("Westford"));

        const QString preview = dir.filePath(QStringLiteral("preview.jsonl"));
        const CliRun dry = runCli(arguments
            + QStringList {
                QStringLiteral("--dry-run"), QStringLiteral("--report"), preview, path });
        EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
        // The dry run writes its report but leaves the drawing byte for byte as it was.
        EXPECT_TRUE(DrawingFixture::readFile(path) == before);

        const QString done = dir.filePath(QStringLiteral("done.jsonl"));
        const CliRun run
            = runCli(arguments + QStringList { QStringLiteral("--report"), done, path });
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The saving run must change the file, so the report it writes comes from a real save.
        EXPECT_FALSE(DrawingFixture::readFile(path) == before);
        const QByteArray previewed = DrawingFixture::readFile(preview);
        // The preview holds 27 newline characters and must equal the saving run's report byte for
        // byte, records and their order included.
        EXPECT_EQ(previewed.count('\n'), 27);
        EXPECT_EQ(previewed.toStdString(), DrawingFixture::readFile(done).toStdString());
        // Each kind of record names its place and cell.
        QStringList records;
        // Splitting at the final newline leaves an empty last piece; it parses to an empty object
        // and adds the record " ", which the checks below never look for.
        for (const QByteArray &line : previewed.split('\n')) {
            const QJsonObject record = QJsonDocument::fromJson(line).object();
            records << record.value(QLatin1String("place")).toString() + QLatin1Char(' ')
                    + record.value(QLatin1String("cell")).toString();
        }
        // A names record carries an empty cell, hence the trailing space in "names "; the pages
        // record names the link SubAddress that followed the page's rename.
        for (const char *record :
            { "links Hyperlink.Row_1.Address", "pages Hyperlink.Row_2.SubAddress",
                "headers FooterLeft", "names ", "properties Company", "data Client", "user Owner" })
            EXPECT_TRUE(records.contains(QLatin1String(record))) << record;
    }
}

// Every drawing of the corpus, every place searched, with a pattern that matches nothing and
// with one that matches much but gives back what it found: no file changes by a byte.
TEST(PlacesOnTheCorpus, nothingChangesWhereNothingIsReplaced)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    QTemporaryDir dir;
    const QDir corpus(TestDrawings::corpusFolder());
    // Paths of copies of every corpus file whose lowercased suffix is in the list, each with its
    // original bytes; files with other suffixes are skipped.
    std::vector<std::pair<QString, QByteArray>> originals;
    for (const QString &name : corpus.entryList(QDir::Files)) {
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (!QStringList { QStringLiteral("vsdx"), QStringLiteral("vsdm"), QStringLiteral("vssx"),
                QStringLiteral("vstx"), QStringLiteral("vdx"), QStringLiteral("vsx"),
                QStringLiteral("vtx") }
                 .contains(suffix))
            continue;
        const QString path = TestDrawings::copy(corpus.filePath(name), dir.filePath(name));
        originals.emplace_back(path, DrawingFixture::readFile(path));
    }
    // An empty selection fails instead of passing without checking anything.
    ASSERT_FALSE(originals.empty());
    const QStringList everywhere = { QStringLiteral("--in"), QStringLiteral("all") };
    // The first pattern occurs nowhere; the second matches any whole word e and replaces it with
    // its own capture, so matches are made while the text stays equal.
    const QStringList runs[] = {
        everywhere
            + QStringList { QStringLiteral("--find"), QStringLiteral("\u2603 nowhere \u2603"),
                QStringLiteral("--replace"), QStringLiteral("x") },
        everywhere
            + QStringList { QStringLiteral("--regex"), QStringLiteral("--whole-words"),
                QStringLiteral("--find"), QStringLiteral("(e)"), QStringLiteral("--replace"),
                QStringLiteral("$1") },
    };
    for (const QStringList &arguments : runs) {
        // The folder is given as the only path, so each run processes every copied drawing at
        // once.
        const CliRun run = runCli(arguments + QStringList { dir.path() });
        // Exit code 1, the code for a drawing that failed, is accepted; either way, no file may
        // change.
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral(" drawings, "))) << run.out.toStdString();
        // Every copy is compared with its original bytes after each run, so the second run also
        // sees the files as the first run left them.
        for (const auto &[path, bytes] : originals)
            EXPECT_TRUE(DrawingFixture::readFile(path) == bytes) << path.toStdString();
    }
}

} // namespace
