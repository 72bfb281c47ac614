/*
 * Tests how a drawing is saved in both the package and the XML format. An unchanged drawing must
 * be left untouched, or copied byte for byte when saved elsewhere. A change must keep the file's
 * permissions, its link and its other entries as they were. A read-only, signed or damaged result
 * must be refused, with the file left as it was. Small readers walk the ZIP end record and central
 * directory so tests can find an entry's local header and read or overwrite its DOS time stamp and
 * checksum. The Damage and Encoding tables feed parameterised tests that break the new archive
 * before it is read back, or write XML in UTF-8 or UTF-16.
 */
#include "enginefixture.h"

#include "core/failure.h"
#include "engine/direct/directapplicationfactory.h"
#include "testnames.h"
#include "zip/zippackage.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <utime.h>

using DrawingFixture::Drawing;
using Format = EngineFixture::Format;

namespace {

// Two pages, each holding one shape with the text Alpha or Beta; tests look for saved text
// together with its trailing CR LF.
const Drawing twoPages = { { { "<Shape ID='1' Type='Shape'><Text>Alpha\r\n</Text></Shape>" },
    { "<Shape ID='1' Type='Shape'><Text>Beta\r\n</Text></Shape>" } } };

// Zero-initialised and with the return value ignored, so a path that cannot be stat'ed yields
// all-zero fields rather than a failure.
struct stat statOf(const QString &path)
{
    struct stat result = {};
    ::stat(QFile::encodeName(path).constData(), &result);
    return result;
}

// Puts both access and modification time at one fixed past value, so a rewrite shows as a changed
// st_mtime even when it happens within the same second as the write.
void setOldTime(const QString &path)
{
    struct utimbuf times = { 1000000000, 1000000000 };
    ::utime(QFile::encodeName(path).constData(), &times);
}

// Little-endian, as ZIP stores numbers: bytes 0x34 0x12 at the offset read as 0x1234.
quint16 read16(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

// Two little-endian halves, low half first: bytes 78 56 34 12 give 0x12345678.
quint32 read32(const QByteArray &bytes, qsizetype at)
{
    return quint32(read16(bytes, at)) | quint32(read16(bytes, at + 2)) << 16;
}

// An entry's DOS time and date as its local header and its directory entry store them.
struct EntryStamps
{
    // The entry's name as stored in its directory entry.
    QByteArray name;
    // Four bytes from the local header: DOS time, then DOS date.
    QByteArray local;
    // The same four bytes from the central directory entry.
    QByteArray central;
};

// Offsets of the fields read and changed here, in a directory entry, a local header and the end
// record.
constexpr qsizetype centralStamp = 12;
// Per the ZIP layout, the local header keeps its time and date at 10 and its CRC-32 at 14; a
// directory entry keeps them at 12 and 16; the end record's total entry count is at 10.
constexpr qsizetype localStamp = 10;
constexpr qsizetype localCrc = 14;
constexpr qsizetype centralCrc = 16;
constexpr qsizetype endEntries = 10;

// Visits every directory entry with its name and the offsets of its directory entry and its
// local header.
template<typename Visit> void forEachEntry(const QByteArray &archive, Visit visit)
{
    // The end record is found by its signature, searching from the back of the archive; ASSERT_GE
    // returns from this void function when there is none.
    const qsizetype end = archive.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    ASSERT_GE(end, 0);
    // The end record's field at 16 is the offset of the first directory entry.
    qsizetype at = read32(archive, end + 16);
    for (int i = 0; i < read16(archive, end + endEntries); ++i) {
        // A directory entry has a 46-byte fixed part: name length at 28, local header offset at
        // 42, then the name itself.
        const quint16 nameLength = read16(archive, at + 28);
        visit(archive.mid(at + 46, nameLength), at, qsizetype(read32(archive, at + 42)));
        // The next entry follows the name, the extra field (length at 30) and the comment (length
        // at 32): a 21-byte name with neither gives a 67-byte step.
        at += 46 + nameLength + read16(archive, at + 30) + read16(archive, at + 32);
    }
}

// Where the named entry's local header starts; -1 when there is no such entry.
qsizetype localHeaderOf(const QByteArray &archive, const QByteArray &name)
{
    qsizetype found = -1;
    // Every entry is visited, so with duplicate names the last one's header wins.
    forEachEntry(archive, [&](const QByteArray &entry, qsizetype, qsizetype local) {
        if (entry == name)
            found = local;
    });
    return found;
}

std::vector<EntryStamps> stampsOf(const QByteArray &archive)
{
    std::vector<EntryStamps> stamps;
    // Collected in directory order, one EntryStamps per entry.
    forEachEntry(archive, [&](const QByteArray &name, qsizetype central, qsizetype local) {
        stamps.push_back(
            { name, archive.mid(local + localStamp, 4), archive.mid(central + centralStamp, 4) });
    });
    return stamps;
}

// The archive with every entry stamped 15 June 1998, 10:30, long before any test runs: an
// entry written anew during the test could not carry this stamp by chance.
const QByteArray oldStamp = QByteArray::fromHex("c053cf24");

// Works on its own copy of the archive; each replace keeps the length at 4 bytes, so the offsets
// forEachEntry computed stay valid.
QByteArray stampedLongAgo(QByteArray archive)
{
    forEachEntry(archive, [&](const QByteArray &, qsizetype central, qsizetype local) {
        archive.replace(central + centralStamp, 4, oldStamp);
        archive.replace(local + localStamp, 4, oldStamp);
    });
    return archive;
}

class SaveBothFormats : public testing::TestWithParam<Format>
{
};

// Changes a cell's formula, sets the text to what it already is, then restores the formula:
// nothing is left changed, so the save must neither replace the file (same inode) nor rewrite it
// (same modification time).
TEST_P(SaveBothFormats, anUnchangedDrawingIsNotRewritten)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    // Moving the time into the past lets a rewrite show as a new st_mtime even within the first
    // second.
    setOldTime(fixture.path());
    const struct stat before = statOf(fixture.path());
    Automation::Shape &shape = fixture.shape({ 1 });
    Automation::Cell &lock = shape.cellsSRC(1, 15, 11);
    const QString formula = lock.formulaU();
    lock.setFormulaU(QStringLiteral("0"));
    shape.characters().setText(shape.characters().text());
    lock.setFormulaU(formula);
    fixture.save();
    const struct stat after = statOf(fixture.path());
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
}

// A save to another path with nothing changed must produce exactly the opened file's bytes.
TEST_P(SaveBothFormats, anUnchangedDrawingSavedElsewhereIsACopy)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    Automation::Document &document = fixture.open();
    // The copy keeps the drawing's suffix, so it is written in the same format.
    const QString copy
        = fixture.folder() + QStringLiteral("/copy.") + QFileInfo(fixture.path()).suffix();
    document.saveAs(copy);
    EXPECT_EQ(DrawingFixture::readFile(copy), fixture.fileBytes());
}

// A file saved by writing a new one and putting it in place must still carry the old mode bits and
// leave no temporary file in the folder.
TEST_P(SaveBothFormats, aSavedChangeKeepsPermissionsAndLeavesNoTemporaryFile)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    ::chmod(QFile::encodeName(fixture.path()).constData(), 0640);
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    fixture.save();
    // Masking with 07777 drops the file-type bits and keeps permission, setuid, setgid and sticky
    // bits.
    EXPECT_EQ(statOf(fixture.path()).st_mode & 07777, 0640u);
    EXPECT_TRUE(fixture.strayFiles().isEmpty());
    fixture.close();
    // After close, the page read from disk must hold the new text.
    EXPECT_TRUE(fixture.pageBytes().contains("<Text>Gamma\r\n</Text>"));
}

// A save after a save writes nothing, and undoing the only change writes the first file's exact
// bytes back.
TEST_P(SaveBothFormats, savingAgainWritesOnlyWhatChangedSinceAndATakenBackChangeRestoresTheFile)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    const QByteArray original = fixture.fileBytes();
    Automation::Characters &text = fixture.shape({ 1 }).characters();
    text.setText(QStringLiteral("Gamma"));
    fixture.save();
    const QByteArray changed = fixture.fileBytes();
    EXPECT_NE(changed, original);
    // Saving again writes nothing: the file the first save made stays, untouched. (Changing
    // its time here would make it another program's file, which a save leaves alone.)
    const struct stat saved = statOf(fixture.path());
    fixture.save();
    const struct stat again = statOf(fixture.path());
    EXPECT_EQ(again.st_ino, saved.st_ino);
    // Nanoseconds are compared too, since both saves can fall within one second.
    EXPECT_EQ(again.st_mtim.tv_sec, saved.st_mtim.tv_sec);
    EXPECT_EQ(again.st_mtim.tv_nsec, saved.st_mtim.tv_nsec);
    text.setText(QStringLiteral("Alpha"));
    fixture.save();
    // Original and restored bytes must be equal, so each part is written the same way the original
    // was.
    EXPECT_EQ(fixture.fileBytes(), original);
}

// A 0444 file must be refused with a message naming both the cause and that the file is untouched;
// no temporary file may remain.
TEST_P(SaveBothFormats, aReadOnlyFileIsRefusedAndStaysAsItWas)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    const QByteArray before = fixture.fileBytes();
    ::chmod(QFile::encodeName(fixture.path()).constData(), 0444);
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    try {
        fixture.save();
        // Reached only when save returns without throwing; FAIL ends the test there.
        FAIL() << "a read-only file was replaced";
    } catch (const Failure &failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("read-only")));
        EXPECT_TRUE(failure.description().contains(QStringLiteral("has not been changed")));
    }
    EXPECT_EQ(fixture.fileBytes(), before);
    EXPECT_TRUE(fixture.strayFiles().isEmpty());
}

TEST_P(SaveBothFormats, aSaveIntoAMissingFolderFailsAndLeavesNothingBehind)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    Automation::Document &document = fixture.open();
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    // The target folder does not exist, so the save must throw and leave nothing in the fixture's
    // folder.
    EXPECT_THROW(document.saveAs(fixture.folder() + QStringLiteral("/missing/out.vsdx")), Failure);
    EXPECT_TRUE(fixture.strayFiles().isEmpty());
}

// Opens the drawing through a symbolic link and saves to the same link path.
TEST_P(SaveBothFormats, aLinkedDrawingIsWrittenThroughTheLink)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    const QString link
        = fixture.folder() + QStringLiteral("/link.") + QFileInfo(fixture.path()).suffix();
    ASSERT_TRUE(QFile::link(fixture.path(), link));
    DirectApplicationFactory factory;
    // The application is made here rather than by the fixture so the document is opened by the
    // link's path, not the target's.
    const auto application = factory.create(QStringLiteral("Visio.Application"));
    Automation::Document &document = application->documents().open(link);
    document.pages().item(1).shapes().item(1).characters().setText(QStringLiteral("Gamma"));
    document.saveAs(link);
    application->quit();
    // The link must still be a link afterwards and its target, the fixture's file, must hold the
    // new text.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(fixture.pageBytes().contains("Gamma"));
}

TEST_P(SaveBothFormats, quittingDiscardsUnsavedChanges)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    const QByteArray before = fixture.fileBytes();
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    // Closing without a save must leave the file's bytes as they were.
    fixture.close();
    EXPECT_EQ(fixture.fileBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveBothFormats, testing::Values(Format::Package, Format::Xml),
    [](const testing::TestParamInfo<Format> &info) {
        // Names each instance after its format: package or xml.
        return info.param == Format::Package ? "package" : "xml";
    });

// Changes only page 2 and checks that every other stored entry keeps its exact bytes and that
// every entry keeps its old time stamp in both headers.
TEST(SavePackage, onlyTheChangedPartIsWrittenAnewAndNoZip64Appears)
{
    EngineFixture fixture(Format::Package);
    // Stamping every entry far back means any entry written anew with the current time would show
    // a different stamp.
    fixture.writeBytes(stampedLongAgo(DrawingFixture::package(twoPages)));
    const QByteArray before = fixture.fileBytes();
    fixture.shape({ 1 }, 2).characters().setText(QStringLiteral("Delta"));
    fixture.save();
    const QByteArray after = fixture.fileBytes();
    EXPECT_FALSE(ZipPackage::usesZip64(after));
    // Compared pairwise in archive order; names must match at each position, and only page2's
    // stored bytes may differ.
    const auto storedBefore = DrawingFixture::storedEntries(before);
    const auto storedAfter = DrawingFixture::storedEntries(after);
    ASSERT_EQ(storedAfter.size(), storedBefore.size());
    for (size_t i = 0; i < storedBefore.size(); ++i) {
        ASSERT_EQ(storedAfter[i].first, storedBefore[i].first);
        if (storedBefore[i].first == "visio/pages/page2.xml")
            continue;
        EXPECT_EQ(storedAfter[i].second, storedBefore[i].second)
            << storedBefore[i].first.constData();
    }
    EXPECT_EQ(DrawingFixture::entry(after, QStringLiteral("visio/pages/page2.xml")),
        DrawingFixture::pagePart("<Shape ID='1' Type='Shape'><Text>Delta\r\n</Text></Shape>"));
    // Every entry, the rewritten one too, keeps its time stamp in both of its headers.
    const std::vector<EntryStamps> stamps = stampsOf(after);
    ASSERT_EQ(stamps.size(), storedBefore.size());
    for (const EntryStamps &entry : stamps) {
        // Compared as hex strings so a mismatch prints readably.
        EXPECT_EQ(entry.local.toHex().toStdString(), oldStamp.toHex().toStdString())
            << entry.name.constData();
        EXPECT_EQ(entry.central.toHex().toStdString(), oldStamp.toHex().toStdString())
            << entry.name.constData();
    }
}

TEST(SavePackage, aSignedPackageIsNotChangedBehindItsSignature)
{
    EngineFixture fixture(Format::Package);
    DrawingFixture::Entries entries = DrawingFixture::packageEntries(twoPages);
    // Adds a relationship of the digital-signature origin type and an empty origin part, which
    // marks the package as signed; the save must refuse and leave the bytes as they were.
    entries[1].second.replace("</Relationships>",
        "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/package/2006/"
        "relationships/digital-signature/origin\" Target=\"_xmlsignatures/origin.sigs\"/>"
        "</Relationships>");
    entries.emplace_back(QStringLiteral("_xmlsignatures/origin.sigs"), QByteArray());
    fixture.writeBytes(DrawingFixture::zip(entries));
    const QByteArray before = fixture.fileBytes();
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    try {
        fixture.save();
        FAIL() << "a signed package was changed";
    } catch (const Failure &failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("digitally signed")));
    }
    EXPECT_EQ(fixture.fileBytes(), before);
}

// A fault that leaves the newly written archive damaged, and the reason the save then gives.
struct Damage
{
    const char *name;
    // Receives the new archive and changes it in place.
    std::function<void(QByteArray &archive)> apply;
    const char *reason;
};

// Lets gtest print a Damage parameter by its name.
void PrintTo(const Damage &damage, std::ostream *out)
{
    *out << damage.name;
}

const QByteArray firstPage = "visio/pages/page1.xml";

const Damage damages[] = {
    { "a flipped bit in the new page",
        [](QByteArray &archive) {
            const qsizetype local = localHeaderOf(archive, firstPage);
            ASSERT_GE(local, 0);
            // Entry data begins after the 30-byte local header, the name (length at 26) and the
            // extra field (length at 28); the flip lands half-way into the compressed size read at
            // 18. A header at 0 with a 21-byte name, no extra field and 400 bytes of data gives
            // byte 251.
            const qsizetype data
                = local + 30 + read16(archive, local + 26) + read16(archive, local + 28);
            archive[data + read32(archive, local + 18) / 2] ^= 0x10;
        },
        "the new archive does not read back as written" },
    { "two pages that swapped names",
        [](QByteArray &archive) {
            // A placeholder of the same length swaps the two names; QByteArray::replace changes
            // every occurrence, so local headers and directory entries swap alike and all offsets
            // stay valid.
            archive.replace(firstPage, "visio/pages/pageX.xml");
            archive.replace("visio/pages/page2.xml", firstPage);
            archive.replace("visio/pages/pageX.xml", "visio/pages/page2.xml");
        },
        "the new archive does not read back as written" },
    { "another checksum in both headers of the new page",
        [](QByteArray &archive) {
            // The same bit is flipped in both CRC fields, so the headers agree with each other but
            // not with the data.
            const qsizetype local = localHeaderOf(archive, firstPage);
            ASSERT_GE(local, 0);
            archive[local + localCrc] ^= 0x01;
            forEachEntry(archive, [&](const QByteArray &name, qsizetype central, qsizetype) {
                if (name == firstPage)
                    archive[central + centralCrc] ^= 0x01;
            });
        },
        "the new archive does not read back as written" },
    // A fault that gives the page other content of the same length, checksummed alike: only
    // the content itself can tell.
    { "another page of the same length with its own checksum",
        [](QByteArray &archive) {
            DrawingFixture::Entries entries = DrawingFixture::unzip(archive);
            for (auto &[name, part] : entries) {
                if (name.toUtf8() == firstPage) {
                    // The test sets page 1's shape text to Gamma, so exactly one occurrence is
                    // expected; Delta has the same length, and re-zipping gives the new content a
                    // checksum of its own.
                    ASSERT_EQ(part.count("Gamma"), 1);
                    part.replace("Gamma", "Delta");
                }
            }
            archive = DrawingFixture::zip(entries);
        },
        "the new archive does not read back as written" },
    { "a local header with another checksum",
        [](QByteArray &archive) {
            const qsizetype local = localHeaderOf(archive, firstPage);
            ASSERT_GE(local, 0);
            // Only the local header's CRC changes, so it disagrees with the directory entry.
            archive[local + localCrc] ^= 0x01;
        },
        "its entry headers would disagree with its directory" },
    { "an end record that needs ZIP64",
        [](QByteArray &archive) {
            const qsizetype end = archive.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
            ASSERT_GE(end, 0);
            // 0xFFFF in the entry count is the value ZIP uses to say the real count lives in a
            // ZIP64 record.
            archive[end + endEntries] = '\xFF';
            archive[end + endEntries + 1] = '\xFF';
        },
        "it would need ZIP64 records" },
};

class SaveDamagedPackage : public testing::TestWithParam<Damage>
{
};

TEST_P(SaveDamagedPackage, isRefusedAndTheDrawingStaysAsItWas)
{
    EngineFixture fixture(Format::Package);
    // Set before the drawing is written, so the engine applies it to the archive it builds during
    // the save.
    fixture.settings().damageBeforeReadBack = GetParam().apply;
    fixture.write(twoPages);
    const QByteArray before = fixture.fileBytes();
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    try {
        fixture.save();
        FAIL() << "a damaged archive was saved";
    } catch (const Failure &failure) {
        // The whole message is compared, with the case's reason in its middle.
        EXPECT_EQ(failure.description().toStdString(),
            QStringLiteral("\"drawing.vsdx\" could not be saved: the package could not be "
                           "written: %1. The file has not been changed.")
                .arg(QString::fromLatin1(GetParam().reason))
                .toStdString());
    }
    EXPECT_EQ(fixture.fileBytes(), before);
    // On failure, prints the names of any files left behind.
    EXPECT_TRUE(fixture.strayFiles().isEmpty()) << fixture.strayFiles().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Damages, SaveDamagedPackage, testing::ValuesIn(damages), TestNames::BySentence());

// The file's encoding, its byte-order mark and its declaration come back as they were.
struct Encoding
{
    const char *name;
    std::function<QByteArray(const QString &)> encode;
};

// Iterating a QString yields UTF-16 code units, so a character beyond the BMP goes out as its
// surrogate pair. 'A' comes out as 41 00 little-endian and 00 41 big-endian; mark prepends FF FE
// or FE FF.
QByteArray utf16(const QString &text, bool bigEndian, bool mark)
{
    QByteArray bytes;
    if (mark)
        bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

const Encoding encodings[] = {
    { "utf8_with_mark",
        [](const QString &text) {
            return "\xEF\xBB\xBF" + text.toUtf8();
        } },
    { "utf16_little_endian",
        [](const QString &text) {
            return utf16(text, false, true);
        } },
    { "utf16_big_endian",
        [](const QString &text) {
            return utf16(text, true, true);
        } },
    { "utf16_without_mark",
        [](const QString &text) {
            // Without a mark the bytes are little-endian.
            return utf16(text, false, false);
        } },
};

class SaveXmlDrawing : public testing::TestWithParam<Encoding>
{
};

TEST_P(SaveXmlDrawing, keepsTheEncodingAndByteOrderMark)
{
    const Encoding &encoding = GetParam();
    // The drawing is built as UTF-8 text; for the UTF-16 cases its declaration is changed to
    // utf-16 so it matches the bytes written.
    QString text = QString::fromUtf8(DrawingFixture::xmlDrawing(twoPages));
    if (!QByteArrayView(encoding.name).startsWith("utf8"))
        text.replace(QStringLiteral("encoding='utf-8'"), QStringLiteral("encoding='utf-16'"));
    EngineFixture fixture(Format::Xml);
    fixture.writeBytes(encoding.encode(text));
    EXPECT_EQ(fixture.shape({ 1 }).characters().text(), QStringLiteral("Alpha"));
    // An accented letter and a character beyond the BMP check that non-ASCII text and surrogate
    // pairs survive the save.
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma \u00e9\U0001F600"));
    fixture.save();
    // The expected file is the same text, encoded the same way with the same mark, with only the
    // shape's text changed; replace works on a copy so text stays as read.
    EXPECT_EQ(fixture.fileBytes(),
        encoding.encode(QString(text).replace(
            QStringLiteral("Alpha"), QStringLiteral("Gamma \u00e9\U0001F600"))));
}

INSTANTIATE_TEST_SUITE_P(Encodings, SaveXmlDrawing, testing::ValuesIn(encodings),
    [](const testing::TestParamInfo<Encoding> &info) { return std::string(info.param.name); });

} // namespace
