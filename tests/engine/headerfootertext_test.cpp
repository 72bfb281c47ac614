/*
 * Checks HeaderFooterText::replace, which gives a callback only the plain text around escape codes
 * and rebuilds the string around what the callback returns. An escape code is an ampersand with
 * the character after it, unknown ones and characters outside the BMP included. A doubled
 * ampersand reaches the callback as one ampersand, any ampersand the callback writes goes back
 * doubled, and a lone trailing ampersand is kept. The reported count comes from what the callback
 * counted.
 */
#include "engine/model/headerfootertext.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

namespace {

struct CodeCase
{
    const char *what;
    QString text;
    QString find;
    QString replacement;
    QString expected;
    int count;
};

TEST(HeaderFooterText, replacesAroundTheEscapeCodesOnly)
{
    // Traced on "&&&pa&&" with find "&": the first pair becomes plain "&", "&p" is a code, "a" is
    // plain and the last pair is plain "&". Both plain ampersands turn into "+", giving "+&pa+"
    // with count 2.
    const CodeCase cases[] = {
        { "text without codes is replaced as it is", QStringLiteral("Eastmere works"),
            QStringLiteral("Eastmere"), QStringLiteral("Westford"),
            QStringLiteral("Westford works"), 1 },
        { "the letter of a code is no text", QStringLiteral("page &p of &P"), QStringLiteral("p"),
            QStringLiteral("q"), QStringLiteral("qage &p of &P"), 1 },
        { "\"&&\" is one ampersand and stays doubled", QStringLiteral("A && B &d"),
            QStringLiteral("&"), QStringLiteral("+"), QStringLiteral("A + B &d"), 1 },
        { "an ampersand brought in is written doubled", QStringLiteral("A and B"),
            QStringLiteral("and"), QStringLiteral("&"), QStringLiteral("A && B"), 1 },
        { "a match never spans a code", QStringLiteral("ab&tcd"), QStringLiteral("bc"),
            QStringLiteral("X"), QStringLiteral("ab&tcd"), 0 },
        { "a literal ampersand before a code", QStringLiteral("&&&pa&&"), QStringLiteral("&"),
            QStringLiteral("+"), QStringLiteral("+&pa+"), 2 },
        { "an unknown code stays too", QStringLiteral("&xax"), QStringLiteral("x"),
            QStringLiteral("y"), QStringLiteral("&xay"), 1 },
        { "a lone ampersand at the end stays", QStringLiteral("ab&"), QStringLiteral("b"),
            QStringLiteral("c"), QStringLiteral("ac&"), 1 },
        { "a code of a character outside the BMP stays whole",
            QStringLiteral("&\U0001F600\U0001F600"), QStringLiteral("\U0001F600"),
            QStringLiteral("x"), QStringLiteral("&\U0001F600x"), 1 },
    };
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.what);
        const ReplaceResult result = HeaderFooterText::replace(c.text, [&c](const QString &plain) {
            // The count is taken before replacing, because counting afterwards would search the
            // already replaced string.
            ReplaceResult replaced { plain, int(plain.count(c.find)) };
            replaced.text.replace(c.find, c.replacement);
            return replaced;
        });
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(result.count, c.count);
    }
}

} // namespace
