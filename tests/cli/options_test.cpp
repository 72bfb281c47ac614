#include "cli/options.h"

#include <gtest/gtest.h>

namespace {

QStringList words(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *word : list)
        result << QString::fromUtf8(word);
    return result;
}

} // namespace

TEST(CliOptions, FindReplaceAndPathsAreTakenAsGiven)
{
    EXPECT_FALSE(
        parseOptions(words({ "--find", "x", "--replace", "y", "a.vsdx" })).options.followLinks);
    const ParsedOptions parsed = parseOptions(words({ "--match-case", "--follow-links", "--find",
        "Site A", "--replace=", "a.vsdx", "-", "--", "--odd.vsdx", "-x.vsdx", "--", "-" }));
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    EXPECT_TRUE(parsed.options.matchCase);
    EXPECT_TRUE(parsed.options.followLinks);
    EXPECT_EQ(parsed.options.findText, QStringLiteral("Site A"));
    EXPECT_EQ(parsed.options.replaceText, QString());
    QStringList paths;
    for (const CliOptions::Input &input : parsed.options.inputs) {
        EXPECT_FALSE(input.isList);
        paths << input.path;
    }
    EXPECT_EQ(paths, words({ "a.vsdx", "-", "--odd.vsdx", "-x.vsdx", "--", "-" }));
}

TEST(CliOptions, UsageErrorsNameTheirCause)
{
    const struct
    {
        std::initializer_list<const char *> arguments;
        const char *error;
    } cases[] = {
        { { "--frobnicate", "a.vsdx" }, "unknown option --frobnicate" },
        { { "--find", "x", "--replace", "y", "-x", "a.vsdx" }, "unknown option -x" },
        { { "--find", "x", "--replace", "y", "a.vsdx", "-q" }, "unknown option -q" },
        { { "--find", "x", "--replace", "y", "--frobnicate=1", "a.vsdx" },
            "unknown option --frobnicate" },
        { { "a.vsdx" }, "no find text" },
        { { "--find", "", "--replace", "x", "a.vsdx" }, "the find text is empty" },
        { { "--find", "x", "a.vsdx" }, "--find needs --replace" },
        { { "--find", "x", "--replace", "y" }, "no drawing or folder given" },
        { { "--sets", "s.txt", "--find", "x", "a.vsdx" }, "cannot be combined" },
        { { "--jobs", "0", "--find", "x", "--replace", "y", "a.vsdx" }, "--jobs takes" },
        { { "--find" }, "--find needs a value" },
        { { "--sets", "s.txt", "--separator", "", "a.vsdx" }, "the separator is empty" },
    };
    for (const auto &c : cases) {
        const ParsedOptions parsed = parseOptions(words(c.arguments));
        EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(c.error)))
            << c.error << " / got: " << parsed.error.toStdString();
    }
}
