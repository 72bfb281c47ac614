/*
 * Tests the command line's --apply, which makes only the changes still listed in a report that an
 * earlier --dry-run wrote. Most tests write a report, edit it as a reviewer would, run --apply,
 * and then read the drawings back with IndependentReader. The rest cover reports that cannot be
 * used, a drawing edited or gone since the report, byte-for-byte agreement with the run layer's
 * processDrawing, and --preserve-case. The helpers read and write raw bytes, drop report lines by
 * text, and pin the clock that the drawing writer is given.
 */
#include "cli/batchrun.h"

#include "capturedstream.h"
#include "clirun.h"
#include "independentreader.h"
#include "qstringprinter.h"
#include "scriptedprompter.h"
#include "testdrawings.h"

#include "engine/direct/directapplicationfactory.h"
#include "engine/procedures/systemwaiter.h"
#include "run/approvedchanges.h"
#include "run/changereport.h"
#include "run/drawingjob.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so two missing files compare equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Truncate matters when the new report is shorter than the old one, because otherwise the old
    // tail would stay after the kept rows.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The report without the records (lines) that hold any of the texts, as a reviewer deletes
// rows in an editor.
QByteArray withoutRows(const QByteArray &report, const QStringList &texts)
{
    QByteArray kept;
    // Splitting a report that ends in a newline leaves a last empty piece, which is skipped. In a
    // CSV the '\r' stays on each line, so "a,b\r" is written back as "a,b\r\n" and the line
    // endings survive.
    for (const QByteArray &line : report.split('\n')) {
        if (line.isEmpty())
            continue;
        // A text counts anywhere in the line, as UTF-8 bytes, so a row is dropped if the text is
        // in any column, and the header is dropped too if it holds the text.
        const bool listed = std::any_of(texts.begin(), texts.end(),
            [&](const QString &text) { return line.contains(text.toUtf8()); });
        if (!listed)
            kept += line + '\n';
    }
    return kept;
}

// The texts before of a report's rows, sorted.
QStringList beforesIn(const QString &report)
{
    QStringList befores;
    // ChangeReport::read parses the report at this path. Sorting makes the comparison independent
    // of row order.
    for (const ChangeRow &row : ChangeReport::read(report))
        befores << row.before;
    befores.sort();
    return befores;
}

// "--in all" searches every text place, and the tests append these options after the mode and
// report arguments.
const QStringList pumpToFan { u"--find"_s, u"pump"_s, u"--replace"_s, u"fan"_s, u"--in"_s,
    u"all"_s };

DrawingFileSettings fixedClock(DrawingFileSettings settings = {})
{
    // Both routes in WritesWhatTheRunLayersApplyWrites get this fixed clock, so any time the
    // writer takes from settings.clock is the same for both.
    settings.clock = [] {
        return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    };
    return settings;
}

} // namespace

// A reviewer deletes two rows of the dry run's report: --apply leaves exactly those texts and
// changes the rest, in both report formats and in every drawing the report names.
TEST(CliApply, MakesExactlyTheChangesKeptInTheReport)
{
    // The whole round trip runs once per report format, each in a fresh folder.
    for (const QString &extension : { u".csv"_s, u".jsonl"_s }) {
        SCOPED_TRACE(extension.toStdString());
        QTemporaryDir dir;
        const QString plan = TestDrawings::copy(
            TestDrawings::fixture(u"background-page.vsdx"_s), dir.filePath(u"in/plan.vsdx"_s));
        const QString site = TestDrawings::copy(
            TestDrawings::fixture(u"every-place.vdx"_s), dir.filePath(u"in/site.vdx"_s));
        const QString report = dir.filePath(u"changes"_s + extension);
        // The dry run covers the folder, so the report names both drawings.
        const CliRun dry = runCli(QStringList { u"--dry-run"_s, u"--report"_s, report } + pumpToFan
            + QStringList { dir.filePath(u"in"_s) });
        ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
        const QStringList deleted { u"Pump P-101"_s, u"Eastmere; pumps"_s };
        // The report is rewritten without the plan's "Pump P-101" row and the site's "Eastmere;
        // pumps" row, so --apply must leave those two texts as they are.
        write(report, withoutRows(bytesOf(report), deleted));

        // No PATH is given, because --apply takes the drawings from the report.
        const CliRun applied = runCli(QStringList { u"--apply"_s, report } + pumpToFan);

        EXPECT_EQ(applied.exitCode, 0) << applied.out.toStdString() << applied.err.toStdString();
        // Only the deleted row's "Pump P-101" keeps the word, and every other pump on the plan
        // became fan.
        EXPECT_EQ(IndependentReader::textLines(plan),
            (QStringList { u"fan station \u2013 Süd"_s, u"Pump P-101"_s,
                u"Tank T-1, fed by the fan"_s, u"fan station \u2013 Süd"_s,
                u"Service the fan every 90 days"_s, u"fan station \u2013 Süd"_s }));
        EXPECT_EQ(IndependentReader::textLines(site).value(0), u"fan of Eastmere"_s);
        // What is left to change is what was deleted.
        const QString again = dir.filePath(u"again"_s + extension);
        // A second dry run over the same folder finds only the matches still present, which should
        // be the two deleted rows. Its exit code is not checked.
        runCli(QStringList { u"--dry-run"_s, u"--report"_s, again } + pumpToFan
            + QStringList { dir.filePath(u"in"_s) });
        EXPECT_EQ(beforesIn(again), (QStringList { u"Eastmere; pumps"_s, u"Pump P-101"_s }));
    }
}

// A text edited between the report and --apply is left as it is and fails its drawing with its
// message; the other rows are made.
TEST(CliApply, ATextEditedSinceTheReportFailsWithItsMessage)
{
    QTemporaryDir dir;
    const QString plan = TestDrawings::copy(
        TestDrawings::fixture(u"background-page.vsdx"_s), dir.filePath(u"plan.vsdx"_s));
    const QString report = dir.filePath(u"changes.csv"_s);
    ASSERT_EQ(runCli(QStringList { u"--dry-run"_s, u"--report"_s, report } + pumpToFan
                  + QStringList { plan })
                  .exitCode,
        0);
    // This edit rewrites the note's text after the report, so that row's recorded before no longer
    // matches the drawing.
    ASSERT_EQ(runCli({ u"--find"_s, u"Service"_s, u"--replace"_s, u"Check"_s, plan }).exitCode, 0);

    const CliRun applied = runCli(QStringList { u"--apply"_s, report } + pumpToFan);

    // Status 1 marks a drawing that failed. The report errors in the next test give 2 instead.
    EXPECT_EQ(applied.exitCode, 1);
    EXPECT_TRUE(applied.err.contains(u"brimwell-cli: "_s + plan
        + u": the text of the shape \"Note\" (ID 1) on the page \"Details\" changed since the "
          "preview and was left as it is.\n"_s))
        << applied.out.toStdString() << applied.err.toStdString();
    // The edited note keeps "Check the pump" while the other rows of the same drawing are still
    // changed.
    EXPECT_EQ(IndependentReader::textLines(plan),
        (QStringList { u"fan station \u2013 Süd"_s, u"fan P-101"_s, u"Tank T-1, fed by the fan"_s,
            u"fan station \u2013 Süd"_s, u"Check the pump every 90 days"_s,
            u"fan station \u2013 Süd"_s }));
}

// A report that cannot be used is a usage error before any drawing is touched; a drawing the
// report names that is gone is a failure of its own.
TEST(CliApply, TellsWhatIsWrongWithTheReportOrItsDrawings)
{
    QTemporaryDir dir;
    const QString plan = TestDrawings::copy(
        TestDrawings::fixture(u"background-page.vsdx"_s), dir.filePath(u"plan.vsdx"_s));
    const QByteArray original = bytesOf(plan);
    const QString noColumn = dir.filePath(u"nocolumn.csv"_s);
    // The header lacks the "after" column.
    write(noColumn, "file,page,place,cell,before\r\n" + plan.toUtf8() + ",Plan,text,,x\r\n");
    const QString openQuote = dir.filePath(u"quote.csv"_s);
    write(openQuote,
        "file,page,place,cell,before,after\r\n" + plan.toUtf8() + ",Plan,text,,\"x,y\r\n");
    const QString badJson = dir.filePath(u"bad.jsonl"_s);
    // This JSON line has a file but no page.
    write(badJson, "{\"file\":\"a\"}\n");
    const struct
    {
        QStringList arguments;
        int status;
        QString said;
    } cases[] = {
        { { u"--apply"_s, noColumn }, 2,
            u"cannot read the report "_s + noColumn + u": the header has no column \"after\""_s },
        { { u"--apply"_s, openQuote }, 2,
            u"cannot read the report "_s + openQuote + u": line 2: a quote is not closed"_s },
        { { u"--apply"_s, badJson }, 2,
            u"cannot read the report "_s + badJson + u": line 1: no \"page\""_s },
        { { u"--apply"_s, dir.filePath(u"missing.csv"_s) }, 2, u"cannot read the report"_s },
        { { u"--apply"_s, dir.filePath(u"a.txt"_s) }, 2,
            u"--apply reads .jsonl or .csv reports, not "_s + dir.filePath(u"a.txt"_s) },
        { { u"--apply"_s, noColumn, plan }, 2,
            u"--apply takes the drawings from its report: give no PATH or --files-from"_s },
        { { u"--apply"_s, noColumn, u"--report"_s, noColumn }, 2,
            u"--report would write over the report --apply reads"_s },
    };
    // Every case must stop with status 2, and its message must appear on standard error.
    for (const auto &c : cases) {
        const CliRun run = runCli(c.arguments + pumpToFan);
        EXPECT_EQ(run.exitCode, c.status) << c.said.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
    }
    // None of these errors may write to the drawing the reports name.
    EXPECT_EQ(bytesOf(plan), original);

    const QString gone = dir.filePath(u"gone.csv"_s);
    // A well-formed report whose only drawing does not exist. It fails that drawing with status 1
    // rather than as a usage error, and the path must appear in the output.
    write(gone,
        ChangeReport::csvHeader()
            + ChangeReport::csvLine({ dir.filePath(u"gone.vsdx"_s), u"Plan"_s, u"1"_s, u"Pump"_s,
                u"text"_s, {}, u"Pump P-101"_s, u"fan P-101"_s }));
    const CliRun run = runCli(QStringList { u"--apply"_s, gone } + pumpToFan);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE((run.out + run.err).contains(dir.filePath(u"gone.vsdx"_s)))
        << run.err.toStdString();
}

// --apply of a report with rows deleted writes the same bytes as the run layer's Apply given
// the same rows, with the same options.
TEST(CliApply, WritesWhatTheRunLayersApplyWrites)
{
    QTemporaryDir dir;
    const QString cliDrawing = TestDrawings::copy(
        TestDrawings::fixture(u"every-place.vsdx"_s), dir.filePath(u"cli/site.vsdx"_s));
    const QString runDrawing = TestDrawings::copy(
        TestDrawings::fixture(u"every-place.vsdx"_s), dir.filePath(u"run/site.vsdx"_s));
    const QStringList options { u"--find"_s, u"plan"_s, u"--replace"_s, u"Layout"_s, u"--in"_s,
        u"all"_s, u"--preserve-case"_s };
    const QString report = dir.filePath(u"changes.jsonl"_s);
    ASSERT_EQ(runCli(QStringList { u"--dry-run"_s, u"--report"_s, report } + options
                  + QStringList { cliDrawing })
                  .exitCode,
        0);
    write(report, withoutRows(bytesOf(report), { u"Eastmere plans"_s }));

    // The CLI's own option parser builds the options, and BatchRun runs them with a factory that
    // gets the fixed clock.
    const ParsedOptions parsed = parseOptions(QStringList { u"--apply"_s, report } + options);
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    CapturedStream out;
    CapturedStream err;
    const int status = BatchRun(
        parsed.options, out.file(), err.file(), false, [](const DrawingFileSettings &settings) {
            return std::unique_ptr<Automation::ApplicationFactory>(
                new DirectApplicationFactory(fixedClock(settings)));
        }).exec();
    ASSERT_EQ(status, 0) << out.text().toStdString() << err.text().toStdString();

    std::vector<ChangeRow> rows = ChangeReport::read(report);
    // The same approved rows are pointed at the second copy, so only the route differs between the
    // two drawings.
    for (ChangeRow &row : rows)
        row.file = runDrawing;
    const ApprovedChanges approved(rows);
    Replacement replacement;
    replacement.findText = u"plan"_s;
    replacement.replaceText = u"Layout"_s;
    // These settings mirror the CLI options: matching ignores case, all text places are searched,
    // and preserve-case is on.
    replacement.matchCase = [] {
        return false;
    };
    // One bit is set per text place, with places 0 to textPlaceCount-1, which matches --in all.
    replacement.options.places = (1u << textPlaceCount) - 1;
    replacement.options.match.preserveCase = true;
    replacement.approved = &approved;
    DirectApplicationFactory factory(fixedClock());
    ScriptedPrompter prompter;
    SystemWaiter waiter;
    const DrawingOutcome outcome
        = processDrawing(runDrawing, replacement, factory, prompter, waiter);
    ASSERT_TRUE(outcome.written) << outcome.report.toStdString();

    // Equal bytes show that both routes wrote the same drawing, and the next check shows that
    // something was actually written.
    EXPECT_EQ(bytesOf(cliDrawing), bytesOf(runDrawing));
    EXPECT_NE(bytesOf(cliDrawing), bytesOf(TestDrawings::fixture(u"every-place.vsdx"_s)));
    EXPECT_EQ(IndependentReader::pageNames(cliDrawing).value(0), u"Layoutt"_s);
}

// --preserve-case gives each match the replacement in its case, in the drawing's texts.
TEST(CliApply, PreserveCaseKeepsEachMatchsCase)
{
    QTemporaryDir dir;
    const QString plan = TestDrawings::copy(
        TestDrawings::fixture(u"background-page.vsdx"_s), dir.filePath(u"plan.vsdx"_s));
    const struct
    {
        QStringList options;
        QStringList lines; // what vsd2text shows afterwards
    } cases[] = {
        { { u"--find"_s, u"pump"_s, u"--replace"_s, u"blower"_s, u"--preserve-case"_s },
            { u"Blower station \u2013 Süd"_s, u"Blower P-101"_s, u"Tank T-1, fed by the blower"_s,
                u"Blower station \u2013 Süd"_s, u"Service the blower every 90 days"_s,
                u"Blower station \u2013 Süd"_s } },
        { { u"--find"_s, u"blower"_s, u"--replace"_s, u"FAN unit"_s, u"--preserve-case"_s },
            { u"FAN unit station \u2013 Süd"_s, u"FAN unit P-101"_s,
                u"Tank T-1, fed by the fan unit"_s, u"FAN unit station \u2013 Süd"_s,
                u"Service the fan unit every 90 days"_s, u"FAN unit station \u2013 Süd"_s } },
        { { u"--find"_s, u"p-101"_s, u"--replace"_s, u"x-7"_s, u"--preserve-case"_s },
            { u"FAN unit station \u2013 Süd"_s, u"FAN unit X-7"_s,
                u"Tank T-1, fed by the fan unit"_s, u"FAN unit station \u2013 Süd"_s,
                u"Service the fan unit every 90 days"_s, u"FAN unit station \u2013 Süd"_s } },
        { { u"--find"_s, u"FAN UNIT"_s, u"--replace"_s, u"PumP"_s, u"--preserve-case"_s,
              u"--whole-words"_s },
            { u"PumP station \u2013 Süd"_s, u"PumP X-7"_s, u"Tank T-1, fed by the pump"_s,
                u"PumP station \u2013 Süd"_s, u"Service the pump every 90 days"_s,
                u"PumP station \u2013 Süd"_s } },
    };
    // The cases run in order on the same drawing, each on what the one before left. Case 2 finds
    // the "blower" written by case 1, and "p-101" matches "P-101" to give "X-7". Case 4 matches
    // "fan unit" and "FAN unit" ignoring case, giving "pump" and "PumP".
    for (const auto &c : cases) {
        const CliRun run = runCli(c.options + QStringList { plan });
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(IndependentReader::textLines(plan), c.lines)
            << c.options.join(u' ').toStdString();
    }
}
