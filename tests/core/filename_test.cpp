/*
 * Checks that GetFileName returns the text after the last forward slash, and an empty name for an
 * empty path or one that ends in a slash. Backslashes and surrounding blanks count as ordinary
 * characters of the name.
 */
#include "core/filename.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(GetFileName, Cases)
{
    const struct
    {
        const char *name;
        QString path;
        QString expected;
    } cases[] = {
        { "the name after the last separator", u"/home/ann/plans/a.vsdx"_s, u"a.vsdx"_s },
        { "a path without a separator is the whole name", u"a.vsdx"_s, u"a.vsdx"_s },
        { "a path ending in a separator has no name", u"/home/ann/plans/"_s, QString() },
        { "an empty path has no name", QString(), QString() },
        { "a file in the root folder", u"/a.vsdx"_s, u"a.vsdx"_s },
        { "a backslash is part of a name here", u"/data/old\\b.vsdx"_s, u"old\\b.vsdx"_s },
        { "blanks are kept", u"/data/ plan 1.vsdx "_s, u" plan 1.vsdx "_s },
    };
    for (const auto &c : cases) {
        // SCOPED_TRACE attaches the case name to any failure raised inside this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Main::GetFileName(c.path), c.expected);
    }
}
