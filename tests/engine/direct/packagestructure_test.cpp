/*
 * Tests how the engine finds, reads and saves package parts when the archive departs from the
 * layout DrawingFixture writes. The cases are moved and renamed parts, escaped names, a missing
 * content types part, damaged or unreadable entries, prefixed markup and a page without a part.
 * Each test builds entries from instanceDrawing or a fixture file, edits them with content and
 * rename, and zips them into the fixture's file with writeBytes. It then edits through Automation
 * and inspects the saved archive. Entries are name/content pairs in archive order, which tests use
 * when erasing the first entry or comparing the last.
 */
#include "enginefixture.h"

#include "core/failure.h"
#include "independentreader.h"
#include "testdrawings.h"

#include <QProcess>

#include <functional>

#include <gtest/gtest.h>

using DrawingFixture::Drawing;
using DrawingFixture::Entries;
using Format = EngineFixture::Format;

namespace {

// Shape 1 inherits its text from master 2 and shape 2 has its own; master 3 is used by no shape.
const Drawing instanceDrawing = { { { "<Shape ID='1' Type='Shape' Master='2'/><Shape ID='2' "
                                      "Type='Shape'><Text>Own\r\n</Text></Shape>" } },
    { { "2", "<Shape ID='5' Type='Shape'><Text>Inherited\r\n</Text></Shape>" },
        { "3", "<Shape ID='5' Type='Shape'><Text>Unused\r\n</Text></Shape>" } } };

// Returns the first entry of that name by reference, so callers edit it in place; a missing name
// throws and fails the test.
QByteArray &content(Entries &entries, const QString &name)
{
    for (auto &entry : entries) {
        if (entry.first == name)
            return entry.second;
    }
    throw std::runtime_error("no such entry");
}

// Renames every entry of that name; the relationships that point to it are left for the caller to
// change.
void rename(Entries &entries, const QString &from, const QString &to)
{
    for (auto &entry : entries) {
        if (entry.first == from)
            entry.first = to;
    }
}

TEST(PackageStructure, partsAreFoundThroughTheRelationshipsWhereverTheyAre)
{
    Entries entries = DrawingFixture::packageEntries(instanceDrawing);
    // Parts moved away from their usual names, targets absolute, in another case and with
    // escapes; no content types part, as some writers leave it out.
    rename(
        entries, QStringLiteral("visio/pages/page1.xml"), QStringLiteral("content/sheet one.xml"));
    rename(entries, QStringLiteral("visio/masters/master1.xml"),
        QStringLiteral("visio/masters/m1.xml"));
    // The page's target is now absolute, in other case and with a %20 escape, yet it must still
    // lead to "content/sheet one.xml".
    content(entries, QStringLiteral("visio/pages/_rels/pages.xml.rels"))
        .replace("Target=\"page1.xml\"", "Target=\"/CONTENT/Sheet%20One.xml\"");
    // "./sub/../m1.xml" comes down to m1.xml beside masters.xml.
    content(entries, QStringLiteral("visio/masters/_rels/masters.xml.rels"))
        .replace("Target=\"master1.xml\"", "Target=\"./sub/../m1.xml\"");
    // Dropping the first entry removes the content types part.
    entries.erase(entries.begin());
    EngineFixture fixture(Format::Package);
    fixture.writeBytes(DrawingFixture::zip(entries));
    // Shape 1's inherited text proves the master was reached at its new name.
    EXPECT_EQ(fixture.shape({ 1 }).characters().text(), QStringLiteral("Inherited"));
    fixture.shape({ 2 }).characters().setText(QStringLiteral("Changed"));
    fixture.save();
    // The save writes the page back under its moved name, with the space unescaped.
    EXPECT_TRUE(DrawingFixture::entry(fixture.fileBytes(), QStringLiteral("content/sheet one.xml"))
                    .contains("<Text>Changed\r\n</Text>"));
}

TEST(PackageStructure, partsTheWalkDoesNotNeedAreNeverRead)
{
    Entries entries = DrawingFixture::packageEntries(instanceDrawing);
    // An unused master and a theme the engine has no use for, neither of them XML at all.
    content(entries, QStringLiteral("visio/masters/master2.xml")) = "not xml <<<";
    // Appended last, so it is the archive's final entry.
    entries.emplace_back(QStringLiteral("visio/theme/theme1.xml"), "not a theme <<<");
    const QByteArray archive = DrawingFixture::zip(entries);
    EngineFixture fixture(Format::Package);
    fixture.writeBytes(archive);
    EXPECT_EQ(fixture.shape({ 1 }).characters().text(), QStringLiteral("Inherited"));
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Local"));
    fixture.save();
    const QByteArray saved = fixture.fileBytes();
    // Both archives are listed as stored, before unpacking.
    const auto before = DrawingFixture::storedEntries(archive);
    const auto after = DrawingFixture::storedEntries(saved);
    ASSERT_EQ(after.size(), before.size());
    // The last entry, the theme, must be copied byte for byte as stored, never unpacked and packed
    // again.
    EXPECT_EQ(after.back(), before.back()) << "the unread entry was not copied as it was";
}

// The entries of instanceDrawing with core properties and a thumbnail, as Visio writes them.
Entries entriesWithProperties(const QByteArray &core)
{
    Entries entries = DrawingFixture::packageEntries(instanceDrawing);
    content(entries, QStringLiteral("_rels/.rels"))
        .replace("</Relationships>",
            "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
            "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships/metadata/thumbnail\" Target=\"docProps/thumbnail.emf\"/>"
            "</Relationships>");
    entries.emplace_back(QStringLiteral("docProps/core.xml"), core);
    QByteArray thumbnail;
    // 4000 bytes of fixed binary content for the thumbnail.
    for (int i = 0; i < 4000; ++i)
        thumbnail += char(i * 7 % 251);
    entries.emplace_back(QStringLiteral("docProps/thumbnail.emf"), thumbnail);
    return entries;
}

const QByteArray coreProperties
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dcterms=\"http://purl.org/dc/terms/\"><dcterms:modified>2020-01-01T00:00:00Z"
      "</dcterms:modified></cp:coreProperties>";

// A damaged entry the save would copy as it lies is not carried into the new file: the save is
// refused, naming it, and so is a run that saves nothing, as the save would be.
TEST(PackageStructure, aDamagedEntryIsNotCarriedIntoTheSavedFile)
{
    // Each case names a damage function, the entry it damages, and the fault words the refusal
    // must contain.
    const struct
    {
        const char *name;
        void (*damage)(QByteArray &archive, const QByteArray &name);
        QByteArray entry;
        const char *fault;
    } cases[] = {
        { "a thumbnail that fails its checksum", DrawingFixture::breakChecksum,
            "docProps/thumbnail.emf", "checksum" },
        { "core properties that fail their checksum", DrawingFixture::breakChecksum,
            "docProps/core.xml", "checksum" },
        { "content types that are no deflate data", DrawingFixture::breakDeflateData,
            "[Content_Types].xml", "cannot be unpacked" },
    };
    for (const auto &c : cases) {
        // A fresh archive per case, so one damage never carries into the next case.
        QByteArray archive = DrawingFixture::zip(entriesWithProperties(coreProperties));
        c.damage(archive, c.entry);
        // The exact refusal text, naming the package file, the damaged part and the fault.
        const QString refusal = QStringLiteral("\"drawing.vsdx\" could not be saved: its part %1 "
                                               "is damaged (%2); the file has not been changed.")
                                    .arg(QString::fromLatin1(c.entry), QLatin1String(c.fault));
        EngineFixture fixture(Format::Package);
        fixture.writeBytes(archive);
        // An edit, so the save has something to write.
        fixture.shape({ 2 }).characters().setText(QStringLiteral("Changed"));
        // Runs a statement and returns the Failure's description, or "(no failure)" so that a save
        // that went through shows as a mismatch.
        auto said = [](const std::function<void()> &statement) {
            try {
                statement();
            } catch (const Failure &failure) {
                return failure.description();
            }
            return QStringLiteral("(no failure)");
        };
        // A dry run's rehearsed save meets it as the save does.
        EXPECT_EQ(said([&] {
            // With rehearsed saves on, save does not write but must still refuse with the same
            // text.
            fixture.document().rehearseSaves(true);
            fixture.save();
        }),
            refusal)
            << c.name;
        // Rehearsal off: the real save is refused too, and the file keeps every byte.
        fixture.document().rehearseSaves(false);
        EXPECT_EQ(said([&] { fixture.save(); }), refusal) << c.name;
        EXPECT_EQ(fixture.fileBytes(), archive) << c.name;
    }
}

// Core properties that cannot be read keep no save from going through, but the drawing then
// does not say when it was saved: the save says so.
TEST(PackageStructure, aSaveTimeThatCannotBeStampedIsTold)
{
    // Each case pairs core properties with the notes the save must leave in saveNotes.
    const struct
    {
        const char *name;
        QByteArray core;
        QStringList notes;
    } cases[] = {
        { "core properties that are no XML", "<cp:coreProperties <<<",
            { QStringLiteral("the save time was not stamped: docProps/core.xml cannot be read") } },
        { "core properties as Visio writes them", coreProperties, {} },
    };
    for (const auto &c : cases) {
        EngineFixture fixture(Format::Package);
        fixture.writeBytes(DrawingFixture::zip(entriesWithProperties(c.core)));
        fixture.shape({ 2 }).characters().setText(QStringLiteral("Changed"));
        // In both cases the save goes through without throwing.
        fixture.save();
        EXPECT_EQ(fixture.document().saveNotes(), c.notes) << c.name;
        const QByteArray core
            = DrawingFixture::entry(fixture.fileBytes(), QStringLiteral("docProps/core.xml"));
        // Kept as they were where they cannot be read, stamped where they can.
        EXPECT_EQ(core == c.core, !c.notes.isEmpty()) << c.name;
        // The page edit is saved whether or not the time could be stamped.
        EXPECT_TRUE(
            DrawingFixture::entry(fixture.fileBytes(), QStringLiteral("visio/pages/page1.xml"))
                .contains("Changed"))
            << c.name;
    }
}

// An item is named by the escaped form of its part name ("page%201.xml" for the part "page
// 1.xml"); a relationship may give its target escaped or not. Such a drawing is edited, and
// unzip and libvisio read the saved file (libvisio only where the target is escaped too).
TEST(PackageStructure, aPartWhoseItemNameIsEscapedIsFoundAndSaved)
{
    // The item is named with the escaped form in both runs; only the relationship's target
    // changes.
    for (const QByteArray target : { "page%201.xml", "page 1.xml" }) {
        Entries entries = DrawingFixture::unzip(DrawingFixture::readFile(
            TestDrawings::fixture(QStringLiteral("background-page.vsdx"))));
        rename(entries, QStringLiteral("visio/pages/page1.xml"),
            QStringLiteral("visio/pages/page%201.xml"));
        // The content type override must name the escaped item as well.
        content(entries, QStringLiteral("[Content_Types].xml"))
            .replace("/visio/pages/page1.xml", "/visio/pages/page%201.xml");
        content(entries, QStringLiteral("visio/pages/_rels/pages.xml.rels"))
            .replace("Target=\"page1.xml\"", "Target=\"" + target + '"');
        EngineFixture fixture(Format::Package);
        fixture.writeBytes(DrawingFixture::zip(entries));
        // The text shape 1 has in background-page.vsdx.
        EXPECT_EQ(fixture.shape({ 1 }).characters().text(), QStringLiteral("Pump P-101"));
        fixture.shape({ 1 }).characters().setText(QStringLiteral("Fan P-101"));
        fixture.save();
        EXPECT_TRUE(
            DrawingFixture::entry(fixture.fileBytes(), QStringLiteral("visio/pages/page%201.xml"))
                .contains("Fan P-101"))
            << target.constData();
        QProcess unzip;
        // "unzip -tq" tests the archive's integrity quietly, with up to a minute allowed.
        unzip.start(QStringLiteral("unzip"), { QStringLiteral("-tq"), fixture.path() });
        ASSERT_TRUE(unzip.waitForFinished(60000));
        EXPECT_EQ(unzip.exitCode(), 0) << target.constData() << unzip.readAll().constData();
        if (target.contains('%')) {
            // IndependentReader reads the saved file by itself, and the edited text must be among
            // its lines.
            EXPECT_TRUE(
                IndependentReader::textLines(fixture.path()).contains(QStringLiteral("Fan P-101")))
                << IndependentReader::text(fixture.path()).toStdString();
        }
    }
}

TEST(PackageStructure, prefixedElementsGetPrefixedEdits)
{
    Entries entries = DrawingFixture::packageEntries(instanceDrawing);
    // The page uses the v: prefix for the main namespace throughout, and its text starts with a
    // v:cp element.
    content(entries, QStringLiteral("visio/pages/page1.xml"))
        = "<?xml version='1.0' encoding='utf-8' ?>\r\n<v:PageContents "
          "xmlns:v='http://schemas.microsoft.com/office/visio/2012/main' xml:space='preserve'>"
          "<v:Shapes><v:Shape ID='1' Type='Shape' Master='2'><v:Cell N='PinX' V='1'/></v:Shape>"
          "<v:Shape ID='2' Type='Shape'><v:Text><v:cp IX='0'/>Own\r\n</v:Text></v:Shape>"
          "</v:Shapes></v:PageContents>";
    // The master's text gains a cp element without a prefix, which an instance edit copies into
    // the page.
    content(entries, QStringLiteral("visio/masters/master1.xml"))
        .replace("Inherited", "<cp IX='0'/>Inherited");
    EngineFixture fixture(Format::Package);
    fixture.writeBytes(DrawingFixture::zip(entries));
    Automation::Shape &instance = fixture.shape({ 1 });
    // Shape 1 has no lock cell, so this write adds one to the page.
    instance.cellsSRC(1, 15, 11).setFormulaU(QStringLiteral("1"));
    instance.characters().setText(QStringLiteral("Inherited!"));
    fixture.shape({ 2 }).characters().setText(QStringLiteral("Owned"));
    fixture.save();
    const QByteArray page = fixture.pageBytes();
    // The new cell follows PinX and the new Text takes the page's prefix, including the cp brought
    // over from the master.
    EXPECT_TRUE(page.contains("<v:Shape ID='1' Type='Shape' Master='2'><v:Cell N='PinX' V='1'/>"
                              "<v:Cell N='LockTextEdit' V='1'/><v:Text><v:cp IX='0'/>Inherited!\r\n"
                              "</v:Text></v:Shape>"))
        << page.constData();
    // The owned text keeps its cp and prefix, and only its words change.
    EXPECT_TRUE(page.contains("<v:Text><v:cp IX='0'/>Owned\r\n</v:Text>")) << page.constData();
}

TEST(PackageStructure, aPageWithoutAPartHasNoShapes)
{
    Entries entries = DrawingFixture::packageEntries(instanceDrawing);
    // A page listed in pages.xml with no relationship to a page part.
    content(entries, QStringLiteral("visio/pages/pages.xml"))
        .replace("</Pages>", "<Page ID='9' NameU='Empty'><PageSheet/></Page></Pages>");
    EngineFixture fixture(Format::Package);
    fixture.writeBytes(DrawingFixture::zip(entries));
    Automation::Document &document = fixture.open();
    // The page without a part is still counted.
    ASSERT_EQ(document.pages().count(), 2);
    EXPECT_EQ(document.pages().item(2).shapes().count(), 0);
}

} // namespace

// Only shapes in the main namespace count, whether by prefix or default; shape 3's own default
// puts it in another namespace, so the page shows three shapes.
TEST(PackageStructure, aNamespaceDeclaredInsideThePageHoldsForItsElementOnly)
{
    // Shape 2 is a drawing shape by a prefix it declares itself; shape 3 is in another
    // namespace by a default it declares itself, which ends with it, so shape 4 is one again.
    EngineFixture fixture(Format::Package);
    fixture.write({ { { "<Shape ID='1' Type='Shape'><Text>One\r\n</Text></Shape>"
                        "<x:Shape xmlns:x='http://schemas.microsoft.com/office/visio/2012/main' "
                        "ID='2' Type='Shape'><x:Text>Two\r\n</x:Text></x:Shape>"
                        "<Shape xmlns='urn:other' ID='3' Type='Shape'><Text>Three\r\n</Text>"
                        "</Shape>"
                        "<Shape ID='4' Type='Shape'><Text>Four\r\n</Text></Shape>" } } });
    Automation::Shapes &shapes = fixture.open().pages().item(1).shapes();
    ASSERT_EQ(shapes.count(), 3);
    EXPECT_EQ(shapes.item(1).characters().text(), QStringLiteral("One"));
    EXPECT_EQ(shapes.item(2).characters().text(), QStringLiteral("Two"));
    EXPECT_EQ(shapes.item(3).characters().text(), QStringLiteral("Four"));
}
