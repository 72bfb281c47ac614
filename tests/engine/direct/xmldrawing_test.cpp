/*
 * Tests the engine fixture on XML drawings. Each test writes a drawing into the fixture, acts on
 * it through automation objects, and then checks either the saved bytes or a shape count. The
 * first test edits an inherited text between an unlock and a lock. The second checks that extra
 * root attributes survive a save, and the third that shapes in the extension namespace are not
 * counted.
 */
#include "enginefixture.h"

#include "core/failure.h"

#include <gtest/gtest.h>

using DrawingFixture::Drawing;
using Format = EngineFixture::Format;

namespace {

// An instance as Visio 2010 writes it in XML: every Protection cell present and inherited, an
// inherited text with a field from an inline master.
const QByteArray visioMaster
    = "<Shape ID='5' Type='Shape'><Protection><LockTextEdit>0</LockTextEdit></Protection>"
      "<Text><cp IX='0'/><pp IX='0'/><tp IX='0'/>Due <fld IX='0'>4/7/2015</fld> by "
      "Anna\n</Text></Shape>";
const QByteArray visioInstance
    = "<Shape ID='1' Type='Shape' Master='2'><XForm><PinX>1</PinX></XForm><Protection>"
      "<LockWidth F='Inh'>0</LockWidth><LockTextEdit F='Inh'>0</LockTextEdit><LockFormat "
      "F='Inh'>0</LockFormat></Protection><Char IX='0'><Color F='Inh'>0</Color></Char></Shape>";

TEST(XmlDrawing, anInstanceAsVisioWritesItIsUnlockedEditedAndLockedAgain)
{
    EngineFixture fixture(Format::Xml);
    fixture.write({ { { visioInstance } }, { { "2", visioMaster } } });
    Automation::Shape &shape = fixture.shape({ 1 });
    // Judging by the expected bytes, this is the LockTextEdit cell: it is the only Protection cell
    // written back without F='Inh'.
    Automation::Cell &lock = shape.cellsSRC(1, 15, 11);
    EXPECT_EQ(lock.formulaU(), QStringLiteral("0"));
    // The cell is set to 0 before the text edit and to 1 after it, so the text changes while the
    // shape is unlocked.
    lock.setFormulaU(QStringLiteral("0"));
    // The field inherited from the master reads as U+FFFC, and the trailing newline of the master
    // text does not appear.
    EXPECT_EQ(shape.characters().text(), QStringLiteral("Due \uFFFC by Anna"));
    shape.characters().setText(QStringLiteral("Due \uFFFC by Bert"));
    lock.setFormulaU(QStringLiteral("1"));
    fixture.save();
    // The inherited text is now written into the instance, with the field's value kept and only
    // the name changed.
    const QByteArray expected
        = "<Shape ID='1' Type='Shape' Master='2'><XForm><PinX>1</PinX></XForm><Protection>"
          "<LockWidth F='Inh'>0</LockWidth><LockTextEdit>1</LockTextEdit><LockFormat "
          "F='Inh'>0</LockFormat></Protection><Char IX='0'><Color F='Inh'>0</Color></Char>"
          "<Text><cp IX='0'/><pp IX='0'/><tp IX='0'/>Due <fld IX='0'>4/7/2015</fld> by Bert\n"
          "</Text></Shape>";
    EXPECT_EQ(fixture.fileBytes(),
        DrawingFixture::xmlDrawing({ { { expected } }, { { "2", visioMaster } } }));
}

TEST(XmlDrawing, theIntegrityKeyOfTheRootIsKept)
{
    // Visio tests a file whose key does not match in full; keeping it changes nothing else.
    QByteArray bytes = DrawingFixture::xmlDrawing(
        { { { "<Shape ID='1' Type='Shape'><Text>Alpha</Text></Shape>" } } });
    // The expected bytes start from these same bytes, so the added root attributes must come
    // through the save unchanged.
    bytes.replace("<VisioDocument ", "<VisioDocument key='ABCD' start='190' ");
    EngineFixture fixture(Format::Xml);
    fixture.writeBytes(bytes);
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Beta"));
    fixture.save();
    QByteArray expected = bytes;
    // A newly set text is saved with a closing \r\n.
    expected.replace("<Text>Alpha</Text>", "<Text>Beta\r\n</Text>");
    EXPECT_EQ(fixture.fileBytes(), expected);
}

TEST(XmlDrawing, shapesOfTheExtensionNamespaceAreNotShapes)
{
    QByteArray bytes = DrawingFixture::xmlDrawing(
        { { { "<Shape ID='1' Type='Shape'><Text>Alpha</Text></Shape><vx:Shape ID='2'><Text>x</Text>"
              "</vx:Shape>" } } });
    EngineFixture fixture(Format::Xml);
    fixture.writeBytes(bytes);
    // Only the shape with ID 1 counts; the vx:Shape is skipped.
    EXPECT_EQ(fixture.open().pages().item(1).shapes().count(), 1);
}

} // namespace
