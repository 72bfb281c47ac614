/*
 * Tests OutcomePrinter, which writes one line, or with JSON one record, per drawing to its output
 * stream. It passes each drawing's messages to its error stream and ends with a summary line or
 * object. The constructor takes the output and error streams, the JSON switch, the terminal
 * progress switch and, optionally, a verbosity. CapturedStream supplies the FILE pointers whose
 * text is read back after printing. On a terminal a progress line is kept on the error stream and
 * cleared before other writes. A stream that cannot be written makes outcome and summary throw
 * Failure. The static helpers line, record and progressText, and Messages::shownPath, are also
 * checked directly.
 */
#include "cli/outcomeprinter.h"

#include "capturedstream.h"

#include "cli/batch.h"
#include "cli/messages.h"
#include "cli/runsummary.h"
#include "core/failure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Fills only the fields a line reads. Kind, byPlace, written and notes keep their defaults unless
// a test sets them.
FileOutcome outcome(int replacements, int failures, const QString &detail = {},
    const QString &messages = {}, int binaryMatches = 0)
{
    FileOutcome outcome;
    outcome.replacements = replacements;
    outcome.failures = failures;
    outcome.detail = detail;
    outcome.messages = messages;
    outcome.binaryMatches = binaryMatches;
    return outcome;
}

// The first field is the path that lines and records print. Its space shows that such a path is
// printed unquoted.
const BatchDrawing drawing { QStringLiteral("plans/a b.vsdx"), QStringLiteral("a b.vsdx") };

} // namespace

// Verbose, so that even a drawing with nothing found gets a line. The last argument of outcome is
// the total count of drawings where it is known.
TEST(OutcomePrinter, EachDrawingHasOneLineAndItsMessagesGoToTheErrorStream)
{
    const QString report
        = QStringLiteral("brimwell-cli: plans/a b.vsdx: \"a b.vsdx\" cannot be opened\n");
    const struct
    {
        const char *name;
        FileOutcome outcome;
        const char *line;
    } cases[] = {
        { "nothing found", outcome(0, 0), "plans/a b.vsdx: 0 replacements\n" },
        { "one replacement", outcome(1, 0), "plans/a b.vsdx: 1 replacement\n" },
        { "replacements by place", outcome(4, 0, QStringLiteral(": 3 text, 1 data")),
            "plans/a b.vsdx: 4 replacements: 3 text, 1 data\n" },
        { "values left alone",
            outcome(0, 0, QStringLiteral(" (1 in values inherited from masters, left alone)")),
            "plans/a b.vsdx: 0 replacements (1 in values inherited from masters, left alone)\n" },
        { "a failed drawing", outcome(0, 1, QString(), report),
            "plans/a b.vsdx: 0 replacements, 1 failure\n" },
        { "a failure after places", outcome(2, 1, QStringLiteral(": 2 pages"), report),
            "plans/a b.vsdx: 2 replacements: 2 pages, 1 failure\n" },
        { "matches in a binary drawing",
            outcome(0, 1, QString(),
                QStringLiteral("plans/a b.vsdx: binary format: not changed; open it in Visio and "
                               "save it as .vsdx to change it with Brimwell\n"),
                3),
            "plans/a b.vsdx: 3 matches in a binary drawing, not changed\n" },
        { "one match in a binary drawing", outcome(0, 1, QString(), QString(), 1),
            "plans/a b.vsdx: 1 match in a binary drawing, not changed\n" },
    };
    // Each case gets fresh streams and a fresh printer, so its output holds that drawing alone.
    for (const auto &c : cases) {
        CapturedStream out;
        CapturedStream err;
        OutcomePrinter printer(
            out.file(), err.file(), false, false, OutcomePrinter::Verbosity::Verbose);
        printer.outcome(0, drawing, c.outcome, 1);
        // The line is the path, the count with its singular or plural, the place detail as given,
        // then ", N failure". Binary matches replace the count with "N matches in a binary
        // drawing, not changed".
        EXPECT_EQ(out.text().toStdString(), c.line) << c.name;
        // Messages reach the error stream byte for byte, and with no messages nothing is written
        // there.
        EXPECT_EQ(err.text(), c.outcome.messages) << c.name;
    }
}

TEST(OutcomePrinter, JsonGivesOneRecordPerDrawingWithItsMessagesAsLines)
{
    // Each message carries the "brimwell-cli: path: " prefix. The record below holds only the text
    // after it, since the path has its own field.
    FileOutcome failed = outcome(2, 1, QStringLiteral(": 2 data"),
        QStringLiteral("brimwell-cli: plans/a b.vsdx: it broke\n"
                       "brimwell-cli: plans/a b.vsdx: and 3 more failures in the same drawing\n"));
    failed.kind = QStringLiteral("damaged");
    failed.byPlace = { { QStringLiteral("text"), 0 }, { QStringLiteral("data"), 2 } };
    failed.written = false;
    FileOutcome written = outcome(1, 0);
    written.byPlace = { { QStringLiteral("text"), 1 } };
    written.written = true;

    CapturedStream out;
    CapturedStream err;
    OutcomePrinter printer(out.file(), err.file(), true, false);
    // With no total known, the record still comes out complete.
    printer.outcome(0, drawing, failed, std::nullopt);
    printer.outcome(1, { QStringLiteral("b.vdx"), QStringLiteral("b.vdx") }, written, 2);
    const QStringList lines = out.text().split(QLatin1Char('\n'));
    // Two records, each ending with a newline, so the split leaves an empty third piece.
    ASSERT_EQ(lines.size(), 3) << out.text().toStdString();
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(QJsonDocument::fromJson(lines[0].toUtf8()).object(),
        QJsonObject({ { QStringLiteral("schema_version"), 1 },
            { QStringLiteral("type"), QStringLiteral("drawing") },
            { QStringLiteral("kind"), QStringLiteral("damaged") },
            { QStringLiteral("path"), QStringLiteral("plans/a b.vsdx") },
            { QStringLiteral("replacements"), 2 },
            { QStringLiteral("places"),
                QJsonObject({ { QStringLiteral("text"), 0 }, { QStringLiteral("data"), 2 } }) },
            { QStringLiteral("failures"), 1 },
            // The path is the record's own field; the messages are what is said of it.
            { QStringLiteral("messages"),
                QJsonArray({ QStringLiteral("it broke"),
                    QStringLiteral("and 3 more failures in the same drawing") }) },
            { QStringLiteral("written"), false }, { QStringLiteral("binary_matches"), 0 } }));
    const QJsonObject second = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(second[QStringLiteral("path")].toString(), QStringLiteral("b.vdx"));
    EXPECT_TRUE(second[QStringLiteral("written")].toBool());
    EXPECT_TRUE(second[QStringLiteral("messages")].toArray().isEmpty());
    // An unset kind is written as null, not as an empty string.
    EXPECT_TRUE(second[QStringLiteral("kind")].isNull());
    // The messages still reach the error stream as they are.
    EXPECT_EQ(err.text(), failed.messages);
    // record is static and copies binaryMatches into "binary_matches".
    EXPECT_EQ(OutcomePrinter::record(drawing, outcome(0, 1, QString(), QString(), 4))
                  .value(QStringLiteral("binary_matches")),
        4);
}

TEST(OutcomePrinter, TheSummaryIsTheClosingLineOrTheLastJsonObject)
{
    // One drawing with 3 replacements and one missing path; the plain line and the JSON object
    // must both carry them.
    RunSummary summary;
    summary.add(outcome(3, 0));
    summary.missingPaths = 1;
    for (const bool json : { false, true }) {
        CapturedStream out;
        CapturedStream err;
        OutcomePrinter(out.file(), err.file(), json, false).summary(summary);
        if (json) {
            // In JSON the whole output is exactly summary.json() on one line ending with a
            // newline.
            EXPECT_EQ(QJsonDocument::fromJson(out.text().toUtf8()).object(), summary.json());
            EXPECT_TRUE(out.text().endsWith(QLatin1Char('\n')));
        } else {
            EXPECT_EQ(out.text(),
                QStringLiteral("1 drawing, 1 changed, 3 replacements, 0 drawings with failures, "
                               "1 path named nothing\n"));
        }
        // The summary writes nothing to the error stream in either form.
        EXPECT_EQ(err.text(), QString());
    }
}

// On a terminal a progress line stands on the error stream after the last drawing; it is
// cleared before anything else is written there, and at the summary.
TEST(OutcomePrinter, TheProgressLineCountsTheDrawingsAndGivesWayToMessages)
{
    CapturedStream out;
    CapturedStream err;
    // The fourth argument turns on the progress line.
    OutcomePrinter printer(out.file(), err.file(), false, true);
    printer.outcome(0, drawing, outcome(1, 0), std::nullopt);
    printer.error(QStringLiteral("brimwell-cli: notes.txt: skipped\n"));
    printer.outcome(
        1, drawing, outcome(0, 1, QString(), QStringLiteral("brimwell-cli: a: x\n")), std::nullopt);
    printer.outcome(2, drawing, outcome(0, 0), 3);
    printer.summary(RunSummary {});
    // A carriage return followed by the erase-to-end-of-line control sequence, which wipes the
    // progress text in place.
    const QString clear = QStringLiteral("\r\033[K");
    // The rate and the times depend on the clock; progressText's own test has them.
    QString shown = err.text();
    // Keeps only the bracketed count of each progress text and drops the percentage, rate and
    // times.
    shown.replace(
        QRegularExpression(QStringLiteral("(\\[[0-9/]+\\])( [0-9]+%)?, [^\r]* elapsed[^\r]*")),
        QStringLiteral("\\1"));
    // "[1]" without a total; the error clears it; the second drawing's message is written and then
    // "[2]"; the known total gives "[3/3]"; the summary clears the last one.
    EXPECT_EQ(shown,
        QStringLiteral("[1]") + clear
            + QStringLiteral("brimwell-cli: notes.txt: skipped\n"
                             "brimwell-cli: a: x\n[2]")
            + clear + QStringLiteral("[3/3]") + clear);
    // The drawing without a replacement has no line by default.
    EXPECT_EQ(out.text().count(QLatin1Char('\n')), 3);

    // Not on a terminal: nothing but the messages.
    CapturedStream plainOut;
    CapturedStream plainErr;
    OutcomePrinter plain(plainOut.file(), plainErr.file(), false, false);
    plain.outcome(0, drawing, outcome(1, 0), 1);
    plain.summary(RunSummary {});
    EXPECT_EQ(plainErr.text(), QString());
}

// A full disk or a closed file loses what the run found: that is a failure, not silence.
TEST(OutcomePrinter, AnOutputStreamThatCannotBeWrittenIsAFailure)
{
    // Each write to /dev/full fails with "No space left on device"; where the file is missing the
    // test is skipped.
    std::FILE *full = std::fopen("/dev/full", "w");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    CapturedStream err;
    for (const bool json : { false, true }) {
        // The same error capture serves both modes, since nothing must reach it before the throw.
        OutcomePrinter printer(full, err.file(), json, false);
        try {
            printer.outcome(0, drawing, outcome(1, 0), 1);
            ADD_FAILURE() << "a lost line was not told";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.description(),
                QStringLiteral("cannot write the results to standard output: No space left on "
                               "device"));
        }
        // The summary throws too, so a lost closing line is also a failure.
        EXPECT_THROW(printer.summary(RunSummary {}), Failure);
    }
    std::fclose(full);
}

TEST(OutcomePrinter, TheProgressLineGivesTheRateTheTimeAndAnEstimateOnceTheTotalIsKnown)
{
    // progressText(done, total, elapsed ms). 812 in 18 s is about 45.1/s, shown as 45. 812 of 3006
    // is 27%. The 2194 left at that rate take about 48.6 s, shown as 0:49.
    const struct
    {
        int done;
        std::optional<int> total;
        qint64 elapsedMs;
        const char *text;
    } cases[] = {
        { 812, std::nullopt, 18000, "[812], 45/s, 0:18 elapsed" },
        { 812, 3006, 18000, "[812/3006] 27%, 45/s, 0:18 elapsed, about 0:49 left" },
        { 3, 10, 2000, "[3/10] 30%, 1.5/s, 0:02 elapsed, about 0:05 left" },
        { 10, 10, 7000, "[10/10] 100%, 1.4/s, 0:07 elapsed" },
        { 1, 7200, 2000, "[1/7200] 0%, 0.5/s, 0:02 elapsed, about 3:59:58 left" },
        { 1, 5, 0, "[1/5] 20%, 0.0/s, 0:00 elapsed" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(OutcomePrinter::progressText(c.done, c.total, c.elapsedMs).toStdString(), c.text);
}

// By default a run tells what it changed and what failed; --quiet only the failures, and
// --verbose every drawing. --json tells every drawing whatever was asked.
TEST(OutcomePrinter, WhichDrawingsHaveALineDependsOnTheVerbosity)
{
    using Verbosity = OutcomePrinter::Verbosity;
    // No replacement and no failure, but a note is enough for a line at Normal.
    FileOutcome noted = outcome(0, 0);
    noted.notes = QStringList { QStringLiteral("the save time was not stamped") };
    const QString failure = QStringLiteral("brimwell-cli: plans/a b.vsdx: it broke\n");
    const struct
    {
        const char *name;
        FileOutcome outcome;
        bool quiet;
        bool normal;
        bool verbose;
    } cases[] = {
        { "unchanged", outcome(0, 0), false, false, true },
        { "changed", outcome(2, 0), false, true, true },
        { "with a note", noted, false, true, true },
        { "failed", outcome(0, 1, QString(), failure), true, true, true },
        { "changed and failed", outcome(3, 1, QString(), failure), true, true, true },
    };
    for (const auto &c : cases) {
        for (const auto &[verbosity, shown] :
            { std::pair { Verbosity::Quiet, c.quiet }, std::pair { Verbosity::Normal, c.normal },
                std::pair { Verbosity::Verbose, c.verbose } }) {
            CapturedStream out;
            CapturedStream err;
            OutcomePrinter(out.file(), err.file(), false, false, verbosity)
                .outcome(0, drawing, c.outcome, 1);
            // A text line appears exactly where the case's column for this verbosity says.
            EXPECT_EQ(!out.text().isEmpty(), shown) << c.name << " " << int(verbosity);
            // A failure is told at every verbosity.
            EXPECT_EQ(err.text(), c.outcome.messages) << c.name;
            // The JSON printer writes a record for every drawing at every verbosity.
            CapturedStream jsonOut;
            OutcomePrinter(jsonOut.file(), err.file(), true, false, verbosity)
                .outcome(0, drawing, c.outcome, 1);
            EXPECT_TRUE(jsonOut.text().startsWith(QLatin1Char('{'))) << c.name;
        }
    }
}

// A name that holds a line break or another control character is quoted as the shell reads it
// back, so that each message stays one line and the name can be pasted.
TEST(OutcomePrinter, APathWithControlCharactersIsShellQuoted)
{
    // A name with only spaces and non-ASCII letters stays as it is. Control characters switch to
    // $'...' quoting, with \n, \t, \r and \x01 escapes, and a quote or backslash inside is escaped
    // too.
    const struct
    {
        QString path;
        QString shown;
    } cases[] = {
        { QStringLiteral("plans/Région Île/a b.vsdx"),
            QStringLiteral("plans/Région Île/a b.vsdx") },
        { QStringLiteral("a\nb.vsdx"), QStringLiteral("$'a\\nb.vsdx'") },
        { QStringLiteral("it's\t\x01.vsdx"), QStringLiteral("$'it\\'s\\t\\x01.vsdx'") },
        { QStringLiteral("back\\slash\r.vsdx"), QStringLiteral("$'back\\\\slash\\r.vsdx'") },
    };
    for (const auto &c : cases) {
        // The same quoting holds in shownPath, in messages about a file, and in a drawing's line.
        EXPECT_EQ(Messages::shownPath(c.path), c.shown) << c.path.toStdString();
        EXPECT_EQ(Messages::aboutFile(c.path, QStringLiteral("no such file or folder")),
            QStringLiteral("brimwell-cli: ") + c.shown
                + QStringLiteral(": no such file or folder\n"));
        EXPECT_EQ(OutcomePrinter::line({ c.path, QString() }, outcome(1, 0)),
            c.shown + QStringLiteral(": 1 replacement"));
    }
}
