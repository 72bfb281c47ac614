/*
 * Tests how the engine reads and writes the lock cell in both drawing formats. Each test writes a
 * drawing through EngineFixture, drives the shape's cell through the Automation interface, and
 * saves. It then compares the saved page with one built by pageBytesOf from expected markup and
 * the same masters, so only the shape markup can differ. LockSequence places the written cell in
 * the page markup. LockRestore puts a read formula back after a text edit. LockBothFormats covers
 * guard formulas, the one address offered, and the refusal of formulas that are not constants.
 */
#include "enginefixture.h"
#include "testnames.h"

#include "core/failure.h"

#include <gtest/gtest.h>

using DrawingFixture::Drawing;
using Format = EngineFixture::Format;

namespace {

// A shape before and after document replacement's lock sequence: read the formula, write "0",
// write "1".
struct LockCase
{
    // Sentence that becomes the test name, joined to the format by TestNames::fromSentence.
    const char *name;
    // Masters written with the page; a shape with Master='2' inherits from the entry with id "2",
    // which is how the inherited cases get their lock.
    std::vector<DrawingFixture::Master> masters;
    // Markup of the one shape on page 1 before the sequence, written in the case's format.
    QByteArray before;
    // What the first read must give; in the master cases it comes from the master, whether the
    // shape has no cell or only an inheritance mark.
    QString read;
    // Expected shape markup after the final write of "1" and the save.
    QByteArray after;
};

// Pairs a case with the one format its markup is written in: package cases use Cell elements, XML
// cases use LockTextEdit inside Protection.
struct LockParam
{
    Format format;
    LockCase lockCase;
};

// A new cell joins the shape's leading cells, after the last lock cell and before any Trigger-free
// section or Text; a Cell inside a Section never counts. Writing drops F and E but keeps U and
// RefBy children. In the two master cases, writing "1" over an inherited 1 leaves no cell of the
// shape's own, while an inherited mark is replaced by a constant.
const LockCase packageCases[] = {
    { "a new cell goes after the last lock cell", {},
        "<Shape ID='1' Type='Shape'><Cell N='PinX' V='1'/><Cell N='LockDelete' V='0'/>"
        "<Cell N='NoObjHandles' V='0'/><Section N='User'/></Shape>",
        QStringLiteral("0"),
        "<Shape ID='1' Type='Shape'><Cell N='PinX' V='1'/><Cell N='LockDelete' V='0'/>"
        "<Cell N='LockTextEdit' V='1'/><Cell N='NoObjHandles' V='0'/><Section N='User'/></Shape>" },
    { "a new cell goes at the end of the leading cells", {},
        "<Shape ID='1' Type='Shape'><Cell N='PinX' V='1'/><Trigger N='Refresh'><RefBy T='Page' "
        "ID='0'/></Trigger><Section N='Character'/><Text>x\r\n</Text></Shape>",
        QStringLiteral("0"),
        "<Shape ID='1' Type='Shape'><Cell N='PinX' V='1'/><Trigger N='Refresh'><RefBy T='Page' "
        "ID='0'/></Trigger><Cell N='LockTextEdit' V='1'/><Section "
        "N='Character'/><Text>x\r\n</Text></Shape>" },
    { "a new cell goes before the text", {},
        "<Shape ID='1' Type='Shape'><Text>x\r\n</Text></Shape>", QStringLiteral("0"),
        "<Shape ID='1' Type='Shape'><Cell N='LockTextEdit' V='1'/><Text>x\r\n</Text></Shape>" },
    { "a cell inside a section is no lock cell", {},
        "<Shape ID='1'><Section N='User'><Row N='x'><Cell N='LockTextEdit' "
        "V='1'/></Row></Section></Shape>",
        QStringLiteral("0"),
        "<Shape ID='1'><Cell N='LockTextEdit' V='1'/><Section N='User'><Row N='x'><Cell "
        "N='LockTextEdit' V='1'/></Row></Section></Shape>" },
    { "a self-closing shape is opened", {}, "<Shape ID='1' Type='Shape'/>", QStringLiteral("0"),
        "<Shape ID='1' Type='Shape'><Cell N='LockTextEdit' V='1'/></Shape>" },
    { "the shape's quotes are followed", {}, "<Shape ID=\"1\" Type=\"Shape\"/>",
        QStringLiteral("0"),
        "<Shape ID=\"1\" Type=\"Shape\"><Cell N=\"LockTextEdit\" V=\"1\"/></Shape>" },
    { "a constant is set in place", {},
        "<Shape ID='1'><Cell N='LockTextEdit' V='0'/><Cell N='LockSelect' V='0'/></Shape>",
        QStringLiteral("0"),
        "<Shape ID='1'><Cell N='LockTextEdit' V='1'/><Cell N='LockSelect' V='0'/></Shape>" },
    { "an inherited cell becomes the shape's own", {},
        "<Shape ID='1'><Cell N='LockTextEdit' V='0' F='Inh'/></Shape>", QStringLiteral("0"),
        "<Shape ID='1'><Cell N='LockTextEdit' V='1'/></Shape>" },
    { "formula and error go, unit and references stay", {},
        "<Shape ID='1'><Cell N='LockTextEdit' V='0' U='BOOL' E='#REF!' F='Sheet.5!LockTextEdit'>"
        "<RefBy T='Shape' ID='5'/></Cell></Shape>",
        QStringLiteral("Sheet.5!LockTextEdit"),
        "<Shape ID='1'><Cell N='LockTextEdit' V='1' U='BOOL'><RefBy T='Shape' "
        "ID='5'/></Cell></Shape>" },
    { "an inherited lock of 1 is put back as it was",
        { { "2", "<Shape ID='5' Type='Shape'><Cell N='LockTextEdit' V='1'/></Shape>" } },
        "<Shape ID='1' Type='Shape' Master='2'/>", QStringLiteral("1"),
        "<Shape ID='1' Type='Shape' Master='2'/>" },
    { "an inherited mark reads the master's formula",
        { { "2",
            "<Shape ID='5' Type='Shape'><Cell N='LockTextEdit' V='0' F='Width&gt;1'/></Shape>" } },
        "<Shape ID='1' Type='Shape' Master='2'><Cell N='LockTextEdit' V='0' F='Inh'/></Shape>",
        QStringLiteral("Width>1"),
        "<Shape ID='1' Type='Shape' Master='2'><Cell N='LockTextEdit' V='1'/></Shape>" },
};

// The value is element text and F='Inh' marks inheritance. A missing LockTextEdit goes between its
// siblings (after LockWidth, before LockFormat) or at the end of Protection. A missing Protection
// goes before Char rows or Text, otherwise last. The vx:Protection case shows that a prefixed
// element is not taken for the shape's own Protection. Err and F are dropped on write, and Unit
// stays.
const LockCase xmlCases[] = {
    { "an inherited element becomes the shape's own", {},
        "<Shape ID='1' Type='Shape'><Protection><LockWidth F='Inh'>0</LockWidth><LockTextEdit "
        "F='Inh'>0</LockTextEdit><LockFormat F='Inh'>0</LockFormat></Protection></Shape>",
        QStringLiteral("0"),
        "<Shape ID='1' Type='Shape'><Protection><LockWidth F='Inh'>0</LockWidth><LockTextEdit>1"
        "</LockTextEdit><LockFormat F='Inh'>0</LockFormat></Protection></Shape>" },
    { "a missing element goes in its place in the protection", {},
        "<Shape "
        "ID='1'><Protection><LockWidth>0</LockWidth><LockFormat>0</LockFormat></Protection></"
        "Shape>",
        QStringLiteral("0"),
        "<Shape "
        "ID='1'><Protection><LockWidth>0</LockWidth><LockTextEdit>1</LockTextEdit><LockFormat>0"
        "</LockFormat></Protection></Shape>" },
    { "a missing element goes at the end of the protection", {},
        "<Shape ID='1'><Protection><LockWidth>0</LockWidth></Protection></Shape>",
        QStringLiteral("0"),
        "<Shape "
        "ID='1'><Protection><LockWidth>0</LockWidth><LockTextEdit>1</LockTextEdit></Protection></"
        "Shape>" },
    { "a new protection goes before the character rows", {},
        "<Shape ID='1' Type='Shape'><XForm><PinX>1</PinX></XForm><Char IX='0'><Font>4</Font></Char>"
        "<Text>x</Text></Shape>",
        QStringLiteral("0"),
        "<Shape ID='1' Type='Shape'><XForm><PinX>1</PinX></XForm><Protection><LockTextEdit>1"
        "</LockTextEdit></Protection><Char IX='0'><Font>4</Font></Char><Text>x</Text></Shape>" },
    { "a new protection goes before the text", {},
        "<Shape ID='1' Type='Shape'><Text>x</Text><XForm/></Shape>", QStringLiteral("0"),
        "<Shape ID='1' "
        "Type='Shape'><Protection><LockTextEdit>1</LockTextEdit></Protection><Text>x</Text>"
        "<XForm/></Shape>" },
    { "a new protection goes at the end of a shape without text", {},
        "<Shape ID='1' Type='Shape'><XForm/><vx:Protection/></Shape>", QStringLiteral("0"),
        "<Shape ID='1' "
        "Type='Shape'><XForm/><vx:Protection/><Protection><LockTextEdit>1</LockTextEdit>"
        "</Protection></Shape>" },
    { "a self-closing shape is opened", {}, "<Shape ID='1' Type='Shape'/>", QStringLiteral("0"),
        "<Shape ID='1' "
        "Type='Shape'><Protection><LockTextEdit>1</LockTextEdit></Protection></Shape>" },
    { "formula and error go, unit stays", {},
        "<Shape ID='1'><Protection><LockTextEdit Unit='BOOL' Err='#REF!' "
        "F='Sheet.5!LockTextEdit'>0</LockTextEdit></Protection></Shape>",
        QStringLiteral("Sheet.5!LockTextEdit"),
        "<Shape ID='1'><Protection><LockTextEdit "
        "Unit='BOOL'>1</LockTextEdit></Protection></Shape>" },
    { "an inherited lock of 1 is put back as it was",
        { { "2",
            "<Shape ID='5' "
            "Type='Shape'><Protection><LockTextEdit>1</LockTextEdit></Protection></Shape>" } },
        "<Shape ID='1' Type='Shape' Master='2'/>", QStringLiteral("1"),
        "<Shape ID='1' Type='Shape' Master='2'/>" },
};

// Each instance gets one LockParam from lockParams(), so every case runs once in its own format.
class LockSequence : public testing::TestWithParam<LockParam>
{
};

TEST_P(LockSequence, leavesTheCellWhereTheFormatWantsIt)
{
    const LockParam &param = GetParam();
    const LockCase &c = param.lockCase;
    // A fresh temporary folder per case, so no saved file carries over between cases.
    EngineFixture fixture(param.format);
    // One page holding the case's shape markup, together with the case's masters.
    fixture.write({ { { c.before } }, c.masters });
    // Shape 1 of page 1; 1,15,11 is the only cell address the engine accepts, as
    // onlyTheLockCellIsOfferedAndOnlyConstantsAreWritten shows.
    Automation::Cell &cell = fixture.shape({ 1 }).cellsSRC(1, 15, 11);
    // This first read is the value document replacement keeps to write back later.
    EXPECT_EQ(cell.formulaU(), c.read);
    cell.setFormulaU(QStringLiteral("0"));
    // The read sees the unsaved write, so reads and writes share one in-memory state before the
    // save.
    EXPECT_EQ(cell.formulaU(), QStringLiteral("0"));
    // Only this last write may shape the saved bytes; the "0" before it must leave no trace, which
    // is what lets the inherited-1 cases end with no cell.
    cell.setFormulaU(QStringLiteral("1"));
    fixture.save();
    // Both sides are built by the fixture, so page wrapping and the package's page part are
    // identical and only the shape markup is compared.
    EXPECT_EQ(fixture.pageBytes(), fixture.pageBytesOf({ { { c.after } }, c.masters }));
}

// Package cases come first, then XML ones, each paired only with its own format.
std::vector<LockParam> lockParams()
{
    std::vector<LockParam> params;
    for (const LockCase &c : packageCases)
        params.push_back({ Format::Package, c });
    for (const LockCase &c : xmlCases)
        params.push_back({ Format::Xml, c });
    return params;
}

// The format prefix keeps the names distinct where both tables hold the same sentence, such as "a
// self-closing shape is opened".
INSTANTIATE_TEST_SUITE_P(Cases, LockSequence, testing::ValuesIn(lockParams()),
    [](const testing::TestParamInfo<LockParam> &info) {
        return TestNames::fromSentence(
            std::string(info.param.format == Format::Package ? "package " : "xml ")
            + info.param.lockCase.name);
    });

// Every state a lock can be in, put back exactly: document replacement reads the formula,
// unlocks, changes the text, then writes the formula it read.
struct RestoreCase
{
    Format format;
    // Markup of shape 1 on page 1; the Master='2' cases inherit both lock and text from the fixed
    // master below.
    QByteArray shape;
};

class LockRestore : public testing::TestWithParam<RestoreCase>
{
};

TEST_P(LockRestore, writingBackTheFormulaReadLeavesTheCellAsItWas)
{
    const RestoreCase &c = GetParam();
    EngineFixture fixture(c.format);
    // The master carries the lock both as a package Cell and inside a Protection element, plus
    // text, so one master list serves both formats' cases.
    const std::vector<DrawingFixture::Master> masters = { { "2",
        "<Shape ID='5' Type='Shape'><Cell N='LockTextEdit' V='1'/><Protection>"
        "<LockTextEdit>1</LockTextEdit></Protection><Text>Inherited\r\n</Text></Shape>" } };
    fixture.write({ { { c.shape } }, masters });
    Automation::Shape &shape = fixture.shape({ 1 });
    Automation::Cell &cell = shape.cellsSRC(1, 15, 11);
    // Whatever the first read gives is written back unchanged at the end.
    const QString formula = cell.formulaU();
    cell.setFormulaU(QStringLiteral("0"));
    // The text is read after unlocking and then grows by "!", so the expected page differs from
    // the original only in its Text element.
    const QString text = shape.characters().text();
    shape.characters().setText(text + QStringLiteral("!"));
    cell.setFormulaU(formula);
    EXPECT_EQ(cell.formulaU(), formula);
    fixture.save();
    // Stored text ends in "\r\n" inside Text, so "a" becomes "<Text>a!\r\n</Text>".
    const QByteArray textAfter = "<Text>" + (text + QStringLiteral("!")).toUtf8() + "\r\n</Text>";
    QByteArray expected = c.shape;
    // The expected markup is built in one of three ways: replace the existing Text element, open a
    // self-closing shape and give it one, or add one just before "</Shape>".
    const qsizetype textBegin = expected.indexOf("<Text>");
    if (textBegin >= 0) {
        // 7 is the length of "</Text>", so the span runs from "<Text>" to the end of "</Text>". In
        // "<Shape ...><Text>a\r\n</Text></Shape>" the whole element becomes "<Text>a!\r\n</Text>".
        expected.replace(textBegin, expected.indexOf("</Text>") + 7 - textBegin, textAfter);
    } else if (expected.endsWith("/>")) {
        // "<Shape ID='1' Type='Shape' Master='2'/>" loses "/>" and becomes "<Shape ...
        // Master='2'><Text>Inherited!\r\n</Text></Shape>". The inherited text becomes the shape's
        // own, while the lock leaves nothing behind.
        expected.chop(2);
        expected += '>' + textAfter + "</Shape>";
    } else {
        // A shape with children but no text gets its Text last.
        expected.insert(expected.lastIndexOf("</Shape>"), textAfter);
    }
    // Equality means every lock state, once restored, leaves the shape's bytes as they were apart
    // from the text.
    EXPECT_EQ(fixture.pageBytes(), fixture.pageBytesOf({ { { expected } }, masters }));
}

// The states per format are: no lock, a constant 1, an inheritance mark, a reference formula, and
// inheritance from master 2; the package format also has a master case with an own mark.
INSTANTIATE_TEST_SUITE_P(States, LockRestore,
    testing::Values(
        RestoreCase { Format::Package,
            "<Shape ID='1' Type='Shape'><Cell N='PinX' V='1'/><Text>a\r\n</Text></Shape>" },
        RestoreCase { Format::Package,
            "<Shape ID='1' Type='Shape'><Cell N='LockTextEdit' V='1'/><Text>a\r\n</Text></Shape>" },
        RestoreCase { Format::Package,
            "<Shape ID='1' Type='Shape'><Cell N='LockTextEdit' V='0' "
            "F='Inh'/><Text>a\r\n</Text></Shape>" },
        RestoreCase { Format::Package,
            "<Shape ID='1' Type='Shape'><Cell N='LockTextEdit' V='1' "
            "F='Sheet.5!LockTextEdit'/><Text>a\r\n</Text></Shape>" },
        RestoreCase { Format::Package, "<Shape ID='1' Type='Shape' Master='2'/>" },
        RestoreCase { Format::Package,
            "<Shape ID='1' Type='Shape' Master='2'><Cell N='LockTextEdit' V='1' "
            "F='Inh'/></Shape>" },
        RestoreCase {
            Format::Xml, "<Shape ID='1' Type='Shape'><XForm/><Text>a\r\n</Text></Shape>" },
        RestoreCase { Format::Xml,
            "<Shape ID='1' "
            "Type='Shape'><Protection><LockWidth>0</LockWidth></Protection><Text>a\r\n</Text></"
            "Shape>" },
        RestoreCase { Format::Xml,
            "<Shape ID='1' Type='Shape'><Protection><LockTextEdit "
            "F='Inh'>0</LockTextEdit></Protection><Text>a\r\n</Text></Shape>" },
        RestoreCase { Format::Xml,
            "<Shape ID='1' Type='Shape'><Protection><LockTextEdit "
            "F='Sheet.5!LockTextEdit'>1</LockTextEdit></Protection><Text>a\r\n</Text></Shape>" },
        RestoreCase { Format::Xml, "<Shape ID='1' Type='Shape' Master='2'/>" }));

class LockBothFormats : public testing::TestWithParam<Format>
{
};

TEST_P(LockBothFormats, aGuardedLockRefusesChangesButTakesItsOwnFormulaBack)
{
    // The guarded lock in the format's own form: a Cell for packages, a Protection element for
    // XML.
    const bool package = GetParam() == Format::Package;
    const QByteArray guarded = package ? QByteArray("<Cell N='LockTextEdit' V='1' F='GUARD(1)'/>")
                                       : QByteArray("<Protection><LockTextEdit F='GUARD(1)'>1"
                                                    "</LockTextEdit></Protection>");
    EngineFixture fixture(GetParam());
    // Shape 1 owns the guarded lock and shape 2 inherits it from master 2, so both an own and an
    // inherited guard are covered.
    fixture.write({ { { "<Shape ID='1' Type='Shape'>" + guarded
                        + "</Shape>"
                          "<Shape ID='2' Type='Shape' Master='2'/>" } },
        { { "2", "<Shape ID='5' Type='Shape'>" + guarded + "</Shape>" } } });
    // Bytes before any edit, for a byte-for-byte check after the save.
    const QByteArray before = fixture.fileBytes();
    // i walks top-level shapes 1 and 2.
    for (int i = 1; i <= 2; ++i) {
        Automation::Cell &cell = fixture.shape({ i }).cellsSRC(1, 15, 11);
        EXPECT_EQ(cell.formulaU(), QStringLiteral("GUARD(1)"));
        try {
            cell.setFormulaU(QStringLiteral("0"));
            // Reached only if the write went through; the expected path leaves through the catch.
            FAIL() << "a guarded lock was changed";
        } catch (const Failure &failure) {
            // The refusal names the guard formula that blocked it.
            EXPECT_TRUE(failure.description().contains(QStringLiteral("GUARD(1)")));
        }
        // Writing back the exact formula read is accepted, as the restore sequence needs; for
        // shape 2 it must not create a cell of its own.
        cell.setFormulaU(QStringLiteral("GUARD(1)"));
    }
    fixture.save();
    // With only refused writes and writes of the same formula, the save must change no byte of the
    // file.
    EXPECT_EQ(fixture.fileBytes(), before);
}

TEST_P(LockBothFormats, onlyTheLockCellIsOfferedAndOnlyConstantsAreWritten)
{
    EngineFixture fixture(GetParam());
    // A shape without any lock cell, so reads fall back to "0".
    fixture.write({ { { "<Shape ID='1' Type='Shape'/>" } } });
    Automation::Shape &shape = fixture.shape({ 1 });
    // Changing either the last or the middle part of the address is refused, so only 1,15,11 is
    // offered.
    EXPECT_THROW(shape.cellsSRC(1, 15, 12), Failure);
    EXPECT_THROW(shape.cellsSRC(1, 1, 11), Failure);
    Automation::Cell &cell = shape.cellsSRC(1, 15, 11);
    // A formula that is not a constant is refused and leaves the cell reading "0".
    EXPECT_THROW(cell.setFormulaU(QStringLiteral("Width*2")), Failure);
    EXPECT_EQ(cell.formulaU(), QStringLiteral("0"));
    // "TRUE" counts as a constant and reads back as written, not turned into "1".
    cell.setFormulaU(QStringLiteral("TRUE"));
    EXPECT_EQ(cell.formulaU(), QStringLiteral("TRUE"));
}

INSTANTIATE_TEST_SUITE_P(Formats, LockBothFormats, testing::Values(Format::Package, Format::Xml),
    [](const testing::TestParamInfo<Format> &info) {
        return info.param == Format::Package ? "package" : "xml";
    });

} // namespace
