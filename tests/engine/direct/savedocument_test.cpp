#include "enginefixture.h"

#include "engine/direct/directapplicationfactory.h"
#include "core/failure.h"
#include "engine/direct/zippackage.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <utime.h>

using DrawingFixture::Drawing;
using Format = EngineFixture::Format;

namespace {

const Drawing twoPages = { { { "<Shape ID='1' Type='Shape'><Text>Alpha\r\n</Text></Shape>" },
    { "<Shape ID='1' Type='Shape'><Text>Beta\r\n</Text></Shape>" } } };

struct stat statOf(const QString &path)
{
    struct stat result = {};
    ::stat(QFile::encodeName(path).constData(), &result);
    return result;
}

void setOldTime(const QString &path)
{
    struct utimbuf times = { 1000000000, 1000000000 };
    ::utime(QFile::encodeName(path).constData(), &times);
}

class SaveBothFormats : public testing::TestWithParam<Format>
{ };

TEST_P(SaveBothFormats, anUnchangedDrawingIsNotRewritten)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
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

TEST_P(SaveBothFormats, anUnchangedDrawingSavedElsewhereIsACopy)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    Automation::Document &document = fixture.open();
    const QString copy
        = fixture.folder() + QStringLiteral("/copy.") + QFileInfo(fixture.path()).suffix();
    document.saveAs(copy);
    EXPECT_EQ(DrawingFixture::readFile(copy), fixture.fileBytes());
}

TEST_P(SaveBothFormats, aSavedChangeKeepsPermissionsAndLeavesNoTemporaryFile)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    ::chmod(QFile::encodeName(fixture.path()).constData(), 0640);
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    fixture.save();
    EXPECT_EQ(statOf(fixture.path()).st_mode & 07777, 0640u);
    EXPECT_TRUE(fixture.strayFiles().isEmpty());
    fixture.close();
    EXPECT_TRUE(fixture.pageBytes().contains("<Text>Gamma\r\n</Text>"));
}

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
    setOldTime(fixture.path());
    fixture.save();
    EXPECT_EQ(statOf(fixture.path()).st_mtime, 1000000000);
    text.setText(QStringLiteral("Alpha"));
    fixture.save();
    EXPECT_EQ(fixture.fileBytes(), original);
}

TEST_P(SaveBothFormats, aReadOnlyFileIsRefusedAndStaysAsItWas)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    const QByteArray before = fixture.fileBytes();
    ::chmod(QFile::encodeName(fixture.path()).constData(), 0444);
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    try {
        fixture.save();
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
    EXPECT_THROW(document.saveAs(fixture.folder() + QStringLiteral("/missing/out.vsdx")), Failure);
    EXPECT_TRUE(fixture.strayFiles().isEmpty());
}

TEST_P(SaveBothFormats, aLinkedDrawingIsWrittenThroughTheLink)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    const QString link
        = fixture.folder() + QStringLiteral("/link.") + QFileInfo(fixture.path()).suffix();
    ASSERT_TRUE(QFile::link(fixture.path(), link));
    DirectApplicationFactory factory;
    const auto application = factory.create(QStringLiteral("Visio.Application"));
    Automation::Document &document = application->documents().open(link);
    document.pages().item(1).shapes().item(1).characters().setText(QStringLiteral("Gamma"));
    document.saveAs(link);
    application->quit();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(fixture.pageBytes().contains("Gamma"));
}

TEST_P(SaveBothFormats, quittingDiscardsUnsavedChanges)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    const QByteArray before = fixture.fileBytes();
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    fixture.close();
    EXPECT_EQ(fixture.fileBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveBothFormats, testing::Values(Format::Package, Format::Xml),
    [](const testing::TestParamInfo<Format> &info) {
        return info.param == Format::Package ? "package" : "xml";
    });

TEST(SavePackage, onlyTheChangedPartIsWrittenAnewAndNoZip64Appears)
{
    EngineFixture fixture(Format::Package);
    fixture.write(twoPages);
    const QByteArray before = fixture.fileBytes();
    fixture.shape({ 1 }, 2).characters().setText(QStringLiteral("Delta"));
    fixture.save();
    const QByteArray after = fixture.fileBytes();
    EXPECT_FALSE(ZipPackage::usesZip64(after));
    const auto storedBefore = DrawingFixture::storedEntries(before);
    const auto storedAfter = DrawingFixture::storedEntries(after);
    ASSERT_EQ(storedAfter.size(), storedBefore.size());
    for (size_t i = 0; i < storedBefore.size(); ++i) {
        ASSERT_EQ(storedAfter[i].first, storedBefore[i].first);
        if (storedBefore[i].first == "visio/pages/page2.xml") {
            // The new entry keeps the old entry's time stamp.
            EXPECT_EQ(storedAfter[i].second.mid(10, 4), storedBefore[i].second.mid(10, 4));
            continue;
        }
        EXPECT_EQ(storedAfter[i].second, storedBefore[i].second)
            << storedBefore[i].first.constData();
    }
    EXPECT_EQ(DrawingFixture::entry(after, QStringLiteral("visio/pages/page2.xml")),
        DrawingFixture::pagePart("<Shape ID='1' Type='Shape'><Text>Delta\r\n</Text></Shape>"));
}

TEST(SavePackage, aSignedPackageIsNotChangedBehindItsSignature)
{
    EngineFixture fixture(Format::Package);
    DrawingFixture::Entries entries = DrawingFixture::packageEntries(twoPages);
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

// The file's encoding, its byte-order mark and its declaration come back as they were.
struct Encoding
{
    const char *name;
    std::function<QByteArray(const QString &)> encode;
};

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
            return utf16(text, false, false);
        } },
};

class SaveXmlDrawing : public testing::TestWithParam<Encoding>
{ };

TEST_P(SaveXmlDrawing, keepsTheEncodingAndByteOrderMark)
{
    const Encoding &encoding = GetParam();
    QString text = QString::fromUtf8(DrawingFixture::xmlDrawing(twoPages));
    if (!QByteArrayView(encoding.name).startsWith("utf8"))
        text.replace(QStringLiteral("encoding='utf-8'"), QStringLiteral("encoding='utf-16'"));
    EngineFixture fixture(Format::Xml);
    fixture.writeBytes(encoding.encode(text));
    EXPECT_EQ(fixture.shape({ 1 }).characters().text(), QStringLiteral("Alpha"));
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma \u00e9\U0001F600"));
    fixture.save();
    EXPECT_EQ(fixture.fileBytes(),
        encoding.encode(QString(text).replace(
            QStringLiteral("Alpha"), QStringLiteral("Gamma \u00e9\U0001F600"))));
}

INSTANTIATE_TEST_SUITE_P(Encodings, SaveXmlDrawing, testing::ValuesIn(encodings),
    [](const testing::TestParamInfo<Encoding> &info) { return std::string(info.param.name); });

} // namespace
