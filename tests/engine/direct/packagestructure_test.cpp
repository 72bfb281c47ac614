#include "enginefixture.h"

#include "core/failure.h"

#include <gtest/gtest.h>

using DrawingFixture::Drawing;
using DrawingFixture::Entries;
using Format = EngineFixture::Format;

namespace {

const Drawing instanceDrawing = { { { "<Shape ID='1' Type='Shape' Master='2'/><Shape ID='2' "
                                      "Type='Shape'><Text>Own\r\n</Text></Shape>" } },
    { { "2", "<Shape ID='5' Type='Shape'><Text>Inherited\r\n</Text></Shape>" },
        { "3", "<Shape ID='5' Type='Shape'><Text>Unused\r\n</Text></Shape>" } } };

QByteArray &content(Entries &entries, const QString &name)
{
    for (auto &entry : entries) {
        if (entry.first == name)
            return entry.second;
    }
    throw std::runtime_error("no such entry");
}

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
    content(entries, QStringLiteral("visio/pages/_rels/pages.xml.rels"))
        .replace("Target=\"page1.xml\"", "Target=\"/CONTENT/Sheet%20One.xml\"");
    content(entries, QStringLiteral("visio/masters/_rels/masters.xml.rels"))
        .replace("Target=\"master1.xml\"", "Target=\"./sub/../m1.xml\"");
    entries.erase(entries.begin());
    EngineFixture fixture(Format::Package);
    fixture.writeBytes(DrawingFixture::zip(entries));
    EXPECT_EQ(fixture.shape({ 1 }).characters().text(), QStringLiteral("Inherited"));
    fixture.shape({ 2 }).characters().setText(QStringLiteral("Changed"));
    fixture.save();
    EXPECT_TRUE(DrawingFixture::entry(fixture.fileBytes(), QStringLiteral("content/sheet one.xml"))
                    .contains("<Text>Changed\r\n</Text>"));
}

TEST(PackageStructure, partsTheWalkDoesNotNeedAreNeverRead)
{
    Entries entries = DrawingFixture::packageEntries(instanceDrawing);
    // An unused master that is no XML at all, and a damaged theme the engine has no use for.
    content(entries, QStringLiteral("visio/masters/master2.xml")) = "not xml <<<";
    entries.emplace_back(QStringLiteral("visio/theme/theme1.xml"), QByteArray(2000, 'x'));
    QByteArray archive = DrawingFixture::zip(entries);
    const qsizetype theme = archive.indexOf("visio/theme/theme1.xml");
    archive[theme + 22 + 10] = char(archive[theme + 22 + 10] ^ 0x5A);
    EngineFixture fixture(Format::Package);
    fixture.writeBytes(archive);
    EXPECT_EQ(fixture.shape({ 1 }).characters().text(), QStringLiteral("Inherited"));
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Local"));
    fixture.save();
    const QByteArray saved = fixture.fileBytes();
    const auto before = DrawingFixture::storedEntries(archive);
    const auto after = DrawingFixture::storedEntries(saved);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.back(), before.back()) << "the unread entry was not copied as it was";
}

TEST(PackageStructure, prefixedElementsGetPrefixedEdits)
{
    Entries entries = DrawingFixture::packageEntries(instanceDrawing);
    content(entries, QStringLiteral("visio/pages/page1.xml"))
        = "<?xml version='1.0' encoding='utf-8' ?>\r\n<v:PageContents "
          "xmlns:v='http://schemas.microsoft.com/office/visio/2012/main' xml:space='preserve'>"
          "<v:Shapes><v:Shape ID='1' Type='Shape' Master='2'><v:Cell N='PinX' V='1'/></v:Shape>"
          "<v:Shape ID='2' Type='Shape'><v:Text><v:cp IX='0'/>Own\r\n</v:Text></v:Shape>"
          "</v:Shapes></v:PageContents>";
    content(entries, QStringLiteral("visio/masters/master1.xml"))
        .replace("Inherited", "<cp IX='0'/>Inherited");
    EngineFixture fixture(Format::Package);
    fixture.writeBytes(DrawingFixture::zip(entries));
    Automation::Shape &instance = fixture.shape({ 1 });
    instance.cellsSRC(1, 15, 11).setFormulaU(QStringLiteral("1"));
    instance.characters().setText(QStringLiteral("Inherited!"));
    fixture.shape({ 2 }).characters().setText(QStringLiteral("Owned"));
    fixture.save();
    const QByteArray page = fixture.pageBytes();
    EXPECT_TRUE(page.contains("<v:Shape ID='1' Type='Shape' Master='2'><v:Cell N='PinX' V='1'/>"
                              "<v:Cell N='LockTextEdit' V='1'/><v:Text><v:cp IX='0'/>Inherited!\r\n"
                              "</v:Text></v:Shape>"))
        << page.constData();
    EXPECT_TRUE(page.contains("<v:Text><v:cp IX='0'/>Owned\r\n</v:Text>")) << page.constData();
}

TEST(PackageStructure, aPageWithoutAPartHasNoShapes)
{
    Entries entries = DrawingFixture::packageEntries(instanceDrawing);
    content(entries, QStringLiteral("visio/pages/pages.xml"))
        .replace("</Pages>", "<Page ID='9' NameU='Empty'><PageSheet/></Page></Pages>");
    EngineFixture fixture(Format::Package);
    fixture.writeBytes(DrawingFixture::zip(entries));
    Automation::Document &document = fixture.open();
    ASSERT_EQ(document.pages().count(), 2);
    EXPECT_EQ(document.pages().item(2).shapes().count(), 0);
}

} // namespace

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
