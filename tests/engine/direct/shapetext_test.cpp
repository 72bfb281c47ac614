/*
 * Runs the shape text tests through EngineFixture. Each test writes a drawing (pages of shape
 * markup plus masters), reaches a shape by a path of one-based indices, then reads or sets its
 * characters or shape data. After saving, it compares the page bytes with the fixture's own
 * rendering of the expected drawing. Every case table runs once per format, Package first and then
 * Xml, under a test name built from the format and the case's sentence. Field cases build their
 * sheets with sheetMarkup, so one Sheet gives the markup of either format.
 */
#include "enginefixture.h"
#include "testnames.h"

#include "core/failure.h"

#include <gtest/gtest.h>

using DrawingFixture::Drawing;
using Format = EngineFixture::Format;

namespace {

// Master markup for a group with its own text whose one member, ID 6, has text too. Instances use
// it with Master='3', and their member points at it with MasterShape='6'.
const QByteArray groupMaster
    = "<Shape ID='5' Type='Group'><Text>Group\r\n</Text><Shapes>"
      "<Shape ID='6' Type='Shape'><Text>Member\r\n</Text></Shape></Shapes></Shape>";

// A text edit as document replacement makes it, and the page it must leave behind. The Text
// elements are alike in both formats, so every case runs on both.
struct TextCase
{
    // The sentence the test name is built from.
    const char *name;
    // Masters written along with the page; empty when no shape of the case uses one.
    std::vector<DrawingFixture::Master> masters;
    // Markup of the one page written before the edit.
    QByteArray before;
    // One-based path to the shape: { 1 } is the first top-level shape and { 1, 1 } that shape's
    // first member.
    std::vector<int> shape;
    // Text expected before the edit. Markers and the final paragraph mark do not show in it, and
    // an inherited field reads as U+FFFC.
    QString read;
    // Text set on the shape; a null QString empties it.
    QString write;
    // Page markup the save must produce, rendered by the fixture like the page it is compared
    // with.
    QByteArray after;
};

// In the last case the page's other text ends in a bare line feed, so the rewritten "B" gets "\n"
// as its final mark, not "\r\n", even though it had no mark before.
const TextCase textCases[] = {
    { "a word in the shape's own text", {},
        "<Shape ID='1' Type='Shape'><Text>Pump P-101\r\n</Text></Shape>", { 1 },
        QStringLiteral("Pump P-101"), QStringLiteral("Pump P-201"),
        "<Shape ID='1' Type='Shape'><Text>Pump P-201\r\n</Text></Shape>" },
    { "a match across a formatting run", {},
        "<Shape ID='1' Type='Shape'><Text><cp IX='0'/>Hel<cp IX='1'/>lo World\r\n</Text></Shape>",
        { 1 }, QStringLiteral("Hello World"), QStringLiteral("Howdy World"),
        "<Shape ID='1' Type='Shape'><Text><cp IX='0'/>Howdy<cp IX='1'/> World\r\n</Text></Shape>" },
    { "a member's own text", {},
        "<Shape ID='1' Type='Group'><Shapes><Shape ID='2' "
        "Type='Shape'><Text>Inner\r\n</Text></Shape>"
        "</Shapes></Shape>",
        { 1, 1 }, QStringLiteral("Inner"), QStringLiteral("Outer"),
        "<Shape ID='1' Type='Group'><Shapes><Shape ID='2' "
        "Type='Shape'><Text>Outer\r\n</Text></Shape>"
        "</Shapes></Shape>" },
    { "an instance's inherited text becomes its own",
        { { "2", "<Shape ID='5' Type='Shape'><Text><cp IX='0'/>Master text\r\n</Text></Shape>" } },
        "<Shape ID='1' Type='Shape' Master='2'/>", { 1 }, QStringLiteral("Master text"),
        QStringLiteral("Local text"),
        "<Shape ID='1' Type='Shape' Master='2'><Text><cp IX='0'/>Local text\r\n</Text></Shape>" },
    { "a group's own new text goes before its members", { { "3", groupMaster } },
        "<Shape ID='1' Type='Group' Master='3'><Shapes><Shape ID='2' Type='Shape' MasterShape='6'/>"
        "</Shapes></Shape>",
        { 1 }, QStringLiteral("Group"), QStringLiteral("Team"),
        "<Shape ID='1' Type='Group' Master='3'><Text>Team\r\n</Text><Shapes><Shape ID='2' "
        "Type='Shape' MasterShape='6'/></Shapes></Shape>" },
    { "a member inherits from its master shape", { { "3", groupMaster } },
        "<Shape ID='1' Type='Group' Master='3'><Shapes><Shape ID='2' Type='Shape' MasterShape='6'/>"
        "</Shapes></Shape>",
        { 1, 1 }, QStringLiteral("Member"), QStringLiteral("Part"),
        "<Shape ID='1' Type='Group' Master='3'><Shapes><Shape ID='2' Type='Shape' "
        "MasterShape='6'><Text>Part\r\n</Text></Shape></Shapes></Shape>" },
    { "an inherited field stays a field and reads as an object character",
        { { "2",
            "<Shape ID='5' Type='Shape'><Text>Name: <fld "
            "IX='0'>Server</fld>\r\n</Text></Shape>" } },
        "<Shape ID='1' Type='Shape' Master='2'></Shape>", { 1 }, QStringLiteral("Name: \uFFFC"),
        QStringLiteral("Host: \uFFFC"),
        "<Shape ID='1' Type='Shape' Master='2'><Text>Host: <fld "
        "IX='0'>Server</fld>\r\n</Text></Shape>" },
    { "an emptied inherited text becomes an empty own text",
        { { "2", "<Shape ID='5' Type='Shape'><Text>Remove me\r\n</Text></Shape>" } },
        "<Shape ID='1' Type='Shape' Master='2'/>", { 1 }, QStringLiteral("Remove me"), QString(),
        "<Shape ID='1' Type='Shape' Master='2'><Text/></Shape>" },
    { "an emptied own text is written empty", {},
        "<Shape ID='1' Type='Shape'><Text><cp IX='0'/>Gone\r\n</Text></Shape>", { 1 },
        QStringLiteral("Gone"), QString(), "<Shape ID='1' Type='Shape'><Text/></Shape>" },
    { "a page with line-feed texts gets line feeds", {},
        "<Shape ID='1' Type='Shape'><Text>A\n</Text></Shape><Shape ID='2' "
        "Type='Shape'><Text>B</Text></Shape>",
        { 2 }, QStringLiteral("B"), QStringLiteral("C"),
        "<Shape ID='1' Type='Shape'><Text>A\n</Text></Shape><Shape ID='2' "
        "Type='Shape'><Text>C\n</Text></Shape>" },
};

// One format paired with one case; textParams copies every case once per format.
struct TextParam
{
    Format format;
    TextCase textCase;
};

class ShapeTextEdit : public testing::TestWithParam<TextParam>
{
};

// The reference taken from characters() stays in use across setText, so the new text must read
// back before any save. The comparison then goes through the same fixture writer for both sides,
// and the save must leave no stray files.
TEST_P(ShapeTextEdit, leavesThePageAsExpected)
{
    const TextParam &param = GetParam();
    const TextCase &c = param.textCase;
    EngineFixture fixture(param.format);
    // One page holding c.before, written with the case's masters.
    Drawing drawing { { { c.before } }, c.masters };
    fixture.write(drawing);
    Automation::Characters &characters = fixture.shape(c.shape).characters();
    // ASSERT rather than EXPECT: an edit on a text that read wrong would tell nothing.
    ASSERT_EQ(characters.text(), c.read);
    characters.setText(c.write);
    EXPECT_EQ(characters.text(), c.write);
    fixture.save();
    Drawing expected { { { c.after } }, c.masters };
    // The expected bytes come from pageBytesOf, not a literal, so whatever the format wraps around
    // the shapes is the same on both sides.
    EXPECT_EQ(fixture.pageBytes(), fixture.pageBytesOf(expected));
    EXPECT_TRUE(fixture.strayFiles().isEmpty());
}

// Builds the cross product of format and case, Package first; the ten cases above give twenty
// tests.
std::vector<TextParam> textParams()
{
    std::vector<TextParam> params;
    for (const Format format : { Format::Package, Format::Xml }) {
        for (const TextCase &c : textCases)
            params.push_back({ format, c });
    }
    return params;
}

// Prefixes "package " or "xml " so that each case appears once per format under a distinct name.
INSTANTIATE_TEST_SUITE_P(Cases, ShapeTextEdit, testing::ValuesIn(textParams()),
    [](const testing::TestParamInfo<TextParam> &info) {
        return TestNames::fromSentence(
            std::string(info.param.format == Format::Package ? "package " : "xml ")
            + info.param.textCase.name);
    });

// A shape's sheet in a drawing's format: its data row Size, the fields and user cells that
// compute from it, its text and its members.
struct Sheet
{
    // Value of the ID attribute; it also names the shape when a formula uses Sheet.N!.
    QByteArray id;
    // Written as the Type attribute; "Group" is needed for members to count.
    QByteArray type = "Shape";
    QByteArray size = "144GB"; // the value of Prop.Size
    // Each field's formula (as the attribute holds it) and the value it shows, by IX.
    std::vector<std::pair<QByteArray, QByteArray>> fields = {};
    // Each user cell's formula and value, named U0, U1...
    std::vector<std::pair<QByteArray, QByteArray>> users = {};
    // Inner markup of the Text element; when empty, no Text element is written at all.
    QByteArray text = {};
    // Nested shapes, written recursively inside one Shapes element.
    std::vector<Sheet> members = {};
};

// Writes a Sheet in either format. A package writes cells as Section, Row and Cell, with V holding
// the value, U the unit and F the formula. Xml writes Field, Prop and User elements, each holding
// a Value element whose text is the value. Rows get their index from their position: fields IX 0,
// 1…; user cells U0, U1…. Formulas go in unescaped, so the cases write them already
// attribute-escaped, as &amp; shows. For example, field { "=prop.SIZE", "144GB" } in a package
// becomes <Row IX='0'><Cell N='Value' V='144GB' U='STR' F='=prop.SIZE'/></Row>.
QByteArray sheetMarkup(Format format, const Sheet &sheet)
{
    const bool package = format == Format::Package;
    QByteArray out = "<Shape ID='" + sheet.id + "' Type='" + sheet.type + "'>";
    QByteArray fields;
    for (size_t i = 0; i < sheet.fields.size(); ++i) {
        const auto &[formula, shown] = sheet.fields[i];
        const QByteArray ix = QByteArray::number(qsizetype(i));
        fields += package ? "<Row IX='" + ix + "'><Cell N='Value' V='" + shown + "' U='STR' F='"
                + formula + "'/></Row>"
                          : "<Field IX='" + ix + "'><Value Unit='STR' F='" + formula + "'>" + shown
                + "</Value></Field>";
    }
    QByteArray users;
    for (size_t i = 0; i < sheet.users.size(); ++i) {
        const auto &[formula, value] = sheet.users[i];
        const QByteArray ix = QByteArray::number(qsizetype(i));
        users += package ? "<Row N='U" + ix + "'><Cell N='Value' V='" + value + "' U='STR' F='"
                + formula + "'/></Row>"
                         : "<User NameU='U" + ix + "' ID='" + ix + "'><Value Unit='STR' F='"
                + formula + "'>" + value + "</Value></User>";
    }
    // Package order: the Field section only when there are fields, then the Property section with
    // Size, then the User section only when there are user cells.
    if (package) {
        if (!fields.isEmpty())
            out += "<Section N='Field'>" + fields + "</Section>";
        out += "<Section N='Property'><Row N='Size'><Cell N='Value' V='" + sheet.size
            + "' U='STR'/></Row></Section>";
        if (!users.isEmpty())
            out += "<Section N='User'>" + users + "</Section>";
    } else {
        // Xml order: fields, the Size Prop, then user cells, with no enclosing sections.
        out += fields + "<Prop NameU='Size' ID='0'><Value Unit='STR'>" + sheet.size
            + "</Value></Prop>" + users;
    }
    if (!sheet.text.isEmpty())
        out += "<Text>" + sheet.text + "</Text>";
    if (!sheet.members.empty()) {
        out += "<Shapes>";
        for (const Sheet &member : sheet.members)
            out += sheetMarkup(format, member);
        out += "</Shapes>";
    }
    return out + "</Shape>";
}

// A shape data value changed, as a replacement changes it, and the fields that show it: the page
// as it must be written, and how many values computed from it are left for Visio.
struct FieldCase
{
    const char *name;
    // The shape written first; its Size row is the one shape data cell the test edits.
    Sheet before;
    // A find and replace made in the shape's text first, with its one occurrence.
    QString replacedText;
    // Spans passed with replacedText to setReplacedText; unused when replacedText is empty.
    std::vector<ReplacedSpan> spans;
    // The sheet expected after the save; its size is also the value the test writes into the Size
    // row.
    Sheet after;
    // What valuesLeftToCompute must return right after the new value is set.
    int leftToCompute;
};

// In the first two cases the field's row value and the fld element both become 300GB, and nothing
// is left. In the third only the group's Size changes. Its field formula and U0 still show 144GB
// and make up the count of 2. Its U1, Sheet.2!Prop.Size, names the member, and none of the
// member's cells are counted, not even Sheet.1!Prop.Size.
const FieldCase fieldCases[] = {
    { "a field of the cell in another letter case shows the new value",
        { "1", "Shape", "144GB", { { "=prop.SIZE", "144GB" } }, {},
            "Disk: <fld IX='0'>144GB</fld>\r\n" },
        {}, {},
        { "1", "Shape", "300GB", { { "=prop.SIZE", "300GB" } }, {},
            "Disk: <fld IX='0'>300GB</fld>\r\n" },
        0 },
    { "a field right after an addition at a match's end shows the new value there",
        { "1", "Shape", "144GB", { { "Prop.Size", "144GB" } }, {},
            "Disk<fld IX='0'>144GB</fld>\r\n" },
        QStringLiteral("Disks144GB"), { { 0, 4, 0, 5 } },
        { "1", "Shape", "300GB", { { "Prop.Size", "300GB" } }, {},
            "Disks<fld IX='0'>300GB</fld>\r\n" },
        0 },
    // A member's Prop.Size is the member's own cell, and Sheet.N!Prop.Size another shape's,
    // whichever way it reaches.
    { "a group's formulas are counted and its members' are not",
        { "1", "Group", "144GB", { { "Prop.Size&amp;\" disks\"", "144GB disks" } },
            { { "Prop.Size&amp;\" spare\"", "144GB spare" }, { "Sheet.2!Prop.Size", "144GB" } }, {},
            { { "2", "Shape", "144GB", { { "Prop.Size", "144GB" } },
                { { "PROP.SIZE&amp;\" spare\"", "144GB spare" }, { "Sheet.1!Prop.Size", "144GB" } },
                "<fld IX='0'>144GB</fld>\r\n" } } },
        {}, {},
        { "1", "Group", "300GB", { { "Prop.Size&amp;\" disks\"", "144GB disks" } },
            { { "Prop.Size&amp;\" spare\"", "144GB spare" }, { "Sheet.2!Prop.Size", "144GB" } }, {},
            { { "2", "Shape", "144GB", { { "Prop.Size", "144GB" } },
                { { "PROP.SIZE&amp;\" spare\"", "144GB spare" }, { "Sheet.1!Prop.Size", "144GB" } },
                "<fld IX='0'>144GB</fld>\r\n" } } },
        2 },
};

struct FieldParam
{
    Format format;
    FieldCase fieldCase;
};

// gtest calls this to print a failing parameter as its format and sentence instead of raw bytes.
void PrintTo(const FieldParam &param, std::ostream *out)
{
    *out << (param.format == Format::Package ? "package: " : "XML drawing: ")
         << param.fieldCase.name;
}

class ShapeFieldEdit : public testing::TestWithParam<FieldParam>
{
};

// Either format's sheet is first written as the drawing's only page. The optional text replacement
// runs next, so a field that moved inside the replaced text must still take the new value. The
// single shape data row is then set, and its count is checked before the save.
TEST_P(ShapeFieldEdit, showsTheNewValueAndCountsWhatIsLeftToCompute)
{
    const Format format = GetParam().format;
    const FieldCase &c = GetParam().fieldCase;
    EngineFixture fixture(format);
    fixture.write({ { { sheetMarkup(format, c.before) } } });
    // The second case replaces "Disk" with "Disks" in the text "Disk144GB", where 144GB is the
    // field; the field must end up after the added "s".
    if (!c.replacedText.isEmpty())
        fixture.shape({ 1 }).characters().setReplacedText(c.replacedText, c.spans);
    Automation::TextValues &data = fixture.shape({ 1 }).textCells(Automation::CellRows::ShapeData);
    // The sheet holds only the Size row, so item(1) below is that row.
    ASSERT_EQ(data.count(), 1);
    data.item(1).setText(QString::fromUtf8(c.after.size));
    EXPECT_EQ(data.item(1).valuesLeftToCompute(), c.leftToCompute);
    fixture.save();
    // Compared as std::string so that a failure prints the markup as text.
    EXPECT_EQ(fixture.pageBytes().toStdString(),
        fixture.pageBytesOf({ { { sheetMarkup(format, c.after) } } }).toStdString());
}

// Three cases in two formats give six tests.
std::vector<FieldParam> fieldParams()
{
    std::vector<FieldParam> params;
    for (const Format format : { Format::Package, Format::Xml }) {
        for (const FieldCase &c : fieldCases)
            params.push_back({ format, c });
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShapeFieldEdit, testing::ValuesIn(fieldParams()),
    [](const testing::TestParamInfo<FieldParam> &info) {
        return TestNames::fromSentence(
            std::string(info.param.format == Format::Package ? "package " : "xml ")
            + info.param.fieldCase.name);
    });

// Tests with no case table, each run once in each format.
class BothFormats : public testing::TestWithParam<Format>
{
};

// Shape 1 has its own text with a marker and a field; shape 2 inherits its text from master 2.
// Setting the same text, and also setting a different one and then taking it back, must leave
// every byte of the file as it was. Shape 2 must therefore gain no own Text element.
TEST_P(BothFormats, unchangedTextsLeaveTheFileUntouched)
{
    EngineFixture fixture(GetParam());
    fixture.write({ { { "<Shape ID='1' Type='Shape'><Text><cp IX='0'/>Own <fld IX='0'>f</fld>\r\n"
                        "</Text></Shape><Shape ID='2' Type='Shape' Master='2'/>" } },
        { { "2", "<Shape ID='5' Type='Shape'><Text>Inherited\r\n</Text></Shape>" } } });
    // The whole file, not only the page, so any change anywhere would show.
    const QByteArray before = fixture.fileBytes();
    for (int i = 1; i <= 2; ++i) {
        Automation::Characters &characters = fixture.shape({ i }).characters();
        const QString text = characters.text();
        characters.setText(text);
        // A change that is taken back is no change either.
        characters.setText(text + QStringLiteral(" more"));
        characters.setText(text);
    }
    // The inherited text still reads from the master after the round trips.
    EXPECT_EQ(fixture.shape({ 2 }).characters().text(), QStringLiteral("Inherited"));
    fixture.save();
    EXPECT_EQ(fixture.fileBytes(), before);
}

// An own Text element, even an empty one, takes the place of the master's "Hidden".
TEST_P(BothFormats, anOwnEmptyTextHidesTheMastersText)
{
    EngineFixture fixture(GetParam());
    fixture.write({ { { "<Shape ID='1' Type='Shape' Master='2'><Text/></Shape>" } },
        { { "2", "<Shape ID='5' Type='Shape'><Text>Hidden\r\n</Text></Shape>" } } });
    EXPECT_EQ(fixture.shape({ 1 }).characters().text(), QString());
}

// The master holds two top-level shapes, so the instance group takes text from neither. Its member
// still takes "Second" from shape 6 through MasterShape.
TEST_P(BothFormats, aMasterOfSeveralShapesGivesItsInstanceNoText)
{
    EngineFixture fixture(GetParam());
    fixture.write({ { { "<Shape ID='1' Type='Group' Master='2'><Shapes><Shape ID='2' Type='Shape' "
                        "MasterShape='6'/></Shapes></Shape>" } },
        { { "2",
            "<Shape ID='5' Type='Shape'><Text>First\r\n</Text></Shape>"
            "<Shape ID='6' Type='Shape'><Text>Second\r\n</Text></Shape>" } } });
    EXPECT_EQ(fixture.shape({ 1 }).characters().text(), QString());
    EXPECT_EQ(fixture.shape({ 1, 1 }).characters().text(), QStringLiteral("Second"));
}

// The second page written, with true and "Back", is listed last: pages.item(2) reads "two" and
// item(3) "back". On page 1 the shape with Del='1' is not counted, so top holds two shapes and
// item(2) is the group with ID 3. A plain shape has no members, nested groups are walked by index,
// and index 0 or one past the count throws Failure.
TEST_P(BothFormats, walksPagesShapesAndMembersInCollectionOrder)
{
    EngineFixture fixture(GetParam());
    fixture.write({ { { "<Shape ID='1' Type='Shape'><Text>one</Text></Shape>"
                        "<Shape ID='2' Type='Shape' Del='1'><Text>deleted</Text></Shape>"
                        "<Shape ID='3' Type='Group'><Text>group</Text><Shapes>"
                        "<Shape ID='4' Type='Shape'><Text>member</Text></Shape>"
                        "<Shape ID='5' Type='Group'><Shapes><Shape ID='6' "
                        "Type='Shape'><Text>deep</Text></Shape>"
                        "</Shapes></Shape></Shapes></Shape>" },
        { "<Shape ID='1' Type='Shape'><Text>back</Text></Shape>", true, "Back" },
        { "<Shape ID='1' Type='Shape'><Text>two</Text></Shape>", false, "Two" } } });
    Automation::Document &document = fixture.open();
    Automation::Pages &pages = document.pages();
    ASSERT_EQ(pages.count(), 3);
    EXPECT_EQ(pages.item(1).shapes().item(1).characters().text(), QStringLiteral("one"));
    EXPECT_EQ(pages.item(2).shapes().item(1).characters().text(), QStringLiteral("two"));
    EXPECT_EQ(pages.item(3).shapes().item(1).characters().text(), QStringLiteral("back"));
    Automation::Shapes &top = pages.item(1).shapes();
    ASSERT_EQ(top.count(), 2);
    EXPECT_EQ(top.item(2).characters().text(), QStringLiteral("group"));
    EXPECT_EQ(top.item(1).shapes().count(), 0);
    Automation::Shapes &members = top.item(2).shapes();
    ASSERT_EQ(members.count(), 2);
    EXPECT_EQ(members.item(1).characters().text(), QStringLiteral("member"));
    EXPECT_EQ(members.item(2).shapes().item(1).characters().text(), QStringLiteral("deep"));
    EXPECT_THROW(top.item(3), Failure);
    EXPECT_THROW(pages.item(0), Failure);
}

// The group with ID 1 takes Master='3' but lists no members of its own. Asking for its members
// must throw a Failure whose description mentions member shapes. FAIL reports when nothing was
// thrown.
TEST_P(BothFormats, anInstanceWhoseMembersOnlyTheMasterListsSaysSo)
{
    EngineFixture fixture(GetParam());
    fixture.write(
        { { { "<Shape ID='1' Type='Group' Master='3'/><Shape ID='7' Type='Shape' Master='3'/>" } },
            { { "3", groupMaster } } });
    try {
        fixture.shape({ 1 }).shapes();
        FAIL() << "the members were not reported";
    } catch (const Failure &failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("member shapes")));
    }
    // A shape that says it is no group has no members, whatever its master is.
    EXPECT_EQ(fixture.shape({ 2 }).shapes().count(), 0);
}

// U+0007 is refused by setText with a Failure. The text then reads as before, and the saved file
// is byte for byte the same.
TEST_P(BothFormats, aTextWithACharacterTheFileCannotHoldIsRefused)
{
    EngineFixture fixture(GetParam());
    fixture.write({ { { "<Shape ID='1' Type='Shape'><Text>Plain\r\n</Text></Shape>" } } });
    const QByteArray before = fixture.fileBytes();
    Automation::Characters &characters = fixture.shape({ 1 }).characters();
    EXPECT_THROW(characters.setText(QStringLiteral("Pl\u0007in")), Failure);
    EXPECT_EQ(characters.text(), QStringLiteral("Plain"));
    fixture.save();
    EXPECT_EQ(fixture.fileBytes(), before);
}

// Names each test's parameter plainly as "package" or "xml".
INSTANTIATE_TEST_SUITE_P(Formats, BothFormats, testing::Values(Format::Package, Format::Xml),
    [](const testing::TestParamInfo<Format> &info) {
        return info.param == Format::Package ? "package" : "xml";
    });

} // namespace
