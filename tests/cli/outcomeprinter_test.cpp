#include "cli/outcomeprinter.h"

#include "capturedstream.h"

#include "cli/batch.h"
#include "cli/runsummary.h"
#include "core/failure.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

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

const BatchDrawing drawing { QStringLiteral("plans/a b.vsdx"), QStringLiteral("a b.vsdx") };

} // namespace

TEST(OutcomePrinter, EachDrawingHasOneLineAndItsMessagesGoToTheErrorStream)
{
    const QString report
        = QStringLiteral("Application Error: \"a b.vsdx\" cannot be opened\n"
                         "in Skelder2021/08/31.Visio1.ReplaceByFileXY at line 104\n");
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
    for (const auto &c : cases) {
        CapturedStream out;
        CapturedStream err;
        OutcomePrinter printer(out.file(), err.file(), false, false);
        printer.outcome(0, drawing, c.outcome, 1);
        EXPECT_EQ(out.text().toStdString(), c.line) << c.name;
        EXPECT_EQ(err.text(), c.outcome.messages) << c.name;
    }
}

TEST(OutcomePrinter, JsonGivesOneRecordPerDrawingWithItsMessagesAsLines)
{
    FileOutcome failed = outcome(2, 1, QStringLiteral(": 2 data"),
        QStringLiteral("Application Error: it broke\n  and 3 follow-on reports\n"));
    failed.byPlace = { { QStringLiteral("text"), 0 }, { QStringLiteral("data"), 2 } };
    failed.written = false;
    FileOutcome written = outcome(1, 0);
    written.byPlace = { { QStringLiteral("text"), 1 } };
    written.written = true;

    CapturedStream out;
    CapturedStream err;
    OutcomePrinter printer(out.file(), err.file(), true, false);
    printer.outcome(0, drawing, failed, std::nullopt);
    printer.outcome(1, { QStringLiteral("b.vdx"), QStringLiteral("b.vdx") }, written, 2);
    const QStringList lines = out.text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << out.text().toStdString();
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(QJsonDocument::fromJson(lines[0].toUtf8()).object(),
        QJsonObject({ { QStringLiteral("type"), QStringLiteral("drawing") },
            { QStringLiteral("path"), QStringLiteral("plans/a b.vsdx") },
            { QStringLiteral("replacements"), 2 },
            { QStringLiteral("places"),
                QJsonObject({ { QStringLiteral("text"), 0 }, { QStringLiteral("data"), 2 } }) },
            { QStringLiteral("failures"), 1 },
            { QStringLiteral("messages"),
                QJsonArray({ QStringLiteral("Application Error: it broke"),
                    QStringLiteral("  and 3 follow-on reports") }) },
            { QStringLiteral("written"), false }, { QStringLiteral("binary_matches"), 0 } }));
    const QJsonObject second = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(second[QStringLiteral("path")].toString(), QStringLiteral("b.vdx"));
    EXPECT_TRUE(second[QStringLiteral("written")].toBool());
    EXPECT_TRUE(second[QStringLiteral("messages")].toArray().isEmpty());
    // The messages still reach the error stream as they are.
    EXPECT_EQ(err.text(), failed.messages);
    EXPECT_EQ(OutcomePrinter::record(drawing, outcome(0, 1, QString(), QString(), 4))
                  .value(QStringLiteral("binary_matches")),
        4);
}

TEST(OutcomePrinter, TheSummaryIsTheClosingLineOrTheLastJsonObject)
{
    RunSummary summary;
    summary.add(outcome(3, 0));
    summary.missingPaths = 1;
    for (const bool json : { false, true }) {
        CapturedStream out;
        CapturedStream err;
        OutcomePrinter(out.file(), err.file(), json, false).summary(summary);
        if (json) {
            EXPECT_EQ(QJsonDocument::fromJson(out.text().toUtf8()).object(), summary.json());
            EXPECT_TRUE(out.text().endsWith(QLatin1Char('\n')));
        } else {
            EXPECT_EQ(out.text(),
                QStringLiteral("1 drawing, 3 replacements, 0 drawings with failures, "
                               "1 path named nothing\n"));
        }
        EXPECT_EQ(err.text(), QString());
    }
}

// On a terminal a progress line stands on the error stream after the last drawing; it is
// cleared before anything else is written there, and at the summary.
TEST(OutcomePrinter, TheProgressLineCountsTheDrawingsAndGivesWayToMessages)
{
    CapturedStream out;
    CapturedStream err;
    OutcomePrinter printer(out.file(), err.file(), false, true);
    printer.outcome(0, drawing, outcome(1, 0), std::nullopt);
    printer.error(QStringLiteral("skipped, not a drawing by its extension: notes.txt\n"));
    printer.outcome(1, drawing, outcome(0, 1, QString(), QStringLiteral("Application Error: x\n")),
        std::nullopt);
    printer.outcome(2, drawing, outcome(0, 0), 3);
    printer.summary(RunSummary {});
    const QString clear = QStringLiteral("\r\033[K");
    EXPECT_EQ(err.text(),
        QStringLiteral("[1]") + clear
            + QStringLiteral("skipped, not a drawing by its extension: notes.txt\n"
                             "Application Error: x\n[2]")
            + clear + QStringLiteral("[3/3]") + clear);
    EXPECT_EQ(out.text().count(QLatin1Char('\n')), 4);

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
    std::FILE *full = std::fopen("/dev/full", "w");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    CapturedStream err;
    for (const bool json : { false, true }) {
        OutcomePrinter printer(full, err.file(), json, false);
        try {
            printer.outcome(0, drawing, outcome(1, 0), 1);
            ADD_FAILURE() << "a lost line was not told";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.description(),
                QStringLiteral("cannot write the results to standard output: No space left on "
                               "device"));
        }
        EXPECT_THROW(printer.summary(RunSummary {}), Failure);
    }
    std::fclose(full);
}
