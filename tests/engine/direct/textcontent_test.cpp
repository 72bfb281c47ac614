/*
 * Tests TextContent and TextDiff. TextContent turns Text element content into the text a user
 * sees, takes a new text, and writes markup back. The write keeps unchanged bytes, markers, fields
 * and reference spellings. TextDiff finds the changed stretches that such a write works from. Read
 * cases check the text and that serializing without an edit returns the input bytes. Write and
 * occurrence cases set a new text, the latter with the spans a TextMatch replacement reports, and
 * compare the markup. Separate tests cover field values, inherited fields, marker prefixes,
 * refused characters and references, and texts beyond TextDiff::exactLimit, where a coarse
 * comparison takes over.
 */
#include "engine/direct/textcontent.h"

#include "core/failure.h"
#include "engine/direct/textdiff.h"
#include "engine/model/textmatch.h"

#include "testnames.h"

#include <gtest/gtest.h>

namespace {

struct ReadCase
{
    const char *name;
    QByteArray content;
    // Passed to parse as its third argument: true when the content comes from a master, which
    // makes fields read as U+FFFC.
    bool inherited;
    // The text a user sees, without the final paragraph mark.
    QString text;
};

class TextContentRead : public testing::TestWithParam<ReadCase>
{
};

// Parses without editing, then checks the text and the unchanged round trip.
TEST_P(TextContentRead, showsWhatTheUserSees)
{
    const ReadCase &c = GetParam();
    const TextContent content = TextContent::parse(c.content, {}, c.inherited);
    EXPECT_EQ(content.text(), c.text);
    // Reading alone must never change what would be written.
    EXPECT_EQ(content.serialize({}, "\r\n"), c.content);
}

// Some cases read less plainly. In "Black, no bg\r\r\n" only the final "\r\n" is the mark, and the
// "\r" before it reads as "\n". A byte that is no UTF-8 reads as U+FFFD, yet the round trip still
// gives back that byte, since nothing was edited.
INSTANTIATE_TEST_SUITE_P(Cases, TextContentRead,
    testing::Values(ReadCase { "the final paragraph mark is left out", "Shape 1\r\n", false,
                        QStringLiteral("Shape 1") },
        ReadCase { "a text without final mark is read whole", "Visible-Page-0", false,
            QStringLiteral("Visible-Page-0") },
        ReadCase { "paragraph breaks read as line feeds", "<pp IX='0'/>One\r\n<pp IX='1'/>Two\r\n",
            false, QStringLiteral("One\nTwo") },
        ReadCase { "a lone carriage return reads as a line break", "Black, no bg\r\r\n", false,
            QStringLiteral("Black, no bg\n") },
        ReadCase { "fields read as their shown value", "Due <fld IX='0'>4/7/2015</fld>!\r\n", false,
            QStringLiteral("Due 4/7/2015!") },
        ReadCase { "inherited fields read as one object character",
            "Due <fld IX='0'>4/7/2015</fld>!\r\n", true, QStringLiteral("Due \uFFFC!") },
        ReadCase { "references are decoded", "Tom &amp; Jerry &lt;&#65;&#x42;&gt; It&apos;s\n",
            false, QStringLiteral("Tom & Jerry <AB> It's") },
        ReadCase { "markers add nothing", "<cp IX='0'/><pp IX='0'/><tp IX='0'/>x<cp IX='1'/>\r\n",
            false, QStringLiteral("x") },
        ReadCase { "white space between markers is text", " <cp IX='0'/>Beleg\xE2\x80\xA8Nr \r\n",
            false, QStringLiteral(" Beleg\u2028Nr ") },
        ReadCase { "an empty text reads empty", "<cp IX='0'/>", false, QString() },
        ReadCase { "non-BMP characters become surrogate pairs", "Smile \xF0\x9F\x98\x80\r\n", false,
            QStringLiteral("Smile \U0001F600") },
        ReadCase { "bytes that are no UTF-8 read as replacement characters",
            "a\xFF"
            "b\r\n",
            false, QStringLiteral("a\uFFFDb") },
        ReadCase { "comments are kept but not shown", "a<!-- note -->b\r\n", false,
            QStringLiteral("ab") }),
    TestNames::BySentence());

struct WriteCase
{
    const char *name;
    QByteArray content;
    QString text;
    // Markup expected from serialize with "\r\n" after setText.
    QByteArray expected;
};

class TextContentWrite : public testing::TestWithParam<WriteCase>
{
};

// setText must report a change (true). The second serialize uses "\n" so that the reread also
// checks text written with the other line end.
TEST_P(TextContentWrite, keepsEveryUnchangedStretch)
{
    const WriteCase &c = GetParam();
    TextContent content = TextContent::parse(c.content, {}, false);
    ASSERT_TRUE(content.setText(c.text));
    EXPECT_EQ(content.text(), c.text);
    EXPECT_EQ(content.serialize({}, "\r\n"), c.expected);
    // What a reader of the file sees is the text that was written.
    EXPECT_EQ(TextContent::parse(content.serialize({}, "\n"), {}, false).text(), c.text);
}

// In "aXcdY", b becomes X and e becomes Y; the field c between them stays a field because neither
// change touches it. In "Total: Total" → "Total", the deletion is taken from the literal "Total:
// ", not from the field. In "x\rab\nc\n", deleting "ab" would leave "\r" right before "\n", which
// reads as one break; the second break is written as "\r\n" to keep two. A carriage return from a
// field is written as &#xD; so it does not read as a line break.
INSTANTIATE_TEST_SUITE_P(Cases, TextContentWrite,
    testing::Values(WriteCase { "a replaced word keeps the bytes around it", "Pump P-101\r\n",
                        QStringLiteral("Pump P-201"), "Pump P-201\r\n" },
        WriteCase { "replaced text takes the run where it starts and the rest keeps its run",
            "<cp IX='0'/>Hel<cp IX='1'/>lo World\r\n", QStringLiteral("Howdy World"),
            "<cp IX='0'/>Howdy<cp IX='1'/> World\r\n" },
        WriteCase { "a match inside one run leaves the other runs alone",
            "<cp IX='0'/>Alpha <cp IX='1'/>Beta <cp IX='2'/>Gamma\r\n",
            QStringLiteral("Alpha Delta Gamma"),
            "<cp IX='0'/>Alpha <cp IX='1'/>Delta <cp IX='2'/>Gamma\r\n" },
        WriteCase { "a field beside a match stays a field",
            "Due <fld IX='0'>4/7/2015</fld> by Anna\r\n", QStringLiteral("Due 4/7/2015 by Bert"),
            "Due <fld IX='0'>4/7/2015</fld> by Bert\r\n" },
        WriteCase { "a field that a match touches becomes its text",
            "Due <fld IX='0'>4/7/2015</fld> by Anna\r\n", QStringLiteral("Due 4/7/2016 by Anna"),
            "Due 4/7/2016 by Anna\r\n" },
        WriteCase { "fields between two matches are not swallowed", "ab<fld IX='0'>c</fld>de\r\n",
            QStringLiteral("aXcdY"), "aX<fld IX='0'>c</fld>dY\r\n" },
        WriteCase { "paragraph runs stay at their paragraphs",
            "<pp IX='0'/>One\r\n<pp IX='1'/>Two\r\n", QStringLiteral("One\nThree"),
            "<pp IX='0'/>One\r\n<pp IX='1'/>Three\r\n" },
        WriteCase { "changes on both sides of a line break keep the paragraph run",
            "<pp IX='0'/>a\r\n<pp IX='1'/>c\r\n", QStringLiteral("x\nz"),
            "<pp IX='0'/>x\r\n<pp IX='1'/>z\r\n" },
        WriteCase { "joined paragraphs drop the paragraph run that would sit mid-paragraph",
            "<pp IX='0'/>One\r\n<pp IX='1'/>Two\r\n", QStringLiteral("One Two"),
            "<pp IX='0'/>One Two\r\n" },
        WriteCase { "new markup characters are escaped", "Tom &amp; Jerry\r\n",
            QStringLiteral("Tom & <Jerry>"), "Tom &amp; &lt;Jerry&gt;\r\n" },
        WriteCase { "untouched references keep their spelling", "It&apos;s <cp IX='1'/>red\r\n",
            QStringLiteral("It's blue"), "It&apos;s <cp IX='1'/>blue\r\n" },
        WriteCase { "a marker before the final mark stays there",
            "<cp IX='0'/>Shape for {{date}}<cp IX='1'/>\r\n", QStringLiteral("Shape for today"),
            "<cp IX='0'/>Shape for today<cp IX='1'/>\r\n" },
        WriteCase { "the lone carriage return of an untouched line stays", "Black, no bg\r\r\n",
            QStringLiteral("White, no bg\n"), "White, no bg\r\r\n" },
        WriteCase { "a text without final mark gets one", "Visible-Page-0",
            QStringLiteral("Visible-Sheet-0"), "Visible-Sheet-0\r\n" },
        WriteCase { "an emptied text has no content", "<cp IX='0'/>Gone\r\n", QString(), "" },
        WriteCase { "text written into an empty text follows its markers", "<cp IX='3'/>",
            QStringLiteral("New"), "<cp IX='3'/>New\r\n" },
        WriteCase { "deleted text leaves the run of what follows",
            "<cp IX='0'/>keep <cp IX='1'/>drop<cp IX='2'/> end\r\n", QStringLiteral("keep  end"),
            "<cp IX='0'/>keep <cp IX='2'/> end\r\n" },
        WriteCase { "non-BMP characters are replaced whole", "Smile \xF0\x9F\x98\x80\r\n",
            QStringLiteral("Smile \U0001F601"), "Smile \xF0\x9F\x98\x81\r\n" },
        WriteCase { "line separators stay literal",
            "Kommissionierungs\xE2\x80\xA8"
            "Beleg\r\n",
            QStringLiteral("Kommissionierungs\u2028Schein"),
            "Kommissionierungs\xE2\x80\xA8Schein\r\n" },
        WriteCase { "a deletion beside a field that shows the same text leaves the field whole",
            "Total: <fld IX='0'>Total</fld>\r\n", QStringLiteral("Total"),
            "<fld IX='0'>Total</fld>\r\n" },
        WriteCase { "a deletion before a field that starts alike leaves the field whole",
            "Version 1<fld IX='0'>1.2</fld>\r\n", QStringLiteral("Version 1.2"),
            "Version <fld IX='0'>1.2</fld>\r\n" },
        WriteCase { "a lone carriage return and a line feed brought together stay two breaks",
            "x\rab\nc\n", QStringLiteral("x\n\nc"), "x\r\r\nc\n" },
        WriteCase { "a carriage return a field showed stays one when the field becomes text",
            "<fld IX='0'>a&#13;b</fld>\r\n", QStringLiteral("a\rc"), "a&#xD;c\r\n" },
        WriteCase { "a change next to a character outside the basic plane keeps it whole",
            "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 <cp IX='1'/>x\r\n",
            QStringLiteral("\U0001F600\U0001F601 x"),
            "\xF0\x9F\x98\x80\xF0\x9F\x98\x81 <cp IX='1'/>x\r\n" }),
    TestNames::BySentence());

// A find and replace over a text with runs: the new characters lie inside the formatting of
// the characters they replace, and nothing of them reaches a run that held none of the match.
struct OccurrenceCase
{
    const char *name;
    QByteArray content;
    QString find;
    QString replace;
    // Plain-text, whole-word or regular-expression matching, as the constants below set.
    MatchOptions options;
    // Markup expected from serialize with "\r\n".
    QByteArray expected;
};

// Prints just the sentence when a case fails.
void PrintTo(const OccurrenceCase &c, std::ostream *out)
{
    *out << c.name;
}

class TextContentOccurrences : public testing::TestWithParam<OccurrenceCase>
{
};

// The match runs case-insensitively over the parsed text, and at least one occurrence is required,
// so the spans are never empty. Passing result.spans lets setText place each replacement inside
// the runs of the characters it replaces.
TEST_P(TextContentOccurrences, takeTheRunsOfWhatTheyReplace)
{
    const OccurrenceCase &c = GetParam();
    TextContent content = TextContent::parse(c.content, {}, false);
    const TextMatch match(c.find, c.replace, Qt::CaseInsensitive, c.options);
    ASSERT_FALSE(match.error());
    const ReplaceResult result = match.apply(content.text());
    ASSERT_GT(result.count, 0);
    ASSERT_TRUE(content.setText(result.text, &result.spans));
    EXPECT_EQ(content.text(), result.text);
    EXPECT_EQ(content.serialize({}, "\r\n").toStdString(), c.expected.toStdString());
}

// Default options match plain text. The two flag sets below are the ones the whole-word and
// regular-expression cases use.
const MatchOptions plainText;
const MatchOptions wholeWords { true, false };
const MatchOptions regex { false, true };

// In the three-run case, "bcde" becomes "X" over the runs ab, cd and ef. "X" stays in run 0, where
// the match starts. The marker of run 1 is dropped because none of the new text lies in it, and
// "f" keeps run 2.
INSTANTIATE_TEST_SUITE_P(Cases, TextContentOccurrences,
    testing::Values(OccurrenceCase { "a word at the end of a run replaced by a longer one",
                        "Cover Page<cp IX='1'/> red\r\n", QStringLiteral("Page"),
                        QStringLiteral("Sheet"), plainText, "Cover Sheet<cp IX='1'/> red\r\n" },
        OccurrenceCase { "a word at the end of a run replaced by a shorter one",
            "Cover Page<cp IX='1'/> red\r\n", QStringLiteral("Page"), QStringLiteral("Pg"),
            plainText, "Cover Pg<cp IX='1'/> red\r\n" },
        OccurrenceCase { "a replacement that only adds at the end stays in the run",
            "<cp IX='0'/>pump<cp IX='1'/> station\r\n", QStringLiteral("pump"),
            QStringLiteral("pumps"), plainText, "<cp IX='0'/>pumps<cp IX='1'/> station\r\n" },
        OccurrenceCase { "a replacement that only adds at the start stays in the run",
            "Old <cp IX='1'/>pump\r\n", QStringLiteral("pump"), QStringLiteral("the pump"),
            plainText, "Old <cp IX='1'/>the pump\r\n" },
        OccurrenceCase { "a word at the start of a run replaced by a longer one",
            "Cover <cp IX='1'/>Page red\r\n", QStringLiteral("Page"), QStringLiteral("Sheet"),
            plainText, "Cover <cp IX='1'/>Sheet red\r\n" },
        OccurrenceCase { "a match over two runs keeps what it shares with each",
            "<cp IX='0'/>Pu<cp IX='1'/>mp ok\r\n", QStringLiteral("pump"), QStringLiteral("Pumps"),
            plainText, "<cp IX='0'/>Pu<cp IX='1'/>mps ok\r\n" },
        OccurrenceCase {
            "words of a match over two runs each take the run of the word they replace",
            "<cp IX='0'/>Main pump<cp IX='1'/> runs at\r\n", QStringLiteral("pump runs"),
            QStringLiteral("fan turns"), plainText,
            "<cp IX='0'/>Main fan<cp IX='1'/> turns at\r\n" },
        OccurrenceCase { "a match shortened over three runs keeps the run of the text after it",
            "<cp IX='0'/>ab<cp IX='1'/>cd<cp IX='2'/>ef\r\n", QStringLiteral("bcde"),
            QStringLiteral("X"), plainText, "<cp IX='0'/>aX<cp IX='2'/>f\r\n" },
        OccurrenceCase { "whole words at the end of a run", "Cover Page<cp IX='1'/> of Pages\r\n",
            QStringLiteral("page"), QStringLiteral("Sheet"), wholeWords,
            "Cover Sheet<cp IX='1'/> of Pages\r\n" },
        OccurrenceCase { "a regular expression at the end of a run",
            "Cover Page<cp IX='1'/> red\r\n", QStringLiteral("P\\w+e"), QStringLiteral("Sheet"),
            regex, "Cover Sheet<cp IX='1'/> red\r\n" },
        OccurrenceCase { "a regular expression on two paragraphs keeps each paragraph's runs",
            "<pp IX='0'/>Page\r\n<pp IX='1'/><cp IX='1'/>Page two\r\n", QStringLiteral("^page"),
            QStringLiteral("Sheet"), regex,
            "<pp IX='0'/>Sheet\r\n<pp IX='1'/><cp IX='1'/>Sheet two\r\n" },
        OccurrenceCase { "a regular expression's capture moved within the match",
            "Pump <cp IX='1'/>P-101<cp IX='2'/> here\r\n", QStringLiteral("P-(\\d+)"),
            QStringLiteral("No. $1"), regex, "Pump <cp IX='1'/>No. 101<cp IX='2'/> here\r\n" },
        OccurrenceCase { "a field inside a match that changes it becomes its text",
            "Part <fld IX='0'>P-101</fld><cp IX='1'/> pump\r\n", QStringLiteral("Part P-101"),
            QStringLiteral("Part P-102"), plainText, "Part P-102<cp IX='1'/> pump\r\n" },
        OccurrenceCase { "a field inside a match that keeps it stays a field",
            "Part <fld IX='0'>P-101</fld><cp IX='1'/> pump\r\n", QStringLiteral("Part P-101"),
            QStringLiteral("Spare P-101"), plainText,
            "Spare <fld IX='0'>P-101</fld><cp IX='1'/> pump\r\n" },
        OccurrenceCase { "matches side by side in two runs stay in their runs",
            "<cp IX='0'/>ab<cp IX='1'/>ab\r\n", QStringLiteral("ab"), QStringLiteral("abc"),
            plainText, "<cp IX='0'/>abc<cp IX='1'/>abc\r\n" },
        OccurrenceCase { "matches side by side in two runs each take the run of what they replace",
            "<cp IX='0'/>ab<cp IX='1'/>ab\r\n", QStringLiteral("ab"), QStringLiteral("xy"),
            plainText, "<cp IX='0'/>xy<cp IX='1'/>xy\r\n" },
        OccurrenceCase {
            "additions where two matches in two runs meet each take the run of their match",
            "<cp IX='0'/>ab<cp IX='1'/>ab\r\n", QStringLiteral("ab"), QStringLiteral("-ab-"),
            plainText, "<cp IX='0'/>-ab-<cp IX='1'/>-ab-\r\n" },
        OccurrenceCase { "a field right after an addition at a match's end stays after it",
            "pump<fld IX='0'>P-101</fld>\r\n", QStringLiteral("pump"), QStringLiteral("pumps"),
            plainText, "pumps<fld IX='0'>P-101</fld>\r\n" },
        OccurrenceCase { "a field right before an addition at a match's start stays before it",
            "<fld IX='0'>P-101</fld>pump\r\n", QStringLiteral("pump"), QStringLiteral("-pump"),
            plainText, "<fld IX='0'>P-101</fld>-pump\r\n" },
        OccurrenceCase { "a field after a run marker after a match's end stays where it is",
            "<cp IX='0'/>pump<cp IX='1'/><fld IX='0'>P-101</fld>\r\n", QStringLiteral("pump"),
            QStringLiteral("pumps"), plainText,
            "<cp IX='0'/>pumps<cp IX='1'/><fld IX='0'>P-101</fld>\r\n" }),
    TestNames::BySentence());

// The span { 0, 2, 0, 9 } does not turn "Hello World" into "Howdy World". setText therefore
// compares the texts itself, giving the same markup as the matching write case.
TEST(TextContent, spansThatDoNotMakeTheNewTextAreLeftForTheComparison)
{
    TextContent content = TextContent::parse("<cp IX='0'/>Hel<cp IX='1'/>lo World\r\n", {}, false);
    const std::vector<ReplacedSpan> wrong { { 0, 2, 0, 9 } };
    ASSERT_TRUE(content.setText(QStringLiteral("Howdy World"), &wrong));
    EXPECT_EQ(content.serialize({}, "\r\n"), "<cp IX='0'/>Howdy<cp IX='1'/> World\r\n");
}

// A field that shows a cell as it is shows the cell's new value between its own tags; a field
// of another row, and one whose value the file does not hold for the shape, stay as they are.
TEST(TextContent, aFieldShowsItsRowsNewValue)
{
    // Two fields of row 0 and one of row 2; only the row 0 fields take the new value.
    const QByteArray content = "Disk: <fld IX='0'>144GB</fld> (<fld IX='2'>144GB disks</fld>) "
                               "<fld IX='0'>144GB</fld>\r\n";
    TextContent own = TextContent::parse(content, {}, false);
    // Both row 0 fields change, and the "&" of the new value is escaped as &amp; between their
    // tags.
    ASSERT_TRUE(own.setFieldValue(0, QStringLiteral("300GB & more")));
    EXPECT_EQ(own.text(), QStringLiteral("Disk: 300GB & more (144GB disks) 300GB & more"));
    EXPECT_EQ(own.serialize({}, "\r\n"),
        "Disk: <fld IX='0'>300GB &amp; more</fld> (<fld IX='2'>144GB disks</fld>) <fld "
        "IX='0'>300GB &amp; more</fld>\r\n");
    // Setting the value the fields already show is no change.
    EXPECT_FALSE(own.setFieldValue(0, QStringLiteral("300GB & more")));

    TextContent inherited = TextContent::parse(content, {}, true);
    // In inherited content the fields read as U+FFFC and hold no value for the shape, so nothing
    // changes and the bytes stay as parsed.
    EXPECT_FALSE(inherited.setFieldValue(0, QStringLiteral("300GB")));
    EXPECT_EQ(inherited.serialize({}, "\r\n"), content);
}

// "Samex" is the text as read, with the field showing x, so setText reports no change and the
// bytes stay.
TEST(TextContent, equalTextIsNoChange)
{
    TextContent content = TextContent::parse("<cp IX='0'/>Same<fld IX='0'>x</fld>\r\n", {}, false);
    EXPECT_FALSE(content.setText(QStringLiteral("Samex")));
    EXPECT_EQ(content.serialize({}, "\r\n"), QByteArray("<cp IX='0'/>Same<fld IX='0'>x</fld>\r\n"));
}

// U+FFFC in the new text stands for the inherited field, which is written back with its original
// tags and shown value.
TEST(TextContent, inheritedFieldsStayFieldsAndOpaque)
{
    TextContent content = TextContent::parse("Name: <fld IX='0'>Server</fld>\r\n", {}, true);
    ASSERT_TRUE(content.setText(QStringLiteral("Host: \uFFFC")));
    EXPECT_EQ(content.text(), QStringLiteral("Host: \uFFFC"));
    EXPECT_EQ(content.serialize({}, "\r\n"), QByteArray("Host: <fld IX='0'>Server</fld>\r\n"));
}

// With the "v:" prefix, both the kept marker and the field tags are written with the prefix, while
// the field's &amp; keeps its spelling.
TEST(TextContent, markersAreWrittenAnewForAnotherPrefix)
{
    TextContent content
        = TextContent::parse("<cp IX='2'/>A <fld IX='1'>f&amp;g</fld>\r\n", {}, true);
    ASSERT_TRUE(content.setText(QStringLiteral("B \uFFFC")));
    EXPECT_EQ(content.serialize("v:", "\r\n"),
        QByteArray("<v:cp IX='2'/>B <v:fld IX='1'>f&amp;g</v:fld>\r\n"));
}

// A control character, a lone carriage return, a lone high surrogate and U+FFFE. Each is tried on
// fresh content, must throw Failure, and must leave "Plain" as the text.
TEST(TextContent, refusesCharactersAFileCannotHoldAndStaysUnchanged)
{
    const QString bad[] = { QStringLiteral("a\u0001b"), QStringLiteral("a\rb"),
        QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("\uFFFE") };
    for (const QString &text : bad) {
        TextContent content = TextContent::parse("Plain\r\n", {}, false);
        EXPECT_THROW(content.setText(text), Failure) << text.toStdString();
        EXPECT_EQ(content.text(), QStringLiteral("Plain"));
    }
}

// Only the text of the CDATA section is kept, so "<" is escaped on writing.
TEST(TextContent, cdataReadsAsItsCharactersAndIsWrittenEscaped)
{
    const TextContent content = TextContent::parse("<![CDATA[a<b]]>\r\n", {}, false);
    EXPECT_EQ(content.text(), QStringLiteral("a<b"));
    EXPECT_EQ(content.serialize({}, "\r\n"), QByteArray("a&lt;b\r\n"));
}

// 3000 pieces "ab ", alternating runs 0 and 1. Replacing every "a" with "xy" makes 3000 separate
// changes, each in its own run. The markup contains no other "a", so replacing bytes in it gives
// the expected output.
TEST(TextContent, manyMatchesAcrossManyRunsAreAllReplacedInPlace)
{
    QByteArray content;
    QString text;
    for (int i = 0; i < 3000; ++i) {
        content += "<cp IX='" + QByteArray::number(i % 2) + "'/>ab ";
        text += QStringLiteral("ab ");
    }
    content += "\r\n";
    TextContent parsed = TextContent::parse(content, {}, false);
    ASSERT_EQ(parsed.text(), text);
    ASSERT_TRUE(parsed.setText(QString(text).replace(QLatin1Char('a'), QStringLiteral("xy"))));
    EXPECT_EQ(parsed.serialize({}, "\r\n"), QByteArray(content).replace("a", "xy"));
}

// &nbsp; is not one of XML's predefined references and is not a numeric reference, so parse
// throws.
TEST(TextContent, refusesUnknownReferences)
{
    EXPECT_THROW(TextContent::parse("a &nbsp; b", {}, false), Failure);
}

// Only "H" and " World" are kept; equal characters inside "ello" → "owdy" are too short to stand,
// so one hunk covers old 1 to 5 and new up to 5.
TEST(TextDiff, foldsShortEqualStretchesIntoOneChange)
{
    const std::u16string before = u"Hello World";
    const std::u16string after = u"Howdy World";
    const auto hunks = TextDiff::compare(before, after, {});
    ASSERT_EQ(hunks.size(), 1u);
    EXPECT_EQ(hunks[0].oldBegin, 1);
    EXPECT_EQ(hunks[0].oldEnd, 5);
    EXPECT_EQ(hunks[0].newEnd, 5);
}

// Without anchors, "aXb" → "cXd" is one hunk, with the short X folded in. runStarts holds one flag
// per position plus the end; marking position 1, where X starts a run, keeps X, and so does
// marking it fixed, giving two hunks.
TEST(TextDiff, neverFoldsAnEqualStretchWhereARunStarts)
{
    const std::u16string before = u"aXb";
    const std::u16string after = u"cXd";
    EXPECT_EQ(TextDiff::compare(before, after, {}).size(), 1u);
    TextDiff::Anchors anchors;
    anchors.runStarts = { false, true, false, false };
    EXPECT_EQ(TextDiff::compare(before, after, anchors).size(), 2u);
    anchors.runStarts = { false, false, false, false };
    anchors.fixed = { false, true, false };
    EXPECT_EQ(TextDiff::compare(before, after, anchors).size(), 2u);
}

// Two characters outside the basic plane that share their first UTF-16 unit differ only in
// their second; a change must still take both units.
TEST(TextDiff, neverSplitsASurrogatePair)
{
    for (const bool coarse : { false, true }) {
        const std::u16string padding(coarse ? TextDiff::exactLimit : 0, u'.');
        const std::u16string before = padding + u"a\U0001F600b\U0001F600";
        const std::u16string after = padding + u"a\U0001F601b\U0001F600c";
        const auto hunks = TextDiff::compare(before, after, {});
        ASSERT_EQ(hunks.size(), 2u) << coarse;
        const int at = int(padding.size());
        EXPECT_EQ(hunks[0].oldBegin, at + 1);
        EXPECT_EQ(hunks[0].oldEnd, at + 3);
        EXPECT_EQ(hunks[0].newEnd, at + 3);
        EXPECT_EQ(hunks[1].oldBegin, at + 6);
        EXPECT_EQ(hunks[1].newEnd, at + 7);
    }
}

// 2000 "word " give 10000 units. Positions 0, 5000 and 9995 each start a "word", and changing each
// one to "W" gives three separate hunks, the middle one covering exactly one unit.
TEST(TextDiff, findsSeparateChangesInALongText)
{
    std::u16string before;
    for (int i = 0; i < 2000; ++i)
        before += u"word ";
    std::u16string after = before;
    after[0] = u'W';
    after[5000] = u'W';
    after[9995] = u'W';
    const auto hunks = TextDiff::compare(before, after, {});
    ASSERT_EQ(hunks.size(), 3u);
    EXPECT_EQ(hunks[1].oldBegin, 5000);
    EXPECT_EQ(hunks[1].oldEnd, 5001);
}

// Beyond the exact comparison's limit the coarse one takes over; a find and replace must still
// come out as its separate changes, each run where it was.
TEST(TextContent, aTextBeyondTheExactLimitKeepsEveryRunWhenEdited)
{
    QByteArray content;
    QString text;
    // Each piece is three units long, so the text is three fifths of exactLimit.
    const int pieces = int(TextDiff::exactLimit / 5);
    for (int i = 0; i < pieces; ++i) {
        content += "<cp IX='" + QByteArray::number(i % 3) + "'/>ab ";
        text += QStringLiteral("ab ");
    }
    content += "\r\n";
    // Twice the text's length must pass exactLimit, so that setText runs the coarse comparison the
    // comment above names.
    ASSERT_GT(size_t(text.size()) * 2, TextDiff::exactLimit);
    TextContent parsed = TextContent::parse(content, {}, false);
    // Each "a" becomes "xyz", so every piece changes, and each change must stay in its own run.
    ASSERT_TRUE(parsed.setText(QString(text).replace(QLatin1Char('a'), QStringLiteral("xyz"))));
    EXPECT_EQ(parsed.serialize({}, "\r\n"), QByteArray(content).replace("a", "xyz"));
}

TEST(TextDiff, comparesLongTextsCoarselyYetFindsEachChange)
{
    std::u16string before;
    // Repeats the 16-unit "Eastmere works, " until the text is longer than exactLimit.
    while (before.size() <= TextDiff::exactLimit)
        before += u"Eastmere works, ";
    std::u16string after = before;
    // The second "Eastmere" becomes "Westmere", which differs only in its first two units, hence
    // the hunk from 16 to 18.
    after.replace(16, 8, u"Westmere");
    after.insert(400000, u"new ");
    // Removes three units near the end: a pure deletion with an empty new side.
    after.erase(after.size() - 7, 3);
    const auto hunks = TextDiff::compare(before, after, {});
    ASSERT_EQ(hunks.size(), 3u);
    EXPECT_EQ(hunks[0].oldBegin, 16);
    EXPECT_EQ(hunks[0].oldEnd, 18);
    EXPECT_EQ(hunks[1].oldBegin, 400000);
    EXPECT_EQ(hunks[1].oldEnd, 400000);
    EXPECT_EQ(hunks[1].newEnd - hunks[1].newBegin, 4);
    EXPECT_EQ(hunks[2].oldEnd - hunks[2].oldBegin, 3);
    EXPECT_EQ(hunks[2].newBegin, hunks[2].newEnd);
}

// Texts with no unit in common, both of exactLimit length, come out as one hunk covering both
// texts whole.
TEST(TextDiff, coarseComparisonOfWhollyDifferentTextsIsOneChange)
{
    const std::u16string before(TextDiff::exactLimit, u'a');
    const std::u16string after(TextDiff::exactLimit, u'b');
    const auto hunks = TextDiff::compare(before, after, {});
    ASSERT_EQ(hunks.size(), 1u);
    EXPECT_EQ(hunks[0].oldEnd, int(before.size()));
    EXPECT_EQ(hunks[0].newEnd, int(after.size()));
}

} // namespace
