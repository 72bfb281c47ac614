/*
 * Pins down replaceText through a table of cases, each giving the text, find text, replacement and
 * case mode along with the expected text and count. The cases fix the scan as left to right and
 * non-overlapping, with inserted text never searched again and an empty find text as a no-op.
 * Case-insensitive matching uses Unicode case folding, covering accented letters, the final sigma
 * and characters outside the BMP, while the replacement is always inserted as typed.
 */
#include "engine/model/replacetext.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ReplaceCase
{
    const char *name;
    QString text;
    QString findText;
    QString replaceText;
    // Chooses between the exact comparison and case folding; the letter case of the replacement is
    // unaffected either way.
    Qt::CaseSensitivity sensitivity;
    QString expected;
    int count;
};

// Traced on "xxyy" with "xy" removed: the only match starts at index 1, and deleting it leaves
// "xy". The scan has already moved past the deletion, so the count is 1. On "aaa" with "aa", the
// match at 0 takes two characters, and the lone "a" left cannot match.
const ReplaceCase replaceCases[] = {
    { "one occurrence is replaced", u"Hello World"_s, u"World"_s, u"There"_s, Qt::CaseSensitive,
        u"Hello There"_s, 1 },
    { "every occurrence is replaced, left to right", u"a-b-a-b-a"_s, u"a"_s, u"x"_s,
        Qt::CaseSensitive, u"x-b-x-b-x"_s, 3 },
    { "occurrences do not overlap", u"aaa"_s, u"aa"_s, u"b"_s, Qt::CaseSensitive, u"ba"_s, 1 },
    { "adjacent occurrences are both found", u"aaaa"_s, u"aa"_s, u"b"_s, Qt::CaseSensitive, u"bb"_s,
        2 },
    { "a replace text holding the find text is inserted once", u"aXa"_s, u"a"_s, u"aa"_s,
        Qt::CaseSensitive, u"aaXaa"_s, 2 },
    { "a match formed by the replacement is not replaced again", u"xxyy"_s, u"xy"_s, QString(),
        Qt::CaseSensitive, u"xy"_s, 1 },
    { "an empty find text changes nothing", u"abc"_s, QString(), u"X"_s, Qt::CaseSensitive,
        u"abc"_s, 0 },
    { "an empty find text changes nothing without case either", u"abc"_s, QString(), u"X"_s,
        Qt::CaseInsensitive, u"abc"_s, 0 },
    { "an empty replace text deletes every occurrence", u"a-b-a"_s, u"a"_s, QString(),
        Qt::CaseSensitive, u"-b-"_s, 2 },
    { "a text without a match is returned as it is", u"abc"_s, u"z"_s, u"y"_s, Qt::CaseSensitive,
        u"abc"_s, 0 },
    { "a find text longer than the text matches nothing", u"ab"_s, u"abc"_s, u"y"_s,
        Qt::CaseInsensitive, u"ab"_s, 0 },
    { "the whole text can be replaced", u"abc"_s, u"abc"_s, QString(), Qt::CaseSensitive, QString(),
        1 },
    { "the exact comparison tells letter case apart", u"Foo foo FOO"_s, u"foo"_s, u"bar"_s,
        Qt::CaseSensitive, u"Foo bar FOO"_s, 1 },
    { "without case every spelling matches and the replace text is kept as typed", u"Foo foo FOO"_s,
        u"foo"_s, u"BaR"_s, Qt::CaseInsensitive, u"BaR BaR BaR"_s, 3 },
    { "case folding covers accented letters", u"ÄRGER über Ärger"_s, u"ärger"_s, u"Freude"_s,
        Qt::CaseInsensitive, u"Freude über Freude"_s, 2 },
    { "accented letters stay apart in the exact comparison", u"ÄRGER über"_s, u"ärger"_s,
        u"Freude"_s, Qt::CaseSensitive, u"ÄRGER über"_s, 0 },
    // Lower-casing would leave the final sigma apart; folding maps both sigmas together.
    { "case folding matches a final sigma", u"ΟΔΟΣ"_s, u"οδος"_s, u"road"_s, Qt::CaseInsensitive,
        u"road"_s, 1 },
    { "characters outside the basic plane fold too", u"\U00010400x"_s, u"\U00010428"_s, u"y"_s,
        Qt::CaseInsensitive, u"yx"_s, 1 },
    { "line breaks are ordinary characters", u"a\nb\u2028c"_s, u"\n"_s, u" "_s, Qt::CaseSensitive,
        u"a b\u2028c"_s, 1 },
};

} // namespace

TEST(ReplaceText, Cases)
{
    for (const ReplaceCase &c : replaceCases) {
        SCOPED_TRACE(c.name);
        const ReplaceResult result = replaceText(c.text, c.findText, c.replaceText, c.sensitivity);
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(result.count, c.count);
    }
}
