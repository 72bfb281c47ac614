#include "core/failure.h"
#include "drawingfixture.h"
#include "testnames.h"
#include "zip/zippackage.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <map>

namespace {

quint16 read16(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

quint32 read32(const QByteArray &bytes, qsizetype at)
{
    return quint32(read16(bytes, at)) | quint32(read16(bytes, at + 2)) << 16;
}

void put16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

void put32(QByteArray &bytes, quint32 value)
{
    put16(bytes, quint16(value & 0xFFFF));
    put16(bytes, quint16(value >> 16));
}

// Deflated data inflated on its own: it must end where the data ends and give size bytes.
QByteArray inflated(const QByteArray &stored, qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    size_t read = 0;
    size_t written = 0;
    libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
    const libdeflate_result result = libdeflate_deflate_decompress_ex(decompressor,
        stored.constData(), size_t(stored.size()), out.data(), size_t(size), &read, &written);
    libdeflate_free_decompressor(decompressor);
    if (result != LIBDEFLATE_SUCCESS || read != size_t(stored.size()) || written != size_t(size))
        return {};
    return out;
}

// One entry of an archive made byte by byte, as writers other than libzip lay them out.
struct HandEntry
{
    QByteArray name;
    QByteArray content;
    quint16 flags = 0;
    bool deflated = true;
    // The extra field of the local header; the directory entry gets none.
    QByteArray localExtra = {};
    // With the data descriptor flag: whether the descriptor starts with its signature.
    bool descriptorSignature = true;
};

constexpr quint16 utf8Flag = 0x0800;
constexpr quint16 descriptorFlag = 0x0008;

// An archive whose local headers leave the checksum and sizes to the data descriptor when its
// flag is set, as streaming writers (and Visio) do.
QByteArray handMadeZip(const std::vector<HandEntry> &entries)
{
    QByteArray archive;
    QByteArray directory;
    for (const HandEntry &entry : entries) {
        QByteArray stored = entry.content;
        if (entry.deflated) {
            libdeflate_compressor *compressor = libdeflate_alloc_compressor(9);
            stored.resize(qsizetype(
                libdeflate_deflate_compress_bound(compressor, size_t(entry.content.size()))));
            stored.resize(
                qsizetype(libdeflate_deflate_compress(compressor, entry.content.constData(),
                    size_t(entry.content.size()), stored.data(), size_t(stored.size()))));
            libdeflate_free_compressor(compressor);
        }
        const quint32 crc
            = quint32(libdeflate_crc32(0, entry.content.constData(), size_t(entry.content.size())));
        const bool descriptor = entry.flags & descriptorFlag;
        const quint16 method = entry.deflated ? 8 : 0;
        const quint32 offset = quint32(archive.size());
        put32(archive, 0x04034b50);
        put16(archive, 20);
        put16(archive, entry.flags);
        put16(archive, method);
        put32(archive, 0x24cf53c0); // 15 June 1998
        put32(archive, descriptor ? 0 : crc);
        put32(archive, descriptor ? 0 : quint32(stored.size()));
        put32(archive, descriptor ? 0 : quint32(entry.content.size()));
        put16(archive, quint16(entry.name.size()));
        put16(archive, quint16(entry.localExtra.size()));
        archive += entry.name + entry.localExtra + stored;
        if (descriptor) {
            if (entry.descriptorSignature)
                put32(archive, 0x08074b50);
            put32(archive, crc);
            put32(archive, quint32(stored.size()));
            put32(archive, quint32(entry.content.size()));
        }
        put32(directory, 0x02014b50);
        put16(directory, 0x033F);
        put16(directory, 20);
        put16(directory, entry.flags);
        put16(directory, method);
        put32(directory, 0x24cf53c0);
        put32(directory, crc);
        put32(directory, quint32(stored.size()));
        put32(directory, quint32(entry.content.size()));
        put16(directory, quint16(entry.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += entry.name;
    }
    const quint32 directoryOffset = quint32(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, quint16(entries.size()));
    put16(archive, quint16(entries.size()));
    put32(archive, quint32(directory.size()));
    put32(archive, directoryOffset);
    const QByteArray comment = "made by hand";
    put16(archive, quint16(comment.size()));
    archive += comment;
    return archive;
}

// Each entry's records as they lie in an archive: the local header with its data and data
// descriptor (up to the next entry or the directory), and the directory entry without the
// local header's offset.
struct Records
{
    QByteArray name;
    QByteArray local;
    QByteArray central;
    quint16 localFlags = 0;
};

std::vector<Records> recordsOf(const QByteArray &archive)
{
    std::vector<Records> records;
    const qsizetype end = archive.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    const qsizetype directory = read32(archive, end + 16);
    std::vector<qsizetype> starts;
    qsizetype at = directory;
    for (int i = 0; i < read16(archive, end + 10); ++i) {
        const qsizetype length
            = 46 + read16(archive, at + 28) + read16(archive, at + 30) + read16(archive, at + 32);
        QByteArray central = archive.mid(at, length);
        const qsizetype local = read32(archive, at + 42);
        central.replace(42, 4, QByteArray(4, '\0'));
        records.push_back({ archive.mid(at + 46, read16(archive, at + 28)), QByteArray(), central,
            read16(archive, local + 6) });
        starts.push_back(local);
        at += length;
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const qsizetype next = i + 1 < starts.size() ? starts[i + 1] : directory;
        records[i].local = archive.mid(starts[i], next - starts[i]);
    }
    return records;
}

const QByteArray pageName = "visio/pages/p\xC3\xA4ge1.xml";

std::vector<HandEntry> mixedEntries()
{
    return {
        { "[Content_Types].xml", "<Types/>", 0, false },
        { pageName, "<PageContents>before</PageContents>", utf8Flag | descriptorFlag },
        { "docProps/\xC3\xBC\x62\x65rsicht.xml", QByteArray(3000, 'u'), utf8Flag | descriptorFlag,
            true, QByteArray("UT\x05\0\x01\x10\x20\x30\x40", 9) },
        { "visio/document.xml", "<VisioDocument/>", descriptorFlag, true, QByteArray(), false },
    };
}

TEST(ZipPackageWrite, untouchedEntriesKeepTheirRecordsByteForByte)
{
    const QByteArray before = handMadeZip(mixedEntries());
    ZipPackage package(before);
    const int page = package.find(QString::fromUtf8("/" + pageName));
    ASSERT_EQ(page, 1);
    const QByteArray changed = "<PageContents>after, and longer than before</PageContents>";
    const QByteArray after = package.write({ { page, changed } });

    const std::vector<Records> was = recordsOf(before);
    const std::vector<Records> now = recordsOf(after);
    ASSERT_EQ(now.size(), was.size());
    for (size_t i = 0; i < was.size(); ++i) {
        EXPECT_EQ(now[i].name, was[i].name);
        if (int(i) == page)
            continue;
        EXPECT_EQ(now[i].local.toHex().toStdString(), was[i].local.toHex().toStdString())
            << was[i].name.constData();
        EXPECT_EQ(now[i].central.toHex().toStdString(), was[i].central.toHex().toStdString())
            << was[i].name.constData();
    }
    // The changed entry keeps its UTF-8 name flag; its sizes now stand in its local header.
    EXPECT_EQ(now[size_t(page)].localFlags, utf8Flag);
    EXPECT_EQ(read16(now[size_t(page)].central, 8), utf8Flag);
    EXPECT_EQ(read16(now[size_t(page)].local, 8), 8);
    EXPECT_TRUE(ZipPackage::headersAgree(after));
    // The changed entry's records are its header and the data both headers give the size of,
    // which inflates to the new part: no byte is left over before the next entry.
    const QByteArray &local = now[size_t(page)].local;
    const qsizetype data = 30 + read16(local, 26) + read16(local, 28);
    const quint32 compressed = read32(now[size_t(page)].central, 20);
    EXPECT_EQ(read32(local, 18), compressed);
    EXPECT_EQ(read32(local, 22), quint32(changed.size()));
    EXPECT_EQ(local.size(), data + qsizetype(compressed));
    EXPECT_EQ(inflated(local.mid(data), changed.size()), changed);
    // The archive's comment stays.
    EXPECT_TRUE(after.endsWith("made by hand"));

    // Another reader (libzip with zlib) finds every entry with what it should hold.
    const DrawingFixture::Entries entries = DrawingFixture::unzip(after);
    const std::vector<HandEntry> meant = mixedEntries();
    ASSERT_EQ(entries.size(), meant.size());
    for (size_t i = 0; i < meant.size(); ++i) {
        EXPECT_EQ(entries[i].first.toUtf8(), meant[i].name);
        EXPECT_EQ(entries[i].second, int(i) == page ? changed : meant[i].content);
    }
}

// Contents that deflate in different ways: not at all, to almost nothing, in many blocks.
struct Content
{
    const char *name;
    std::function<QByteArray()> make;
};

void PrintTo(const Content &content, std::ostream *out)
{
    *out << content.name;
}

const Content contents[] = {
    { "an empty part",
        [] {
            return QByteArray();
        } },
    { "one byte",
        [] {
            return QByteArray("x");
        } },
    { "a part of one repeated byte",
        [] {
            return QByteArray(2'000'000, 'e');
        } },
    { "random bytes that do not deflate",
        [] {
            QByteArray bytes(300'000, Qt::Uninitialized);
            QRandomGenerator random(7);
            for (char &c : bytes)
                c = char(random.bounded(256));
            return bytes;
        } },
    { "text of many blocks",
        [] {
            QByteArray text;
            for (int i = 0; i < 40'000; ++i)
                text += "<Shape ID='" + QByteArray::number(i * 7919 % 100'003) + "'/>\r\n";
            return text;
        } },
};

class ZipPackageContent : public testing::TestWithParam<Content>
{
};

TEST_P(ZipPackageContent, deflatedOutputInflatesToTheSameBytes)
{
    const QByteArray content = GetParam().make();
    for (const bool stored : { false, true }) {
        const QByteArray before
            = handMadeZip({ { "a.xml", "old", 0, !stored }, { "b.xml", "kept", 0, true } });
        ZipPackage package(before);
        const QByteArray after = package.write({ { 0, content } });
        // Read by zlib through libzip, and by the package itself.
        EXPECT_EQ(DrawingFixture::entry(after, QStringLiteral("a.xml")), content);
        ZipPackage again(after);
        EXPECT_EQ(again.read(0, QStringLiteral("/a.xml")), content);
        EXPECT_EQ(again.read(1, QStringLiteral("/b.xml")), QByteArray("kept"));
        // A stored entry stays stored.
        EXPECT_EQ(read16(after, 8), stored ? 0 : 8);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, ZipPackageContent, testing::ValuesIn(contents), TestNames::BySentence());

// A fault in a read entry and what the reading says of it.
struct ReadFault
{
    const char *name;
    bool deflated;
    std::function<void(QByteArray &archive)> apply;
    const char *reason;
};

void PrintTo(const ReadFault &fault, std::ostream *out)
{
    *out << fault.name;
}

// Changes the first entry's checksum in both of its headers, so that only the data can tell.
void changeChecksum(QByteArray &archive)
{
    const qsizetype central = archive.indexOf(QByteArrayView("PK\x01\x02", 4));
    archive[14] = char(archive[14] ^ 0x01);
    archive[central + 16] = char(archive[central + 16] ^ 0x01);
}

// Changes the first entry's size in both headers.
void changeSize(QByteArray &archive, int by)
{
    const qsizetype central = archive.indexOf(QByteArrayView("PK\x01\x02", 4));
    const quint32 size = read32(archive, 22) + quint32(by);
    for (const qsizetype at : { qsizetype(22), central + 24 }) {
        for (int i = 0; i < 4; ++i)
            archive[at + i] = char(size >> (8 * i));
    }
}

const ReadFault readFaults[] = {
    { "a deflated entry that fails its checksum", true, changeChecksum,
        "the package is damaged: an entry fails its checksum" },
    { "a stored entry that fails its checksum", false, changeChecksum,
        "the package is damaged: an entry fails its checksum" },
    { "a deflated entry longer than its size", true,
        [](QByteArray &archive) { changeSize(archive, -1); },
        "it is longer than the package says" },
    { "a deflated entry shorter than its size", true,
        [](QByteArray &archive) { changeSize(archive, 1); },
        "it is shorter than the package says" },
    { "deflated data that is no deflate stream", true,
        [](QByteArray &archive) {
            const qsizetype data = 30 + read16(archive, 26);
            archive[data] = char(0xFF); // a block of the reserved type
        },
        "the package is damaged: an entry's compressed data is invalid" },
};

class ZipPackageReadFault : public testing::TestWithParam<ReadFault>
{
};

TEST_P(ZipPackageReadFault, isTold)
{
    QByteArray archive = handMadeZip({ { "visio/pages/page1.xml",
        "<PageContents>" + QByteArray(500, 'p') + "</PageContents>", 0, GetParam().deflated } });
    GetParam().apply(archive);
    ZipPackage package(archive);
    try {
        package.read(0, QStringLiteral("/visio/pages/page1.xml"));
        FAIL() << "a damaged part was read";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.description().toStdString(),
            (QStringLiteral("the part /visio/pages/page1.xml cannot be read: ")
                + QString::fromLatin1(GetParam().reason))
                .toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ZipPackageReadFault, testing::ValuesIn(readFaults), TestNames::BySentence());

TEST(ZipPackageWrite, aPackageWhoseHeadersDisagreeIsWrittenWithHeadersThatAgree)
{
    // The local header claims a compression option its directory entry does not.
    QByteArray before = handMadeZip(mixedEntries());
    const qsizetype local = before.indexOf(pageName) - 30;
    before[local + 6] = char(before[local + 6] | 0x02);
    ASSERT_FALSE(ZipPackage::headersAgree(before));
    ZipPackage package(before);
    const QByteArray changed = "<PageContents>after</PageContents>";
    const QByteArray after = package.write({ { 1, changed } });
    EXPECT_TRUE(ZipPackage::headersAgree(after));
    EXPECT_EQ(DrawingFixture::entry(after, QString::fromUtf8(pageName)), changed);
    EXPECT_EQ(DrawingFixture::entry(after, QStringLiteral("visio/document.xml")),
        QByteArray("<VisioDocument/>"));
}

TEST(ZipPackageWrite, aPartTheReaderWouldRefuseIsNotWritten)
{
    // Written by libzip (its headers disagree), whose deflate packs a run of one letter more
    // than a thousand to one: beyond what read() accepts.
    QByteArray before = handMadeZip(mixedEntries());
    const qsizetype local = before.indexOf(pageName) - 30;
    before[local + 6] = char(before[local + 6] | 0x02);
    ZipPackage package(before);
    try {
        package.write({ { 1, QByteArray(16'384'000, 'x') } });
        FAIL() << "a part beyond the limits was written";
    } catch (const Failure &failure) {
        EXPECT_TRUE(failure.description().startsWith(QStringLiteral("its part /")
            + QString::fromUtf8(pageName)
            + QStringLiteral(" would inflate to 16384000 bytes, more than 1000 times the ")))
            << failure.description().toStdString();
    }
    // The writer's own deflate stays within the limit, and the part reads back.
    ZipPackage plain(handMadeZip(mixedEntries()));
    const QByteArray written = plain.write({ { 1, QByteArray(16'384'000, 'x') } });
    ZipPackage again(written);
    EXPECT_EQ(again.read(1, QString::fromUtf8("/" + pageName)), QByteArray(16'384'000, 'x'));
}

// An entry a write copies as it lies must be whole: a damaged one is refused, named, whatever
// way it is checked (whole, in pieces, or in a package libzip writes).
struct CopiedFault
{
    const char *name;
    std::function<void(QByteArray &archive)> apply;
    const char *refusal; // empty when the write goes through
};

void PrintTo(const CopiedFault &fault, std::ostream *out)
{
    *out << fault.name;
}

std::vector<HandEntry> packageEntries()
{
    QByteArray picture(1'500'000, Qt::Uninitialized);
    QRandomGenerator random(11);
    for (char &c : picture)
        c = char(random.bounded(16));
    return {
        { "[Content_Types].xml", "<Types>" + QByteArray(200, 't') + "</Types>" },
        { "visio/pages/page1.xml", "<PageContents>old</PageContents>" },
        { "docProps/thumbnail.emf", picture.left(5000) },
        { "docProps/core.xml", "<coreProperties/>", 0, false },
        { "visio/media/image1.emf", picture },
    };
}

// Makes the page's local header claim a compression option its directory entry does not, so
// that the package is written by libzip.
void makeHeadersDisagree(QByteArray &archive)
{
    const qsizetype local = DrawingFixture::entryRecords(archive, "visio/pages/page1.xml").local;
    archive[local + 6] = char(archive[local + 6] | 0x02);
}

const CopiedFault copiedFaults[] = {
    { "a deflated entry that fails its checksum",
        [](QByteArray &archive) {
            DrawingFixture::breakChecksum(archive, "docProps/thumbnail.emf");
        },
        "its part docProps/thumbnail.emf is damaged (checksum); the file has not been changed" },
    { "a stored entry that fails its checksum",
        [](QByteArray &archive) { DrawingFixture::breakChecksum(archive, "docProps/core.xml"); },
        "its part docProps/core.xml is damaged (checksum); the file has not been changed" },
    { "deflated data that is no deflate stream",
        [](QByteArray &archive) {
            DrawingFixture::breakDeflateData(archive, "[Content_Types].xml");
        },
        "its part [Content_Types].xml is damaged (cannot be unpacked); the file has not been "
        "changed" },
    { "an entry shorter than its size",
        [](QByteArray &archive) {
            const auto records = DrawingFixture::entryRecords(archive, "docProps/thumbnail.emf");
            for (const qsizetype at : { records.local + 22, records.central + 24 })
                archive[at] = char(archive[at] + 1);
        },
        "its part docProps/thumbnail.emf is damaged (wrong size); the file has not been changed" },
    { "an entry too large to be checked whole that fails its checksum",
        [](QByteArray &archive) {
            DrawingFixture::breakChecksum(archive, "visio/media/image1.emf");
        },
        "its part visio/media/image1.emf is damaged (checksum); the file has not been changed" },
    { "an entry that fails its checksum in a package libzip writes",
        [](QByteArray &archive) {
            makeHeadersDisagree(archive);
            DrawingFixture::breakChecksum(archive, "docProps/thumbnail.emf");
        },
        "its part docProps/thumbnail.emf is damaged (checksum); the file has not been changed" },
    { "invalid deflate data in a package libzip writes",
        [](QByteArray &archive) {
            makeHeadersDisagree(archive);
            DrawingFixture::breakDeflateData(archive, "[Content_Types].xml");
        },
        "its part [Content_Types].xml is damaged (cannot be unpacked); the file has not been "
        "changed" },
    { "a damaged entry that is replaced",
        [](QByteArray &archive) {
            DrawingFixture::breakChecksum(archive, "visio/pages/page1.xml");
        },
        "" },
};

class ZipPackageCopiedFault : public testing::TestWithParam<CopiedFault>
{
};

TEST_P(ZipPackageCopiedFault, isRefusedBeforeAnythingIsWritten)
{
    QByteArray archive = handMadeZip(packageEntries());
    GetParam().apply(archive);
    ZipPackage package(archive);
    const QByteArray page = "<PageContents>new</PageContents>";
    std::string refusal;
    QByteArray written;
    try {
        written = package.write({ { 1, page } });
    } catch (const Failure &failure) {
        refusal = failure.description().toStdString();
    }
    EXPECT_EQ(refusal, GetParam().refusal);
    if (refusal.empty()) {
        EXPECT_EQ(DrawingFixture::entry(written, QStringLiteral("visio/pages/page1.xml")), page);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ZipPackageCopiedFault, testing::ValuesIn(copiedFaults), TestNames::BySentence());

// What unzip says of an archive: its exit status under "unzip -tq".
int unzipTest(const QByteArray &archive)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    DrawingFixture::writeFile(path, archive);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-tq"), path });
    EXPECT_TRUE(unzip.waitForFinished(60000)) << "unzip did not run";
    return unzip.exitStatus() == QProcess::NormalExit ? unzip.exitCode() : -1;
}

// A rewritten entry asks for the version its new data needs, not the one its old data asked
// for: unzip skips an entry that asks for more than it knows (6.3 here, as some writers put).
TEST(ZipPackageWrite, aRewrittenEntryAsksForTheVersionItsNewDataNeeds)
{
    QByteArray before
        = handMadeZip({ { "visio/pages/page1.xml", "<PageContents>old</PageContents>" },
            { "visio/pages/page2.xml", "<PageContents>stored</PageContents>", 0, false } });
    for (const QByteArray name : { "visio/pages/page1.xml", "visio/pages/page2.xml" }) {
        const auto records = DrawingFixture::entryRecords(before, name);
        before[records.local + 4] = char(63);
        before[records.central + 6] = char(63);
    }
    ASSERT_NE(unzipTest(before), 0) << "unzip took the entries that ask for version 6.3";
    ZipPackage package(before);
    const QByteArray after = package.write({ { 0, "<PageContents>new</PageContents>" },
        { 1, "<PageContents>new, stored</PageContents>" } });
    const struct
    {
        QByteArray name;
        quint16 version;
    } expected[] = { { "visio/pages/page1.xml", 20 }, { "visio/pages/page2.xml", 10 } };
    for (const auto &e : expected) {
        const auto records = DrawingFixture::entryRecords(after, e.name);
        EXPECT_EQ(read16(after, records.local + 4), e.version) << e.name.constData();
        EXPECT_EQ(read16(after, records.central + 6), e.version) << e.name.constData();
    }
    EXPECT_EQ(unzipTest(after), 0);
}

// An OPC item is named by its part name's escaped form; a relationship may name the part either
// way, and an item of the very name comes first.
TEST(ZipPackageFind, anItemIsFoundByItsPartNameEscapedOrNot)
{
    ZipPackage package(
        handMadeZip({ { "visio/pages/page%201.xml", "one" }, { "visio/pages/a b.xml", "plain" },
            { "visio/pages/a%20b.xml", "escaped" }, { "visio/pages/%C3%A4.xml", "a umlaut" } }));
    const struct
    {
        const char *partName;
        int entry;
    } cases[] = {
        { "/visio/pages/page 1.xml", 0 },
        { "/visio/pages/page%201.xml", 0 },
        { "/VISIO/Pages/PAGE 1.xml", 0 },
        { "/visio/pages/a b.xml", 1 },
        { "/visio/pages/a%20b.xml", 2 },
        { "/visio/pages/\xC3\xA4.xml", 3 },
        { "/visio/pages/page 2.xml", -1 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(package.find(QString::fromUtf8(c.partName)), c.entry) << c.partName;
}

} // namespace
