/*
 * Drives TextMatch through tables of text, find text, replacement, case setting and options,
 * checking the resulting text and the number of replacements. The tables cover whole-word bounds,
 * regular expressions with captures and anchors, and keeping the match's case. Further tests check
 * that the replaced spans locate each inserted text in both the old and the new text. They also
 * check that a bad pattern or replacement is reported with its place and leaves any text as it
 * was. Last, TextMatch::shared must hand out one object per distinct combination of inputs.
 */
#include "engine/model/textmatch.h"

#include "qstringprinter.h"
#include "testnames.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Positional fields, as the cases bear out: whole words, regular expression, keep the match's
// case; plain leaves all three off.
constexpr MatchOptions plain {};
constexpr MatchOptions wholeWords { true, false };
constexpr MatchOptions regex { false, true };
constexpr MatchOptions wholeWordRegex { true, true };
constexpr MatchOptions preserveCase { false, false, true };
constexpr MatchOptions preserveCaseWords { true, false, true };
constexpr MatchOptions preserveCaseRegex { false, true, true };

struct MatchCase
{
    std::string name;
    QString text;
    QString findText;
    QString replacement;
    Qt::CaseSensitivity sensitivity;
    MatchOptions options;
    QString expected;
    // Number of replacements made; a try rejected by a word bound, or an empty match, is not
    // counted.
    int count;
};

std::vector<MatchCase> wholeWordCases()
{
    const auto cs = Qt::CaseSensitive;
    const auto ci = Qt::CaseInsensitive;
    // Word characters are letters, digits, underscores and combining marks of any script, and each
    // CJK character stands alone. Only the characters just outside a match are checked, so "C++"
    // is bounded by the space after it but not by the "x" in "C++x". In "ba a a" with "a a", the
    // try at 1 is rejected by the "b" before it. The search resumes at 2, not 4, so the try at 3
    // succeeds and gives "ba X".
    return {
        { "a word at the start of the text", u"cat sat"_s, u"cat"_s, u"dog"_s, cs, wholeWords,
            u"dog sat"_s, 1 },
        { "a word at the end of the text", u"the cat"_s, u"cat"_s, u"dog"_s, cs, wholeWords,
            u"the dog"_s, 1 },
        { "a word in the middle", u"a cat sat"_s, u"cat"_s, u"dog"_s, cs, wholeWords,
            u"a dog sat"_s, 1 },
        { "the whole text as one word", u"cat"_s, u"cat"_s, u"dog"_s, cs, wholeWords, u"dog"_s, 1 },
        { "not the start of a longer word", u"category"_s, u"cat"_s, u"dog"_s, cs, wholeWords,
            u"category"_s, 0 },
        { "not the end of a longer word", u"bobcat"_s, u"cat"_s, u"dog"_s, cs, wholeWords,
            u"bobcat"_s, 0 },
        { "punctuation bounds a word", u"(cat), cat. cat-cat!"_s, u"cat"_s, u"dog"_s, cs,
            wholeWords, u"(dog), dog. dog-dog!"_s, 4 },
        { "digits belong to the word", u"cat1 1cat cat 2"_s, u"cat"_s, u"dog"_s, cs, wholeWords,
            u"cat1 1cat dog 2"_s, 1 },
        { "a digit word is found only whole", u"P-101 1010 101"_s, u"101"_s, u"202"_s, cs,
            wholeWords, u"P-202 1010 202"_s, 2 },
        { "an underscore belongs to the word", u"cat_x x_cat cat"_s, u"cat"_s, u"dog"_s, cs,
            wholeWords, u"cat_x x_cat dog"_s, 1 },
        { "accented letters belong to the word", u"Wörter Wört Wör"_s, u"Wör"_s, u"X"_s, cs,
            wholeWords, u"Wörter Wört X"_s, 1 },
        { "a combining mark belongs to the word", u"Wo\u0308rter Wo"_s, u"Wo"_s, u"X"_s, cs,
            wholeWords, u"Wo\u0308rter X"_s, 1 },
        { "Cyrillic letters belong to the word", u"Насос насосы"_s, u"насос"_s, u"pump"_s, ci,
            wholeWords, u"pump насосы"_s, 1 },
        { "each CJK character is a word character", u"東京 東 京東"_s, u"東"_s, u"西"_s, cs,
            wholeWords, u"東京 西 京東"_s, 1 },
        { "a letter outside the basic plane belongs to the word", u"\U0001D400cat cat"_s, u"cat"_s,
            u"dog"_s, cs, wholeWords, u"\U0001D400cat dog"_s, 1 },
        { "line breaks and separators bound a word", u"cat\ncat\u2028cat\tcat"_s, u"cat"_s,
            u"dog"_s, cs, wholeWords, u"dog\ndog\u2028dog\tdog"_s, 4 },
        { "a rejected place does not hide the next one", u"cats cat"_s, u"cat"_s, u"dog"_s, cs,
            wholeWords, u"cats dog"_s, 1 },
        { "overlapping tries find the whole word", u"aaa aa"_s, u"aa"_s, u"b"_s, cs, wholeWords,
            u"aaa b"_s, 1 },
        { "a rejected place is tried again one character on, not after its end", u"ba a a"_s,
            u"a a"_s, u"X"_s, cs, wholeWords, u"ba X"_s, 1 },
        { "without case every spelling of the word", u"Cat CAT cat Cats"_s, u"cat"_s, u"dog"_s, ci,
            wholeWords, u"dog dog dog Cats"_s, 3 },
        { "with case only the exact spelling", u"Cat CAT cat"_s, u"cat"_s, u"dog"_s, cs, wholeWords,
            u"Cat CAT dog"_s, 1 },
        { "a find text ending in punctuation is bounded by what follows it", u"C++ C++x"_s,
            u"C++"_s, u"D"_s, cs, wholeWords, u"D C++x"_s, 1 },
        { "the plain match still finds parts of words", u"category"_s, u"cat"_s, u"dog"_s, cs,
            plain, u"dogegory"_s, 1 },
    };
}

// Replacements use $n, ${n}, ${name} and $0, and $$ stands for one dollar. "$$$1" on "5 EUR" gives
// "$" and then capture 1, "5". Braces let a digit follow a capture: "${1}0" gives "a0".
std::vector<MatchCase> regexCases()
{
    const auto cs = Qt::CaseSensitive;
    const auto ci = Qt::CaseInsensitive;
    return {
        { "numbered captures in the replacement", u"SRV-12 and SRV-7"_s, u"SRV-(\\d+)"_s,
            u"host$1"_s, cs, regex, u"host12 and host7"_s, 2 },
        { "captures swapped", u"Nord Pumpwerk"_s, u"(\\w+) (\\w+)"_s, u"$2 $1"_s, cs, regex,
            u"Pumpwerk Nord"_s, 1 },
        { "a named capture", u"P-101"_s, u"P-(?<number>\\d+)"_s, u"Q-${number}"_s, cs, regex,
            u"Q-101"_s, 1 },
        { "a capture by number in braces, followed by a digit", u"ab"_s, u"(a)"_s, u"${1}0"_s, cs,
            regex, u"a0b"_s, 1 },
        { "the whole match", u"pump"_s, u"p.mp"_s, u"[$0]"_s, cs, regex, u"[pump]"_s, 1 },
        { "a doubled dollar is one dollar", u"5 EUR"_s, u"(\\d+) EUR"_s, u"$$$1"_s, cs, regex,
            u"$5"_s, 1 },
        { "a capture that took no part is empty", u"ac"_s, u"a(b)?c"_s, u"[$1]"_s, cs, regex,
            u"[]"_s, 1 },
        { "an anchor at the start holds at the start only", u"pump pump"_s, u"^pump"_s, u"fan"_s,
            cs, regex, u"fan pump"_s, 1 },
        { "an anchor at the end holds at the end only", u"pump pump"_s, u"pump$"_s, u"fan"_s, cs,
            regex, u"pump fan"_s, 1 },
        { "anchors hold at the ends of each line", u"pump a\npump b\u2028pump"_s, u"^pump"_s,
            u"fan"_s, cs, regex, u"fan a\nfan b\u2028fan"_s, 3 },
        { "without case every spelling matches", u"Pump PUMP"_s, u"pump"_s, u"fan"_s, ci, regex,
            u"fan fan"_s, 2 },
        { "with case only the exact spelling", u"Pump pump"_s, u"pump"_s, u"fan"_s, cs, regex,
            u"Pump fan"_s, 1 },
        { "an inline option overrides the case setting", u"Pump"_s, u"(?i)pump"_s, u"fan"_s, cs,
            regex, u"fan"_s, 1 },
        { "classes know every script", u"Wörter 東京"_s, u"\\w+"_s, u"x"_s, cs, regex, u"x x"_s,
            2 },
        { "an empty match inserts nothing", u"abc"_s, u"x*"_s, u"-"_s, cs, regex, u"abc"_s, 0 },
        { "only the non-empty matches of a pattern that may be empty are replaced", u"axxbx"_s,
            u"x*"_s, u"-"_s, cs, regex, u"a-b-"_s, 2 },
        { "a pattern that is only an anchor changes nothing", u"abc\ndef"_s, u"^"_s, u">"_s, cs,
            regex, u"abc\ndef"_s, 0 },
        { "a match never crosses a paragraph break", u"end of line\nstart"_s, u"line\\s+start"_s,
            u"X"_s, cs, regex, u"end of line\nstart"_s, 0 },
        { "a match never crosses a line break inside a paragraph", u"a\u2028b"_s, u"a[\\s\\S]b"_s,
            u"X"_s, cs, regex, u"a\u2028b"_s, 0 },
        { "the dot stays within a line", u"a\nb a-b"_s, u"a.b"_s, u"X"_s, cs, regex, u"a\nb X"_s,
            1 },
        { "the line breaks themselves stay", u"x\r\nx"_s, u"x"_s, u"y"_s, cs, regex, u"y\r\ny"_s,
            2 },
        { "a replacement is not searched again", u"aa"_s, u"a"_s, u"aa"_s, cs, regex, u"aaaa"_s,
            2 },
        { "whole words let an alternative that ends the word win", u"category cat"_s,
            u"cat|category"_s, u"X"_s, cs, wholeWordRegex, u"X X"_s, 2 },
        { "whole words reject a match inside a word", u"SRV-12x SRV-12"_s, u"SRV-\\d+"_s, u"H"_s,
            cs, wholeWordRegex, u"SRV-12x H"_s, 1 },
        { "whole words with a pattern that swallows the rest still bound it", u"cats cat"_s,
            u"(?x)cat # a comment"_s, u"dog"_s, cs, wholeWordRegex, u"cats dog"_s, 1 },
        { "whole words with an open quote still bound it", u"a+b a+bc"_s, u"\\Qa+b"_s, u"X"_s, cs,
            wholeWordRegex, u"X a+bc"_s, 1 },
        { "without the option a dollar in a plain replacement is literal", u"cost"_s, u"cost"_s,
            u"$1"_s, cs, plain, u"$1"_s, 1 },
    };
}

// Letters outside the basic plane are judged and changed as whole code points, not as surrogate
// halves.
std::vector<MatchCase> preserveCaseCases()
{
    const auto cs = Qt::CaseSensitive;
    const auto ci = Qt::CaseInsensitive;
    // The case of each match picks the form of the replacement: all upper, all lower, capitalised
    // (a lone capital counts), or as typed. Capitalised upper-cases the first cased letter and
    // leaves the rest as typed. Letters without case, digits and signs are ignored, so "PUMP-1" is
    // all upper. "Acme Corp" has two capitals among lower letters and so is mixed. Upper-casing
    // may lengthen text: "Maß" becomes "MASS".
    return {
        { "all upper case gets the replacement in upper case", u"ACME pumps"_s, u"acme"_s,
            u"Brimwell Ltd"_s, ci, preserveCase, u"BRIMWELL LTD pumps"_s, 1 },
        { "all lower case gets it in lower case", u"acme pumps"_s, u"ACME"_s, u"Brimwell Ltd"_s, ci,
            preserveCase, u"brimwell ltd pumps"_s, 1 },
        { "capitalised gets the first letter upper and the rest as typed", u"Acme pumps"_s,
            u"acme"_s, u"brimWell"_s, ci, preserveCase, u"BrimWell pumps"_s, 1 },
        { "mixed case gets the replacement as typed", u"AcMe pumps"_s, u"acme"_s, u"brimWell"_s, ci,
            preserveCase, u"brimWell pumps"_s, 1 },
        { "two capitals and lower letters are mixed", u"Acme Corp"_s, u"acme corp"_s,
            u"brimwell ltd"_s, ci, preserveCase, u"brimwell ltd"_s, 1 },
        { "each match takes its own case", u"acme Acme ACME AcMe"_s, u"acme"_s, u"Mill"_s, ci,
            preserveCase, u"mill Mill MILL Mill"_s, 4 },
        { "a match without letters gets the replacement as typed", u"P-101"_s, u"101"_s, u"ab2"_s,
            ci, preserveCase, u"P-ab2"_s, 1 },
        { "digits and signs do not count", u"PUMP-1 pump-1"_s, u"pump-1"_s, u"Fan-2"_s, ci,
            preserveCase, u"FAN-2 fan-2"_s, 2 },
        { "a lone capital counts as capitalised", u"A b"_s, u"a"_s, u"the"_s, ci, preserveCase,
            u"The b"_s, 1 },
        { "a lone lower-case letter is lower case", u"a b"_s, u"A"_s, u"The"_s, ci, preserveCase,
            u"the b"_s, 1 },
        { "letters without case do not count", u"東京 tank"_s, u"東京"_s, u"Plant"_s, ci,
            preserveCase, u"Plant tank"_s, 1 },
        { "the first letter with a case is the one capitalised", u"Acme"_s, u"acme"_s, u"(mill)"_s,
            ci, preserveCase, u"(Mill)"_s, 1 },
        { "letters outside the basic plane count with their case",
            u"\U00010400\U00010401 \U00010428\U00010429"_s, u"\U00010400\U00010401"_s,
            u"x\U00010429"_s, cs, preserveCase, u"X\U00010401 \U00010428\U00010429"_s, 1 },
        { "a capital outside the basic plane is capitalised whole", u"Tank"_s, u"tank"_s,
            u"\U00010428x"_s, ci, preserveCase, u"\U00010400x"_s, 1 },
        { "an upper-cased sharp s grows", u"PUMPE"_s, u"pumpe"_s, u"Maß"_s, ci, preserveCase,
            u"MASS"_s, 1 },
        { "with whole words", u"Acme acmes ACME"_s, u"acme"_s, u"mill"_s, ci, preserveCaseWords,
            u"Mill acmes MILL"_s, 2 },
        { "with a regular expression and its captures", u"PUMP-12 pump-3"_s, u"pump-(\\d+)"_s,
            u"Fan $1"_s, ci, preserveCaseRegex, u"FAN 12 fan 3"_s, 2 },
        { "with match case the match has the find text's case", u"Acme ACME"_s, u"ACME"_s,
            u"Mill"_s, cs, preserveCase, u"Acme MILL"_s, 1 },
    };
}

class MatchTable : public testing::TestWithParam<MatchCase>
{
};

TEST_P(MatchTable, replacesWhatTheOptionsSay)
{
    const MatchCase &c = GetParam();
    // The constructor compiles the find text and replacement; error() is empty on success and must
    // be empty for every table case.
    const TextMatch match(c.findText, c.replacement, c.sensitivity, c.options);
    ASSERT_FALSE(match.error()) << match.error()->description.toStdString();
    const ReplaceResult result = match.apply(c.text);
    EXPECT_EQ(result.text, c.expected);
    EXPECT_EQ(result.count, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    WholeWords, MatchTable, testing::ValuesIn(wholeWordCases()), TestNames::BySentence());
INSTANTIATE_TEST_SUITE_P(
    Regex, MatchTable, testing::ValuesIn(regexCases()), TestNames::BySentence());
INSTANTIATE_TEST_SUITE_P(
    PreserveCase, MatchTable, testing::ValuesIn(preserveCaseCases()), TestNames::BySentence());

// The spans name the inserted characters as they went in, also where the case changed their
// length.
TEST(PreserveCase, theSpansCoverTheInsertedTextInItsCase)
{
    // In "a PUMPE, a pumpe" the second match covers old 11..16. Since "MASS" adds one character,
    // the inserted "maß" lies at new 12..15, so the new offsets include earlier growth.
    const TextMatch match(u"pumpe"_s, u"Maß"_s, Qt::CaseInsensitive, preserveCase);
    const ReplaceResult result = match.apply(u"a PUMPE, a pumpe"_s);
    ASSERT_EQ(result.text, u"a MASS, a maß"_s);
    // One span per replacement, in text order.
    ASSERT_EQ(result.spans.size(), 2u);
    const auto inserted = [&](const ReplacedSpan &span) {
        return result.text.mid(span.newBegin, span.newEnd - span.newBegin);
    };
    EXPECT_EQ(inserted(result.spans[0]), u"MASS"_s);
    EXPECT_EQ(inserted(result.spans[1]), u"maß"_s);
    EXPECT_EQ(result.spans[1].oldBegin, 11);
    EXPECT_EQ(result.spans[1].oldEnd, 16);
}

struct ErrorCase
{
    std::string name;
    QString findText;
    QString replacement;
    // Tells whether the fault lies in the replacement rather than the find text; offset counts
    // within that string, e.g. 1 for the dollar in "x$2".
    bool inReplacement;
    qsizetype offset;
    QString description; // a part of the description
};

class MatchErrors : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(MatchErrors, nameTheFaultAndItsPlaceAndChangeNothing)
{
    const ErrorCase &c = GetParam();
    const TextMatch match(c.findText, c.replacement, Qt::CaseInsensitive, regex);
    ASSERT_TRUE(match.error());
    EXPECT_EQ(match.error()->inReplacement, c.inReplacement);
    EXPECT_EQ(match.error()->offset, c.offset);
    EXPECT_TRUE(match.error()->description.contains(c.description))
        << match.error()->description.toStdString();
    // The text holds a parenthesis and "$1" like the faulty inputs, so any attempted match would
    // show. A match with an error must return the text unchanged with a count of 0.
    const ReplaceResult result = match.apply(u"a(b $1 x"_s);
    EXPECT_EQ(result.text, u"a(b $1 x"_s);
    EXPECT_EQ(result.count, 0);
}

// An unclosed group is reported at the pattern's end, 3 in "a(b", while replacement faults are
// reported at their dollar sign.
INSTANTIATE_TEST_SUITE_P(Regex, MatchErrors,
    testing::Values(ErrorCase { "an unclosed group", u"a(b"_s, u"x"_s, false, 3,
                        u"missing closing parenthesis"_s },
        ErrorCase { "a quantifier with nothing before it", u"*a"_s, u"x"_s, false, 0,
            u"quantifier does not follow a repeatable item"_s },
        ErrorCase { "a capture the expression does not have", u"(a)"_s, u"x$2"_s, true, 1,
            u"no capture 2"_s },
        ErrorCase {
            "a name the expression does not have", u"(a)"_s, u"${b}"_s, true, 0, u"\"b\""_s },
        ErrorCase { "a dollar at the end", u"a"_s, u"x$"_s, true, 1, u"$$"_s },
        ErrorCase { "a dollar before a letter", u"a"_s, u"$x"_s, true, 0, u"{name}"_s },
        ErrorCase { "an unclosed brace", u"(a)"_s, u"${1"_s, true, 0, u"not closed"_s }),
    TestNames::BySentence());

TEST(SharedMatch, eachPairIsCompiledOnceWhateverComesBetween)
{
    // Sixty expressions asked for text after text, as a run with sixty sets does.
    std::vector<std::shared_ptr<const TextMatch>> first;
    // Sixty distinct patterns are made first. Three later rounds must return the very pointer
    // first handed out for each, so no entry is lost to the others requested in between.
    for (int i = 0; i < 60; ++i) {
        first.push_back(
            TextMatch::shared(u"(\\d+)-%1"_s.arg(i), u"$1"_s, Qt::CaseInsensitive, wholeWordRegex));
    }
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 60; ++i) {
            EXPECT_EQ(TextMatch::shared(
                          u"(\\d+)-%1"_s.arg(i), u"$1"_s, Qt::CaseInsensitive, wholeWordRegex),
                first[size_t(i)]);
        }
    }
    // "(\d+)-7" with "$1" keeps the number and drops the suffix, so "12-7" becomes "12".
    EXPECT_EQ(first[7]->apply(u"a 12-7 b"_s).text, u"a 12 b"_s);
}

TEST(SharedMatch, aPairWithOtherOptionsIsAnotherMatch)
{
    const auto regexMatch = TextMatch::shared(u"a.c"_s, u"x"_s, Qt::CaseSensitive, regex);
    const std::shared_ptr<const TextMatch> others[] = {
        TextMatch::shared(u"a.c"_s, u"x"_s, Qt::CaseSensitive, plain),
        TextMatch::shared(u"a.c"_s, u"x"_s, Qt::CaseInsensitive, regex),
        TextMatch::shared(u"a.c"_s, u"x"_s, Qt::CaseSensitive, wholeWordRegex),
        TextMatch::shared(u"a.c"_s, u"y"_s, Qt::CaseSensitive, regex),
    };
    // Changing any one of find text, replacement, case setting or options gives a different
    // object.
    for (const auto &other : others)
        EXPECT_NE(other, regexMatch);
    EXPECT_EQ(regexMatch->apply(u"abc a.c"_s).text, u"x x"_s);
    // The plain match takes the dot literally, so only "a.c" is replaced.
    EXPECT_EQ(others[0]->apply(u"abc a.c"_s).text, u"abc x"_s);
    // Only the case setting differs, so the upper-case text matches.
    EXPECT_EQ(others[1]->apply(u"ABC"_s).text, u"x"_s);
    EXPECT_EQ(others[3]->apply(u"abc"_s).text, u"y"_s);
}

} // namespace
