/*
 * Tests parseOptions, usageText and usageErrorText against argument lists and against the option
 * table CliOption::all(). Each test first checks that the parsed error is empty, or that it holds
 * the expected text, before it reads the parsed options. The table tests go through every option
 * and every one of its names. They check that each is accepted with a value, that each visible one
 * appears once in the help under its group's title, and that each is named in bold in the
 * hand-written manual page. The error cases pin each refused combination to a one-line message
 * that names its cause.
 */
#include "cli/options.h"

#include "cli/clioption.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Reads each C string as UTF-8 so that the cases below can be written as plain literals.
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
    // Without --follow-links on the command line, followLinks stays false.
    EXPECT_FALSE(
        parseOptions(words({ "--find", "x", "--replace", "y", "a.vsdx" })).options.followLinks);
    // "--replace=" gives the empty value in its attached form. After the first "--", everything is
    // a path, even "--odd.vsdx", "-x.vsdx", a second "--" and "-".
    const ParsedOptions parsed = parseOptions(words({ "--match-case", "--follow-links", "--find",
        "Site A", "--replace=", "a.vsdx", "-", "--", "--odd.vsdx", "-x.vsdx", "--", "-" }));
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    EXPECT_TRUE(parsed.options.matchCase);
    EXPECT_TRUE(parsed.options.followLinks);
    EXPECT_EQ(parsed.options.findText, QStringLiteral("Site A"));
    // An empty replacement is accepted, unlike an empty find text, which the error cases refuse.
    EXPECT_EQ(parsed.options.replaceText, QString());
    QStringList paths;
    // Plain paths never set isList; only --files-from gives list inputs, as the table test shows.
    for (const CliOptions::Input &input : parsed.options.inputs) {
        EXPECT_FALSE(input.isList);
        paths << input.path;
    }
    // Only the first "--" ends the options; the second one is kept as a path in its place.
    EXPECT_EQ(paths, words({ "a.vsdx", "-", "--odd.vsdx", "-x.vsdx", "--", "-" }));
}

// Each case pairs an argument list with a piece of its error. Some pieces are only the start of
// the message, such as "--jobs takes" or "cannot be combined", so only part of the wording is
// fixed.
TEST(CliOptions, UsageErrorsNameTheirCause)
{
    const struct
    {
        std::initializer_list<const char *> arguments;
        const char *error;
    } cases[] = {
        { { "--frobnicate", "a.vsdx" }, "unknown option --frobnicate" },
        { { "--find", "x", "--replace", "y", "-x", "a.vsdx" }, "unknown option -x" },
        { { "--find", "x", "--replace", "y", "a.vsdx", "-k" }, "unknown option -k" },
        // Short options stand together as getopt reads them; the fault is the letter.
        { { "-nqk", "--find", "x", "--replace", "y", "a.vsdx" }, "unknown option -k" },
        { { "--hlep" }, "unknown option --hlep (did you mean --help?)" },
        { { "--dryrun", "-e", "x", "-r", "y", "a.vsdx" },
            "unknown option --dryrun (did you mean --dry-run?)" },
        { { "--find" }, "--find needs a value" },
        { { "-e", "x", "-r", "y", "a.vsdx", "-j" }, "-j needs a value" },
        { {}, "no find text" },
        // A second --find or --replace would silently overrule the first.
        { { "--find", "a", "--find", "b", "--replace", "c", "x.vsdx" },
            "--find is given twice; for several find/replace pairs, give them in a sets file" },
        { { "-e", "a", "-r", "b", "--replace", "c", "x.vsdx" }, "--replace is given twice" },
        { { "--find", "Contoso", "--replace", "Contoso", "a.vsdx" },
            "--find and --replace give the same text, which would change nothing" },
        { { "-q", "-v", "-e", "x", "-r", "y", "a.vsdx" },
            "--quiet cannot be combined with --verbose" },
        { { "--report", "-", "-e", "x", "-r", "y", "a.vsdx" },
            "--report - needs --report-format csv or --report-format jsonl" },
        { { "--report", "-", "--report-format", "csv", "--json", "-e", "x", "-r", "y", "a" },
            "--report - cannot be combined with --json" },
        { { "--report-format", "xml", "--report", "r", "-e", "x", "-r", "y", "a.vsdx" },
            "--report-format takes csv or jsonl, not \"xml\"" },
        { { "--report-format", "csv", "-e", "x", "-r", "y", "a.vsdx" },
            "--report-format goes with --report" },
        { { "--sets", "-", "--files-from", "-" }, "cannot both read standard input" },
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
        { { "--match-case=yes", "--find", "x", "--replace", "y", "a.vsdx" },
            "--match-case takes no value" },
        { { "--in", "text,shapes", "--find", "x", "--replace", "y", "a.vsdx" },
            "--in takes text, data, user, pages, comments, links, properties, headers, names or "
            "all, separated by commas, not \"shapes\"" },
        { { "--files-from", "-", "--files-from", "-", "--find", "x", "--replace", "y" },
            "--files-from - can read standard input once" },
        { { "--report", "changes.txt", "--find", "x", "--replace", "y", "a.vsdx" },
            "--report writes .jsonl or .csv files, not changes.txt" },
        { { "--output", "", "--find", "x", "--replace", "y", "a.vsdx" },
            "--output needs a folder" },
        // A backup lies beside its drawing: a suffix can neither be nothing nor lead elsewhere.
        { { "--backup", "", "--find", "x", "--replace", "y", "a.vsdx" },
            "--backup takes a suffix for the file name, such as .orig" },
        { { "--backup=/tmp/x", "--find", "x", "--replace", "y", "a.vsdx" },
            "--backup takes a suffix for the file name, such as .orig" },
        { { "--backup", ".orig/x", "--find", "x", "--replace", "y", "a.vsdx" },
            "--backup takes a suffix for the file name, such as .orig" },
        { { "--backup", ".orig", "--output", "out", "--find", "x", "--replace", "y", "a.vsdx" },
            "--backup cannot be combined with --output" },
        { { "--force", "--find", "x", "--replace", "y", "a.vsdx" }, "--force goes with --output" },
    };
    // Every case must give its own message; a list that parsed without error would fail here,
    // because an empty error contains no expected text.
    for (const auto &c : cases) {
        const ParsedOptions parsed = parseOptions(words(c.arguments));
        // A duplicated case, such as the lone "--find", still checks the same text twice without
        // harm.
        EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(c.error)))
            << c.error << " / got: " << parsed.error.toStdString();
        // One line, whatever the fault: the help would push it off the screen.
        EXPECT_FALSE(parsed.error.contains(QLatin1Char('\n'))) << c.error;
    }
}

TEST(CliOptions, EveryOptionOfTheTableIsTakenWithItsValue)
{
    // For each option, under each of its names, the smallest argument list that should parse is
    // built. It is the option, a value it accepts if it takes one, and whatever else it needs to
    // stand.
    for (const CliOption &option : CliOption::all()) {
        for (const QString &given : option.names) {
            // A short name stands for its long one.
            const QString name = option.names.constLast();
            // given is the name as typed. name, the table's last name for the option, chooses the
            // value and the companions, so a short and a long name get the same list.
            QStringList arguments = { given };
            if (option.takesValue())
                arguments << (name == QLatin1String("--in")        ? QStringLiteral("data")
                        : name == QLatin1String("--report")        ? QStringLiteral("r.csv")
                        : name == QLatin1String("--report-format") ? QStringLiteral("csv")
                        : name == QLatin1String("--apply")         ? QStringLiteral("r.jsonl")
                        : name == QLatin1String("--jobs")          ? QStringLiteral("2")
                        : name == QLatin1String("--lock-wait")     ? QStringLiteral("5")
                        : name == QLatin1String("--files-from")    ? QStringLiteral("list.txt")
                                                                   : QStringLiteral("v"));
            // Taking a run back stands alone.
            if (option.group == CliOption::Group::Journal) {
                // A journal option parses on its own, with no find text, replacement or drawing.
                EXPECT_EQ(parseOptions(arguments).error, QString()) << given.toStdString();
                continue;
            }
            // With --report-format given, a report name without an extension is taken; the error
            // cases show that --report alone refuses "changes.txt".
            if (name == QLatin1String("--report-format"))
                arguments << QStringLiteral("--report") << QStringLiteral("r");
            // The find/replace pair is added only where it is missing. --sets gets neither, since
            // --sets with --find is an error.
            if (name != QLatin1String("--find") && name != QLatin1String("--replace")
                && name != QLatin1String("--sets"))
                arguments << QStringLiteral("--find") << QStringLiteral("x")
                          << QStringLiteral("--replace") << QStringLiteral("y");
            else if (name == QLatin1String("--find"))
                arguments << QStringLiteral("--replace") << QStringLiteral("y");
            else if (name == QLatin1String("--replace"))
                arguments << QStringLiteral("--find") << QStringLiteral("x");
            // --force goes with --output.
            if (name == QLatin1String("--force"))
                arguments << QStringLiteral("--output") << QStringLiteral("out");
            // --apply takes its drawings from the report.
            if (name != QLatin1String("--apply"))
                arguments << QStringLiteral("a.vsdx");
            // Every built list, for every name, must give no error at all.
            const ParsedOptions parsed = parseOptions(arguments);
            EXPECT_EQ(parsed.error, QString()) << given.toStdString();
        }
    }
    // Mixes the "=" forms, the short -0, and two --files-from lists on both sides of a path, one
    // of them reading standard input.
    const ParsedOptions both
        = parseOptions({ QStringLiteral("--find=a"), QStringLiteral("--replace=b"),
            QStringLiteral("--in=user"), QStringLiteral("-0"), QStringLiteral("--files-from"),
            QStringLiteral("-"), QStringLiteral("a.vsdx"), QStringLiteral("--files-from=l.txt") });
    ASSERT_EQ(both.error, QString());
    EXPECT_EQ(both.options.findText, QStringLiteral("a"));
    // One --in replaces the default places rather than adding to them.
    EXPECT_EQ(both.options.places, QStringList { QStringLiteral("user") });
    // -0 sets nulSeparated, which the test reads as the flag for the lists.
    EXPECT_TRUE(both.options.nulSeparated);
    // Lists join the paths where they stand.
    ASSERT_EQ(both.options.inputs.size(), 3u);
    // Inputs keep command-line order: the standard-input list, then a.vsdx, then the list file
    // l.txt.
    EXPECT_TRUE(both.options.inputs[0].isList);
    EXPECT_FALSE(both.options.inputs[1].isList);
    EXPECT_EQ(both.options.inputs[2].path, QStringLiteral("l.txt"));
}

// "all" stands for every place, in the order counts name them, wherever it comes in the list.
TEST(CliOptions, InAllNamesEveryPlaceOnce)
{
    // The order that "all" must give, which is also the order of the places in the --in error
    // message.
    const QStringList every
        = { QStringLiteral("text"), QStringLiteral("data"), QStringLiteral("user"),
              QStringLiteral("pages"), QStringLiteral("comments"), QStringLiteral("links"),
              QStringLiteral("properties"), QStringLiteral("headers"), QStringLiteral("names") };
    // Parses one --in value inside an otherwise valid command and fails the test on any error
    // before it returns the places.
    const auto placesOf = [](const QString &value) {
        const ParsedOptions parsed = parseOptions(
            { QStringLiteral("--in"), value, QStringLiteral("--find"), QStringLiteral("x"),
                QStringLiteral("--replace"), QStringLiteral("y"), QStringLiteral("a.vsdx") });
        EXPECT_EQ(parsed.error, QString()) << value.toStdString();
        return parsed.options.places;
    };
    EXPECT_EQ(placesOf(QStringLiteral("all")), every);
    QStringList headersFirst = every;
    // "headers,all" keeps headers first and then adds the rest in their own order without
    // repeating headers: headers, text, data, user, pages, comments, links, properties, names.
    headersFirst.move(every.indexOf(QStringLiteral("headers")), 0);
    EXPECT_EQ(placesOf(QStringLiteral("headers,all")), headersFirst);
    // Without "all", only the named places come back, in the order given.
    EXPECT_EQ(placesOf(QStringLiteral("links,names")),
        (QStringList { QStringLiteral("links"), QStringLiteral("names") }));
}

// --help lists each option once, under the heading of what it does, and never the hidden one
// the build uses.
TEST(CliOptions, HelpListsEachOptionOnceUnderItsHeading)
{
    const QString usage = usageText();
    const QStringList lines = usage.split(QLatin1Char('\n'));
    for (const CliOption &option : CliOption::all()) {
        // An option with no names has nothing to look for in the help.
        if (option.names.isEmpty())
            continue;
        const QString first = option.names.first();
        // Two spaces, the first name, then a space or a comma. The character after the name keeps
        // "--in" from matching a line that starts "--include".
        const QRegularExpression heading(
            QStringLiteral("^  ") + QRegularExpression::escape(first) + QStringLiteral("[ ,]"));
        const QStringList found = lines.filter(heading);
        // A hidden option must have no heading and must not appear anywhere in the text, not even
        // inside another line.
        if (option.group == CliOption::Group::Hidden) {
            EXPECT_TRUE(found.isEmpty()) << first.toStdString();
            EXPECT_FALSE(usage.contains(first)) << first.toStdString();
            continue;
        }
        // Exactly one heading line per option, so an option listed twice or not at all fails.
        ASSERT_EQ(found.size(), 1) << first.toStdString();
        // The nearest heading above it is its group's.
        const qsizetype at = lines.indexOf(found.first());
        qsizetype title = at;
        while (title > 0 && lines[title].startsWith(QLatin1Char(' ')))
            --title;
        EXPECT_EQ(lines[title], CliOption::groupTitle(option.group)) << first.toStdString();
    }
    // Every help line, headings included, fits in 79 characters.
    for (const QString &line : lines)
        EXPECT_LE(line.size(), 79) << line.toStdString();
}

// The manual page, written by hand, describes every option the program takes.
TEST(CliOptions, TheManualPageNamesEveryOption)
{
    // BRIMWELL_MANUAL is a string literal macro that gives the path of the manual page.
    QFile file(QStringLiteral(BRIMWELL_MANUAL));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(file.readAll());
    for (const CliOption &option : CliOption::all()) {
        // Hidden options are not documented, so the manual is not searched for them.
        if (option.group == CliOption::Group::Hidden)
            continue;
        for (const QString &name : option.names) {
            // In roff source a hyphen is written as "\-", so each hyphen is escaped before the
            // search; "--in" becomes "\-\-in".
            QString escaped = name;
            escaped.replace(QLatin1Char('-'), QStringLiteral("\\-"));
            // On a line set in bold, as a whole name: --in is not --include.
            const QRegularExpression entry(QStringLiteral("^\\.B[IR]? .*")
                    + QRegularExpression::escape(escaped) + QStringLiteral("(?![a-z]|\\\\-)"),
                QRegularExpression::MultilineOption);
            // Every name, short and long, must be found on its own .B, .BI or .BR line.
            EXPECT_TRUE(entry.match(manual).hasMatch()) << name.toStdString();
        }
    }
}

TEST(CliOptions, ShortOptionsStandForTheLongOnesAndMayStandTogether)
{
    // "-nswEq" bundles five flags, "-j4" attaches 4 to -j, and "-rb" attaches "b" as the
    // replacement. The expectations below pin which flag each letter sets.
    const ParsedOptions parsed
        = parseOptions(words({ "-nswEq", "-j4", "-e", "a", "-rb", "-o", "out", "a.vsdx" }));
    ASSERT_EQ(parsed.error, QString());
    EXPECT_TRUE(parsed.options.dryRun);
    EXPECT_TRUE(parsed.options.matchCase);
    EXPECT_TRUE(parsed.options.wholeWords);
    EXPECT_TRUE(parsed.options.regex);
    EXPECT_TRUE(parsed.options.quiet);
    EXPECT_EQ(parsed.options.jobs, 4);
    EXPECT_EQ(parsed.options.findText, QStringLiteral("a"));
    EXPECT_EQ(parsed.options.replaceText, QStringLiteral("b"));
    EXPECT_EQ(parsed.options.outputFolder, QStringLiteral("out"));
    // -h and -V parse with no find text or drawing; each sets help or version.
    for (const char *name : { "-h", "-V" }) {
        const ParsedOptions alone = parseOptions(words({ name }));
        EXPECT_EQ(alone.error, QString()) << name;
        EXPECT_TRUE(alone.options.help || alone.options.version) << name;
    }
}

TEST(CliOptions, RepeatedInAddsItsPlacesToTheOnesBefore)
{
    // Places from repeated --in accumulate in order of first appearance; "data", given twice, is
    // kept once.
    const ParsedOptions parsed = parseOptions(
        words({ "--in", "text", "--in=data", "--in", "pages,data", "-e", "x", "-r", "y", "a" }));
    ASSERT_EQ(parsed.error, QString());
    EXPECT_EQ(parsed.options.places,
        (QStringList { QStringLiteral("text"), QStringLiteral("data"), QStringLiteral("pages") }));
    // The default is replaced by the first --in, not added to.
    EXPECT_EQ(parseOptions(words({ "--in", "data", "-e", "x", "-r", "y", "a" })).options.places,
        QStringList { QStringLiteral("data") });
}

TEST(CliOptions, AUsageErrorIsOneLineAndWhereToReadMore)
{
    // The message is prefixed with the program name, followed by a second line that points to
    // --help, and each line ends with a newline.
    EXPECT_EQ(usageErrorText(QStringLiteral("--jobs takes a whole number of 1 or more")),
        QStringLiteral("brimwell-cli: --jobs takes a whole number of 1 or more\n"
                       "Try 'brimwell-cli --help'.\n"));
}
