/*
 * Checks how the sets file reader turns raw bytes into text, and how that text becomes
 * find/replace pairs. Each test writes bytes to a temporary file with write and reads them back
 * with Main::ReadTextFile; several then feed the text to Main::parseSetsText or
 * Main::parseSetsTextStrictly. The cases pin down how the encoding is chosen: a complete
 * byte-order mark decides first, otherwise valid UTF-8, otherwise Windows-1252. They also pin down
 * the lenient line rule and the exact messages of the strict reading. Table-driven tests stream
 * each case's name into the expectation, so a failure says which input broke.
 */
#include "core/failure.h"
#include "sets/savesets.h"
#include "sets/setsfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Always writes the same name, sets.txt, and WriteOnly truncates, so each call replaces the
// previous bytes in that directory. The table loops below rely on this to reuse one directory. The
// QFile closes when the function returns, so the bytes are on disk before the caller reads the
// path. A failed open is reported as a test failure, but the path is still returned.
QString write(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("sets.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Writes each UTF-16 code unit low byte first, prefixed by FF FE when mark is set. For example
// "hi" gives 68 00 69 00, or FF FE 68 00 69 00 with the mark.
QByteArray utf16le(const QString &text, bool mark)
{
    QByteArray bytes;
    if (mark)
        bytes.append("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Shorthand for QStringLiteral that keeps the case tables below readable.
#define S(text) QStringLiteral(text)

} // namespace

// Bytes above 0x7F that do not form UTF-8 are read as Windows-1252, as the expected string
// asserts, and the CR LF comes through unchanged.
TEST(SetsFile, EightBitTextIsWindows1252)
{
    QTemporaryDir dir;
    const QString path = write(dir, QByteArray("price\x80::cost \xE9t\xE9\r\n"));
    EXPECT_EQ(Main::ReadTextFile(path), QStringLiteral("price€::cost été\r\n"));
}

// A round trip through UTF-16LE with its mark must give back the exact text with the mark removed,
// and parsing that text must give three pairs, the last with non-Latin find text.
TEST(SetsFile, Utf16WithItsMarkReadsTheSameSets)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("hi::hello\r\npeter::pete\r\n日本::Japan\r\n");
    const QString path = write(dir, utf16le(text, true));
    const QString read = Main::ReadTextFile(path);
    EXPECT_EQ(read, text);
    const QList<FindReplaceSet> sets = Main::parseSetsText(read, QStringLiteral("::"));
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(sets[0].find, QStringLiteral("hi"));
    EXPECT_EQ(sets[2], (FindReplaceSet { QStringLiteral("日本"), QStringLiteral("Japan") }));
}

// Every input must decode to the stated text. The mark decides when there is one; otherwise
// invalid UTF-8 falls back to Windows-1252, whether it is a truncated lead byte at the end, an
// overlong form or an encoded surrogate.
TEST(SetsFile, EncodingIsToldByTheMarkOrElseByTheBytes)
{
    const QString text = QStringLiteral("there::thére\r\nSüd::Nörd €\r\n日本::Japan\r\n");
    // Builds the big-endian form by hand, high byte first, after the FE FF mark.
    QByteArray utf16be("\xFE\xFF", 2);
    for (const QChar c : text)
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    // Output of the save path is included, so whatever setsFileBytes writes must read back as find
    // and replace joined by the separator, one pair per CR LF line.
    const QByteArray saved = Main::setsFileBytes(
        { QStringLiteral("thére"), QStringLiteral("Straße"), QStringLiteral("€ and ü") },
        { QStringLiteral("Größe"), QStringLiteral("Weg"), QStringLiteral("ÿ") });
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        { "UTF-8 with its mark, which is dropped", "\xEF\xBB\xBF" + text.toUtf8(), text },
        { "UTF-8 without a mark", text.toUtf8(), text },
        { "the UTF-8 mark alone", "\xEF\xBB\xBF", QString() },
        { "Windows-1252 beyond ASCII that is no UTF-8", "price\x80::cost \xE9t\xE9\r\n",
            QStringLiteral("price€::cost été\r\n") },
        { "Windows-1252 with a lead byte at the end", "caf\xC3", QStringLiteral("cafÃ") },
        { "an overlong form is no UTF-8", "\xC0\xAF::x", QStringLiteral("À¯::x") },
        { "an encoded surrogate is no UTF-8", "\xED\xA0\x80::x",
            QStringLiteral("í\u00A0\u20AC::x") },
        { "pure ASCII", "hi::hello\r\n", QStringLiteral("hi::hello\r\n") },
        { "UTF-16 little-endian with its mark", utf16le(text, true), text },
        { "UTF-16 big-endian with its mark", utf16be, text },
        { "what Save Sets writes", saved,
            QStringLiteral("thére::Größe\r\nStraße::Weg\r\n€ and ü::ÿ\r\n") },
    };
    // One directory serves every case, because write overwrites sets.txt each time.
    QTemporaryDir dir;
    for (const auto &c : cases)
        EXPECT_EQ(Main::ReadTextFile(write(dir, c.bytes)), c.text) << c.name;
}

// A leading FE or FF is an ordinary Windows-1252 letter unless the next byte completes a mark.
// After a complete mark, a trailing odd byte is dropped: FF FE, then 68 00, then 69 reads as just
// "h".
TEST(SetsFile, OnlyAWholeMarkMeansUtf16)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        { "Windows-1252 starting with \"þ\" (FE)", "\xFEr::thorn\r\n",
            QStringLiteral("þr::thorn\r\n") },
        { "Windows-1252 starting with \"ÿ\" (FF)", "\xFF\xE9::y\r\n", QStringLiteral("ÿé::y\r\n") },
        { "\"þ\" alone", "\xFE", QStringLiteral("þ") },
        { "\"ÿ\" then \"ý\" (FF FD)", "\xFF\xFD::x", QStringLiteral("ÿý::x") },
        { "the little-endian mark, then an odd byte that is dropped",
            QByteArrayLiteral("\xFF\xFEh\0i"), QStringLiteral("h") },
        { "the big-endian mark alone", "\xFE\xFF", QString() },
    };
    QTemporaryDir dir;
    for (const auto &c : cases)
        EXPECT_EQ(Main::ReadTextFile(write(dir, c.bytes)), c.text) << c.name;
}

// Saved pairs whose first find text starts with þ or ÿ must not read back as UTF-16. The loop runs
// once with "þing" first and once with "ÿes" first.
TEST(SetsFile, SetsStartingWithThornOrYDiaeresisSaveAndLoadBackTheSame)
{
    const QStringList find = { QStringLiteral("þing"), QStringLiteral("pump") };
    const QStringList replace = { QStringLiteral("thing"), QStringLiteral("ÿ") };
    for (const QStringList &order : { find, QStringList { QStringLiteral("ÿes"), find[1] } }) {
        QTemporaryDir dir;
        // The second letters, i and e, cannot complete FE FF or FF FE, so the reader must keep the
        // leading letter as text.
        const QByteArray saved = Main::setsFileBytes(order, replace);
        // Windows-1252: the first byte is the letter itself.
        ASSERT_EQ(saved.at(0), order[0] == find[0] ? '\xFE' : '\xFF');
        const QList<FindReplaceSet> sets
            = Main::parseSetsText(Main::ReadTextFile(write(dir, saved)), QStringLiteral("::"));
        ASSERT_EQ(sets.size(), 2);
        EXPECT_EQ(sets[0], (FindReplaceSet { order[0], replace[0] }));
        EXPECT_EQ(sets[1], (FindReplaceSet { order[1], replace[1] }));
    }
}

// A path that does not exist and an empty file both read as an empty string rather than failing.
TEST(SetsFile, MissingOrEmptyFileGivesEmptyText)
{
    QTemporaryDir dir;
    EXPECT_EQ(Main::ReadTextFile(dir.filePath(QStringLiteral("none.txt"))), QString());
    EXPECT_EQ(Main::ReadTextFile(write(dir, QByteArray())), QString());
}

// Lenient parsing rules: LF ends a line, while a lone CR does not end one and does not survive. So
// "a::b", CR, "c::d" yields the single pair a and bc, and d is a dropped third piece. Lines
// without the separator are skipped, nothing is trimmed, and the separator matches
// case-sensitively.
TEST(SetsFile, LinesFollowTheLineRule)
{
    const struct
    {
        const char *name;
        const char *text;
        const char *separator;
        QList<FindReplaceSet> sets;
    } cases[] = {
        { "CR LF and LF line ends read alike", "a::b\r\nc::d\ne::f",
            "::", { { S("a"), S("b") }, { S("c"), S("d") }, { S("e"), S("f") } } },
        { "CR alone does not end a line", "a::b\rc::d", "::", { { S("a"), S("bc") } } },
        { "lines without the separator and empty lines are skipped", "\n   \nnone\na::b\n",
            "::", { { S("a"), S("b") } } },
        { "pieces after the second are dropped", "a::b::c", "::", { { S("a"), S("b") } } },
        { "empty find and empty replace texts are kept",
            "::b\na::", "::", { { S(""), S("b") }, { S("a"), S("") } } },
        { "nothing is trimmed", " a :: b ", "::", { { S(" a "), S(" b ") } } },
        { "another separator", "hi,hello\nhi::hello", ",", { { S("hi"), S("hello") } } },
        { "a letter separator matches its case only", "aXb\naxb", "X", { { S("a"), S("b") } } },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            Main::parseSetsText(QString::fromUtf8(c.text), QString::fromUtf8(c.separator)), c.sets)
            << c.name;
    }
}

// brimwell-cli passes over no line: a line that is not one pair, and a file without a pair, are
// told with the line's number and text before anything is done.
TEST(SetsFile, TheStrictReadingTellsEveryLineThatIsNotOnePair)
{
    const struct
    {
        const char *name;
        QString text;
        const char *separator;
        QString error; // empty when the file is taken
    } cases[] = {
        { "a separator of one colon in a file of two", S("pump::fan\r\nContoso:Northwind\r\n"),
            "::",
            S("the sets file s.txt, line 2, holds no separator \"::\": "
              "\"Contoso:Northwind\"") },
        { "the separator twice", S("Pharmaceuticals::Pharma::Group"), "::",
            S("the sets file s.txt, line 1, holds the separator \"::\" more than once: "
              "\"Pharmaceuticals::Pharma::Group\"") },
        { "an empty find text", S("a::b\n\n::nothing\n"),
            "::", S("the sets file s.txt, line 3, has an empty find text: \"::nothing\"") },
        { "a line of blanks", S("a::b\n  \n"),
            "::", S("the sets file s.txt, line 2, holds no separator \"::\": \"  \"") },
        { "control characters are shown as ?", S("a\x1b[2Jb\n"), ",",
            S("the sets file s.txt, line 1, holds no separator \",\": \"a?[2Jb\"") },
        { "an empty file", QString(),
            "::", S("the sets file s.txt holds no find/replace pair (one a line: find::replace)") },
        { "empty lines only", S("\r\n\r\n"), ";",
            S("the sets file s.txt holds no find/replace pair (one a line: find;replace)") },
        { "UTF-16 without its mark", QString::fromLatin1("a\0:\0:\0b\0", 8), "::",
            S("the sets file s.txt holds NUL characters (UTF-16 text without its byte-order "
              "mark?); save it as UTF-8") },
        { "pairs, empty lines and an empty replace text", S("a::b\r\n\r\nc::\n"), "::", {} },
    };
    for (const auto &c : cases) {
        QString error;
        QList<FindReplaceSet> sets;
        // A rejected text throws Failure; catching it and comparing the description makes a
        // mismatch show as two differing strings instead of an uncaught exception.
        try {
            sets = Main::parseSetsTextStrictly(c.text, QString::fromUtf8(c.separator), S("s.txt"));
        } catch (const Failure &failure) {
            error = failure.description();
        }
        EXPECT_EQ(error, c.error) << c.name;
        // Whenever the strict reading accepts a text, it must yield the same pairs as the lenient
        // reading, so the two cannot drift apart on valid files.
        if (c.error.isEmpty()) {
            EXPECT_EQ(sets, Main::parseSetsText(c.text, QString::fromUtf8(c.separator))) << c.name;
        }
    }
}
