/*
 * Checks that the application title comes from the product name by dropping trailing words. A name
 * of several words always loses at least its last word, then keeps losing words until 40
 * characters or fewer remain. A lone word stays whole whatever its length. A table of cases runs
 * through one loop that labels each mismatch with the case's own name.
 */
#include "core/apptitle.h"

#include <gtest/gtest.h>

namespace {

struct TitleCase
{
    const char *name;
    const char *productName;
    const char *title;
};

// In the 41-character case, dropping the last word already brings the length down to 34, so
// exactly one word goes.
const TitleCase titleCases[] = {
    { "one word is used whole", "Brimwell", "Brimwell" },
    { "one word over the limit is used whole", "Brimwellfindandreplaceforvisiodrawingsplus",
        "Brimwellfindandreplaceforvisiodrawingsplus" },
    { "two short words lose the last", "Brimwell Pro", "Brimwell" },
    { "several words under the limit lose the last", "Brimwell Visio Text Replacer",
        "Brimwell Visio Text" },
    { "several words of exactly 40 characters lose the last",
        "Brimwell Find and Replace in Visio Files", "Brimwell Find and Replace in Visio" },
    { "41 characters lose words until 40 or fewer remain",
        "Brimwell Find and Replace in Visio Sheets", "Brimwell Find and Replace in Visio" },
    { "a long name loses as many words as it takes",
        "Brimwell Find and Replace for Visio Drawings Pro Edition",
        "Brimwell Find and Replace for Visio" },
    { "the result may end exactly at the limit", "Brimwell Find and Replace for Visio File Pro",
        "Brimwell Find and Replace for Visio File" },
    { "a first word over the limit stays when nothing is left to drop",
        "Brimwellfindandreplaceforvisiodrawingsplus Pro",
        "Brimwellfindandreplaceforvisiodrawingsplus" },
};

} // namespace

TEST(AppTitle, IsTheProductNameShortenedWordByWord)
{
    for (const TitleCase &c : titleCases) {
        const QString title = Main::applicationTitleFor(QString::fromLatin1(c.productName));
        EXPECT_EQ(title, QString::fromLatin1(c.title)) << c.name;
    }
}

// Ties the rule to the real product name constant, so a change to Main::productName changes this
// expectation.
TEST(AppTitle, OfTheProductIsBrimwell)
{
    EXPECT_EQ(Main::applicationTitleFor(QString::fromLatin1(Main::productName)),
        QStringLiteral("Brimwell"));
}
