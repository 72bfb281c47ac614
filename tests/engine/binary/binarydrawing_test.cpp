// The binary drawings of the corpus read through libvisio, checked against what libvisio's own
// tools show, and damaged ones refused. The project cannot write a binary drawing, so the
// tests on real ones skip when the corpus is absent.

#include "engine/binary/binarydrawing.h"

#include "core/failure.h"
#include "drawingfixture.h"
#include "independentreader.h"
#include "testdrawings.h"

#include "qstringprinter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QByteArray compoundFileSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// The drawings of the corpus in the binary format, by their first bytes.
QStringList corpusBinaryDrawings()
{
    QStringList names;
    const QDir folder(TestDrawings::corpusFolder());
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly) && file.read(8) == compoundFileSignature)
            names << name;
    }
    return names;
}

// vsd2text leaves out the tabs and the spaces after the first of a run, which libvisio hands
// over apart from the text.
QString asVsd2textShowsIt(QString line)
{
    static const QRegularExpression spaces(QStringLiteral(" {2,}"));
    return line.remove(QLatin1Char('\t')).replace(spaces, QStringLiteral(" "));
}

// The lines the drawing's texts make, as vsd2text prints them; empty lines are left out.
QStringList linesOf(const BinaryDrawing &drawing)
{
    QStringList lines;
    for (const BinaryText &text : drawing.texts) {
        for (const QString &line : text.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << asVsd2textShowsIt(line);
    }
    return lines;
}

QStringList vsd2textLines(const QString &path)
{
    QStringList lines;
    for (const QString &line : IndependentReader::textLines(path))
        lines << asVsd2textShowsIt(line);
    return lines;
}

// Why the bytes could not be read, or empty when they were.
QString failureOf(const QByteArray &bytes)
{
    try {
        BinaryDrawing::parse(bytes, QStringLiteral("damaged.vsd"));
    } catch (const Failure &failure) {
        return failure.description();
    }
    return {};
}

} // namespace

// What libvisio's vsd2text and vsd2raw show of each binary drawing is what the reader holds:
// the same lines of text in the same order, the same page names.
TEST(CorpusBinaryDrawings, holdTheTextsAndPagesLibvisiosToolsShow)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    const QStringList names = corpusBinaryDrawings();
    ASSERT_FALSE(names.isEmpty()) << "the corpus holds no drawing in the binary format";
    int texts = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = TestDrawings::corpusFile(name);
        const std::optional<BinaryDrawing> drawing = BinaryDrawing::read(path);
        ASSERT_TRUE(drawing.has_value());
        EXPECT_EQ(linesOf(*drawing), vsd2textLines(path));
        EXPECT_EQ(drawing->pages, IndependentReader::pageNames(path));
        texts += int(drawing->texts.size());
    }
    EXPECT_GT(texts, 0);
}

// Drawings of every binary version libvisio reads, Visio 5, 2000/2002 and 2003-2010, with 8-bit
// and UTF-16 text, give the texts their shapes show; a shape that libvisio names by its ID
// carries it.
TEST(CorpusBinaryDrawings, readEveryVersionAndItsText)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        { "libvisio-Visio5TextFieldsWithUnits.vsd", QString() },
        { "libvisio-Visio6TextFieldsWithUnits.vsd", QString() },
        { "libvisio-Visio11TextFieldsWithUnits.vsd", QString() },
        { "libvisio-fdo86729-ms1252.vsd", QString() },
        { "libvisio-fdo86729-utf8.vsd", QString() },
        { "poi-Test_Visio-Some_Random_Text.vsd", QStringLiteral("Some random text, on a page") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = TestDrawings::corpusFile(QLatin1String(c.name));
        if (!QFile::exists(path))
            GTEST_SKIP() << "The corpus holds no " << c.name << ".";
        const std::optional<BinaryDrawing> drawing = BinaryDrawing::read(path);
        ASSERT_TRUE(drawing.has_value());
        ASSERT_FALSE(drawing->texts.empty());
        if (!c.text.isEmpty()) {
            const auto found = std::find_if(drawing->texts.begin(), drawing->texts.end(),
                [&](const BinaryText &text) { return text.text == c.text; });
            EXPECT_NE(found, drawing->texts.end());
        }
    }
    // The two twins hold one text, in a code page and in UTF-16.
    const std::optional<BinaryDrawing> codePage = BinaryDrawing::read(
        TestDrawings::corpusFile(QStringLiteral("libvisio-fdo86729-ms1252.vsd")));
    const std::optional<BinaryDrawing> utf16 = BinaryDrawing::read(
        TestDrawings::corpusFile(QStringLiteral("libvisio-fdo86729-utf8.vsd")));
    ASSERT_TRUE(codePage && utf16);
    EXPECT_EQ(linesOf(*codePage), linesOf(*utf16));
    // A shape of a path and a text is named by its ID.
    const std::optional<BinaryDrawing> named = BinaryDrawing::read(
        TestDrawings::corpusFile(QStringLiteral("poi-Test_Visio-Some_Random_Text.vsd")));
    ASSERT_TRUE(named);
    EXPECT_TRUE(std::any_of(named->texts.begin(), named->texts.end(),
        [](const BinaryText &text) { return text.shapeId > 0; }));
}

// A binary drawing cut short or with its sector table damaged is refused with a description
// naming it; libvisio alone would show a drawing cut in half as one without text.
TEST(CorpusBinaryDrawings, damagedOnesAreRefused)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    const QStringList names = corpusBinaryDrawings();
    ASSERT_FALSE(names.isEmpty());
    const struct
    {
        const char *name;
        std::function<QByteArray(QByteArray)> damage;
    } cases[] = {
        { "cut after its header",
            [](QByteArray bytes) {
                return bytes.left(512);
            } },
        { "cut in half",
            [](QByteArray bytes) {
                return bytes.left(bytes.size() / 2);
            } },
        { "cut a sector short",
            [](QByteArray bytes) {
                return bytes.left(bytes.size() - 512);
            } },
        { "the sector table's places flipped",
            [](QByteArray bytes) {
                for (int i = 0x4C; i < 0x4C + 16; ++i)
                    bytes[i] = char(~bytes[i]);
                return bytes;
            } },
        { "the byte order mark flipped",
            [](QByteArray bytes) {
                bytes[0x1C] = char(~bytes[0x1C]);
                return bytes;
            } },
    };
    for (const QString &name : names) {
        const QByteArray whole = DrawingFixture::readFile(TestDrawings::corpusFile(name));
        for (const auto &c : cases) {
            SCOPED_TRACE(name.toStdString() + ": " + c.name);
            const QString failure = failureOf(c.damage(whole));
            EXPECT_TRUE(failure.startsWith(QStringLiteral(
                "\"damaged.vsd\" cannot be read as a Visio drawing in the binary format: ")))
                << failure.toStdString();
            EXPECT_TRUE(failure.endsWith(QStringLiteral("The file has not been changed.")))
                << failure.toStdString();
        }
    }
}

// Bytes flipped inside a stream are beyond what the format can tell (it holds no checksums):
// libvisio reads such a drawing as far as it makes sense, or refuses it, and never brings the
// program down.
TEST(CorpusBinaryDrawings, flippedContentIsReadOrRefusedNeverACrash)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    for (const QString &name : corpusBinaryDrawings()) {
        SCOPED_TRACE(name.toStdString());
        QByteArray bytes = DrawingFixture::readFile(TestDrawings::corpusFile(name));
        for (qsizetype i = 512; i < bytes.size(); i += 61)
            bytes[i] = char(bytes[i] ^ 0x5A);
        const QString failure = failureOf(bytes);
        EXPECT_TRUE(failure.isEmpty() || failure.contains(QStringLiteral("damaged.vsd")))
            << failure.toStdString();
    }
}

// What is no binary drawing is left to the engine, which opens or refuses it as any file.
TEST(BinaryDrawing, leavesWhatIsNoBinaryDrawingToTheEngine)
{
    QTemporaryDir dir;
    const QString marker = QStringLiteral("EncryptedPackage");
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        { "package.vsdx",
            DrawingFixture::readFile(TestDrawings::fixture(QStringLiteral("nested-groups.vsdx"))) },
        { "drawing.vdx",
            DrawingFixture::readFile(TestDrawings::fixture(QStringLiteral("nested-groups.vdx"))) },
        { "empty.vsd", QByteArray() },
        { "short.vsd", compoundFileSignature.left(5) },
        { "protected.vsdx",
            compoundFileSignature + QByteArray(504, '\0')
                + QByteArray(reinterpret_cast<const char *>(marker.utf16()), marker.size() * 2) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        DrawingFixture::writeFile(path, c.bytes);
        EXPECT_FALSE(BinaryDrawing::read(path).has_value());
    }
    EXPECT_FALSE(BinaryDrawing::read(dir.filePath(QStringLiteral("missing.vsd"))).has_value());
    EXPECT_FALSE(BinaryDrawing::read(dir.path()).has_value());
}

// A compound file that holds no drawing, or is larger than a binary drawing is read to, is
// refused with a description; the file stays as it was.
TEST(BinaryDrawing, refusesWhatItCannotRead)
{
    QTemporaryDir dir;
    const QString header = dir.filePath(QStringLiteral("header.vsd"));
    const QByteArray headerBytes = compoundFileSignature + QByteArray(504, '\0');
    DrawingFixture::writeFile(header, headerBytes);
    const QString large = dir.filePath(QStringLiteral("large.vsd"));
    DrawingFixture::writeFile(large, compoundFileSignature);
    // Sparse: the test writes no more than its first bytes.
    ASSERT_TRUE(QFile::resize(large, BinaryDrawing::maximumFileSize + 1));
    const struct
    {
        QString path;
        QString description;
    } cases[] = {
        { header,
            QStringLiteral("\"header.vsd\" cannot be read as a Visio drawing in the binary "
                           "format: its header is damaged. The file has not been changed.") },
        { large,
            QStringLiteral("\"large.vsd\" cannot be read as a Visio drawing in the binary format: "
                           "it is larger than any binary drawing Brimwell reads (134217729 "
                           "bytes). The file has not been changed.") },
    };
    for (const auto &c : cases) {
        try {
            BinaryDrawing::read(c.path);
            ADD_FAILURE() << c.path.toStdString() << " was read";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.description(), c.description);
        }
    }
    EXPECT_EQ(DrawingFixture::readFile(header), headerBytes);
}
