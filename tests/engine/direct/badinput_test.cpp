/*
 * Feeds the engine damaged or unsupported files and checks how it fails. Each BadInput builds its
 * bytes, often by patching the headers of a DrawingFixture zip in place, and stores them under a
 * file name. The test opens the file, walks every shape with an edit that changes nothing, then
 * saves and closes. It collects the description of every Failure on the way. At least one
 * description must name the file and hold the case's phrase, and afterwards the file must be byte
 * for byte as written, with no stray files beside it.
 */
#include "enginefixture.h"
#include "testnames.h"

#include "core/failure.h"

#include <gtest/gtest.h>

#include <functional>

using DrawingFixture::Drawing;
using DrawingFixture::Entries;
using Format = EngineFixture::Format;

namespace {

// Page shape 1 is an instance of master 2, whose shape 5 holds "Inherited", and page shape 2 holds
// its own text, so a page and a master part are both read.
const Drawing simpleDrawing = { { { "<Shape ID='1' Type='Shape' Master='2'/><Shape ID='2' "
                                    "Type='Shape'><Text>Own\r\n</Text></Shape>" } },
    { { "2", "<Shape ID='5' Type='Shape'><Text>Inherited\r\n</Text></Shape>" } } };

// Reads little-endian, so bytes 0x34 then 0x12 give 0x1234. The quint8 casts keep a char of 0x80
// or more from sign-extending.
quint16 read16(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1])) << 8;
}

quint32 read32(const QByteArray &bytes, qsizetype at)
{
    // Joins the two little-endian halves, the one at at+2 being the high half.
    return quint32(read16(bytes, at)) | quint32(read16(bytes, at + 2)) << 16;
}

void write32(QByteArray &bytes, qsizetype at, quint32 value)
{
    // Writes the value little-endian, lowest byte first, over four bytes already present.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// Calls patch(localHeader, centralHeader) for the entry's two header offsets.
QByteArray patchEntry(QByteArray archive, const QByteArray &name,
    const std::function<void(QByteArray &, qsizetype, qsizetype)> &patch)
{
    // The end-of-central-directory record is found by its last signature. Offset 16 in it gives
    // where the central directory starts, and offset 10 gives the number of entries.
    const qsizetype end = archive.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    qsizetype at = read32(archive, end + 16);
    for (int i = 0; i < read16(archive, end + 10); ++i) {
        const quint16 nameLength = read16(archive, at + 28);
        // In a central header the name length is at 28 and the name at 46. The local header's
        // offset, handed to patch, is at 42.
        if (archive.mid(at + 46, nameLength) == name) {
            patch(archive, read32(archive, at + 42), at);
            return archive;
        }
        // Steps to the next central header: 46 fixed bytes plus the name, extra field and comment
        // lengths found at 28, 30 and 32.
        at += 46 + nameLength + read16(archive, at + 30) + read16(archive, at + 32);
    }
    // When no entry has that name, the test records a failure and the archive is returned
    // unpatched.
    ADD_FAILURE() << "no entry " << name.constData();
    return archive;
}

QByteArray packageWithout(const QString &name)
{
    // Rebuilds simpleDrawing's entries without the named one and zips them again, so every other
    // part stays valid.
    Entries entries = DrawingFixture::packageEntries(simpleDrawing);
    std::erase_if(entries, [&](const auto &entry) { return entry.first == name; });
    return DrawingFixture::zip(entries);
}

QByteArray packageReplacing(const QString &name, const QByteArray &content)
{
    Entries entries = DrawingFixture::packageEntries(simpleDrawing);
    // Only the content of a matching name is swapped; an unknown name leaves the package as it
    // was.
    for (auto &entry : entries) {
        if (entry.first == name)
            entry.second = content;
    }
    return DrawingFixture::zip(entries);
}

QByteArray renamedEntry(const QByteArray &from, const QByteArray &to)
{
    // Adds an entry under from, zips, then overwrites its name in the local header at 30 and the
    // central header at 46. The name-length fields are not changed, so from and to must be equally
    // long.
    Entries entries = DrawingFixture::packageEntries(simpleDrawing);
    entries.emplace_back(QString::fromUtf8(from), QByteArray("<PageContents/>"));
    QByteArray archive = DrawingFixture::zip(entries);
    return patchEntry(archive, from, [&](QByteArray &bytes, qsizetype local, qsizetype central) {
        bytes.replace(local + 30, to.size(), to);
        bytes.replace(central + 46, to.size(), to);
    });
}

// The same eight-byte signature the corpus test uses to pick binary drawings, followed here by
// four zero bytes.
const QByteArray compoundHeader("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12);

// One kind of bad input: the bytes, the name they are stored under, and a phrase the
// description must hold.
struct BadInput
{
    const char *name;
    std::function<QByteArray()> bytes;
    QString fileName;
    QString phrase;
};

const BadInput badInputs[] = {
    { "a truncated package",
        [] {
            const QByteArray whole = DrawingFixture::package(simpleDrawing);
            // Keeping only the first half loses the central directory and its end record.
            return whole.left(whole.size() / 2);
        },
        QStringLiteral("cut.vsdx"), QStringLiteral("package") },
    { "a damaged zip directory",
        [] {
            QByteArray bytes = DrawingFixture::package(simpleDrawing);
            // Overwrites the 30 bytes after the first central-directory signature, spoiling that
            // header's fields.
            const qsizetype directory = bytes.indexOf(QByteArrayView("PK\x01\x02", 4));
            bytes.replace(directory + 4, 30, QByteArray(30, '\x7f'));
            return bytes;
        },
        QStringLiteral("broken.vsdx"), QStringLiteral("package") },
    { "a page part that fails its checksum",
        [] {
            return patchEntry(DrawingFixture::package(simpleDrawing), "visio/pages/page1.xml",
                [](QByteArray &bytes, qsizetype local, qsizetype) {
                    // An entry's data begins after the 30-byte local header, its name and its
                    // extra field, whose lengths sit at 26 and 28.
                    const qsizetype data
                        = local + 30 + read16(bytes, local + 26) + read16(bytes, local + 28);
                    // Flipping one data byte leaves the headers intact, so the damage shows only
                    // when the page is read.
                    bytes[data + 20] = char(bytes[data + 20] ^ 0x55);
                });
        },
        QStringLiteral("checksum.vsdx"), QStringLiteral("page1.xml") },
    { "a page the package does not hold",
        [] { return packageWithout(QStringLiteral("visio/pages/page1.xml")); },
        QStringLiteral("nopage.vsdx"), QStringLiteral("does not hold") },
    { "a document part the package does not hold",
        [] { return packageWithout(QStringLiteral("visio/document.xml")); },
        QStringLiteral("nodoc.vsdx"), QStringLiteral("does not hold") },
    { "a master part the package does not hold",
        [] { return packageWithout(QStringLiteral("visio/masters/master1.xml")); },
        QStringLiteral("nomaster.vsdx"), QStringLiteral("master1.xml") },
    { "two pages held by one part, whose edits would overwrite each other",
        [] {
            Entries entries = DrawingFixture::packageEntries(simpleDrawing);
            for (auto &entry : entries) {
                // The added page Copy refers to rId1, the same relationship the first page uses,
                // so both pages resolve to one part.
                if (entry.first == QLatin1String("visio/pages/pages.xml")) {
                    entry.second.replace("</Pages>",
                        "<Page ID='9' NameU='Copy' Name='Copy'><PageSheet/><Rel "
                        "r:id='rId1'/></Page></Pages>");
                }
            }
            return DrawingFixture::zip(entries);
        },
        QStringLiteral("sharedpage.vsdx"), QStringLiteral("Copy") },
    { "a zip that holds no drawing",
        [] {
            return DrawingFixture::zip({ { QStringLiteral("readme.txt"), "hello" } });
        },
        QStringLiteral("other.vsdx"), QStringLiteral("no Visio document") },
    { "a page that is no well-formed XML",
        [] {
            return packageReplacing(QStringLiteral("visio/pages/page1.xml"),
                DrawingFixture::pagePart("<Shape ID='1'><Text>x</Shape>"));
        },
        QStringLiteral("badpage.vsdx"), QStringLiteral("not well-formed") },
    { "a page whose section rows do not nest",
        [] {
            // The Row element is left open when Section closes, so the rows do not nest.
            return packageReplacing(QStringLiteral("visio/pages/page1.xml"),
                DrawingFixture::pagePart("<Shape ID='1'><Section N='Geometry' IX='0'><Row IX='1'>"
                                         "<Cell N='X' V='0'/></Section></Shape>"));
        },
        QStringLiteral("badrows.vsdx"), QStringLiteral("not well-formed") },
    { "a page list that is no well-formed XML",
        [] { return packageReplacing(QStringLiteral("visio/pages/pages.xml"), "<Pages><Page>"); },
        QStringLiteral("badpages.vsdx"), QStringLiteral("not well-formed") },
    { "an encrypted entry",
        [] {
            return patchEntry(DrawingFixture::package(simpleDrawing), "visio/pages/page1.xml",
                [](QByteArray &bytes, qsizetype local, qsizetype central) {
                    // Sets bit 0 of the general-purpose flag in both the local header (offset 6)
                    // and the central header (offset 8); in the ZIP format this bit marks an entry
                    // as encrypted.
                    bytes[local + 6] = char(bytes[local + 6] | 1);
                    bytes[central + 8] = char(bytes[central + 8] | 1);
                });
        },
        QStringLiteral("locked.vsdx"), QStringLiteral("encrypted") },
    { "an absurd inflated size",
        [] {
            return patchEntry(DrawingFixture::package(simpleDrawing), "visio/pages/page1.xml",
                [](QByteArray &bytes, qsizetype local, qsizetype central) {
                    // The uncompressed size sits at 22 in the local header and 24 in the central
                    // one, and both are set to 0x7FFFFFF0.
                    write32(bytes, local + 22, 0x7FFFFFF0);
                    write32(bytes, central + 24, 0x7FFFFFF0);
                });
        },
        QStringLiteral("bomb.vsdx"), QStringLiteral("would inflate") },
    { "two entries with the same name",
        [] { return renamedEntry("visio/pages/pageX.xml", "visio/pages/page1.xml"); },
        QStringLiteral("twice.vsdx"), QStringLiteral("same name") },
    { "two entries whose names differ only in case",
        [] { return renamedEntry("visio/pages/PAGE1.xml", "visio/pages/PAGE1.xml"); },
        QStringLiteral("case.vsdx"), QStringLiteral("two entries named") },
    { "an encrypted package",
        [] {
            // After the compound header comes the name EncryptedPackage in UTF-16LE, each letter
            // followed by a zero byte.
            return compoundHeader
                + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
        },
        QStringLiteral("secret.vsdx"), QStringLiteral("encrypted or rights-protected") },
    { "a binary drawing", [] { return compoundHeader + QByteArray(500, '\0'); },
        QStringLiteral("old.vsd"), QStringLiteral("binary format") },
    { "a binary stencil", [] { return compoundHeader + QByteArray(500, '\0'); },
        QStringLiteral("old.vss"), QStringLiteral("Visio Stencil (.vssx)") },
    { "a binary template", [] { return compoundHeader + QByteArray(500, '\0'); },
        QStringLiteral("old.vst"), QStringLiteral("Visio Template (.vstx)") },
    { "a web drawing", [] { return compoundHeader + QByteArray(500, '\0'); },
        QStringLiteral("web.vdw"), QStringLiteral("Visio Web Drawing") },
    { "a binary drawing under a package name",
        [] { return compoundHeader + QByteArray(500, '\0'); }, QStringLiteral("renamed.vsdx"),
        QStringLiteral("Visio Drawing (.vsdx)") },
    { "an empty file", [] { return QByteArray(); }, QStringLiteral("empty.vsdx"),
        QStringLiteral("empty") },
    { "a picture", [] { return QByteArray("GIF89a\x01\0\x01\0", 10); },
        QStringLiteral("picture.vsdx"), QStringLiteral("neither") },
    { "an XML drawing that is no well-formed XML",
        [] {
            return QByteArray(
                "<VisioDocument xmlns='http://schemas.microsoft.com/visio/2003/core'><Pages>");
        },
        QStringLiteral("cut.vdx"), QStringLiteral("not well-formed") },
    { "XML that is no drawing", [] { return QByteArray("<?xml version='1.0'?><html/>"); },
        QStringLiteral("page.vdx"), QStringLiteral("no Visio XML drawing") },
    { "a package document saved alone",
        [] {
            return QByteArray(
                "<VisioDocument xmlns='http://schemas.microsoft.com/office/visio/2012/main'/>");
        },
        QStringLiteral("document.vdx"), QStringLiteral("no Visio XML drawing") },
    { "XML with a document type",
        [] {
            return QByteArray("<!DOCTYPE VisioDocument [<!ENTITY a 'b'>]><VisioDocument "
                              "xmlns='http://schemas.microsoft.com/visio/2003/core'/>");
        },
        QStringLiteral("doctype.vdx"), QStringLiteral("document type") },
    { "XML in an encoding that cannot be written back",
        [] {
            return QByteArray("<?xml version='1.0' encoding='windows-1252'?><VisioDocument "
                              "xmlns='http://schemas.microsoft.com/visio/2003/core'/>");
        },
        QStringLiteral("ansi.vdx"), QStringLiteral("windows-1252") },
    { "broken UTF-16", [] { return QByteArray("\xFF\xFE<\0V\0\x00\xD8", 8); },
        QStringLiteral("utf16.vdx"), QStringLiteral("UTF-16") },
};

class BadInputTest : public testing::TestWithParam<BadInput>
{
};

// Opening or walking fails with a description that names the file; a walk that changes
// nothing, the save and the close leave the file byte for byte as it was.
TEST_P(BadInputTest, failsWithADescriptionAndLeavesTheFileAlone)
{
    const BadInput &input = GetParam();
    // Every case uses the package fixture, including those stored under .vdx names.
    EngineFixture fixture(Format::Package);
    const QByteArray bytes = input.bytes();
    fixture.writeBytes(bytes, input.fileName);
    QStringList descriptions;
    try {
        Automation::Document &document = fixture.open();
        // The tries nest so that a failing shape or page is recorded and the walk goes on; the
        // outer catch takes failures from open, save and close.
        for (int p = 1; p <= document.pages().count(); ++p) {
            try {
                Automation::Shapes &shapes = document.pages().item(p).shapes();
                for (int s = 1; s <= shapes.count(); ++s) {
                    try {
                        Automation::Shape &shape = shapes.item(s);
                        // The cell's formula is kept, set to "0" for the edit, then put back, so a
                        // walk that succeeds ends with no net change.
                        Automation::Cell &lock = shape.cellsSRC(1, 15, 11);
                        const QString formula = lock.formulaU();
                        lock.setFormulaU(QStringLiteral("0"));
                        // Writes each shape's text back unchanged.
                        shape.characters().setText(shape.characters().text());
                        lock.setFormulaU(formula);
                    } catch (const Failure &failure) {
                        descriptions << failure.description();
                    }
                }
            } catch (const Failure &failure) {
                descriptions << failure.description();
            }
        }
        fixture.save();
        fixture.close();
    } catch (const Failure &failure) {
        descriptions << failure.description();
    }
    ASSERT_FALSE(descriptions.isEmpty());
    // The descriptions are joined, so the file name and the phrase may come from different
    // failures.
    const QString description = descriptions.join(QLatin1Char('|'));
    EXPECT_TRUE(description.contains(input.fileName)) << description.toStdString();
    EXPECT_TRUE(description.contains(input.phrase)) << description.toStdString();
    // Neither a failed open nor a save of an unchanged document may touch the file, and neither
    // may leave files behind in the folder.
    EXPECT_EQ(fixture.fileBytes(), bytes);
    EXPECT_TRUE(fixture.strayFiles().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest, testing::ValuesIn(badInputs), TestNames::BySentence());

} // namespace
