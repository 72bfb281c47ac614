/*
 * Runs single drawings through processDrawing with the built-in engine and a scripted prompter,
 * then checks the returned DrawingOutcome against the file itself. The cases cover a saved
 * replacement, replacement by sets, a dry run, and a search that finds nothing. Other tests cover
 * a file that is not a drawing: one shown report, and later reports counted. The last test covers
 * the keepOriginal callback: the original is stored where the callback says before the save. A dry
 * run whose backup name already exists is refused.
 */
#include "run/drawingjob.h"

#include "independentreader.h"
#include "scriptedprompter.h"
#include "testdrawings.h"

#include "engine/direct/directapplicationfactory.h"
#include "engine/procedures/systemwaiter.h"
#include "sets/stringlistsetssource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file reads as empty, so comparisons with it still run.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One drawing through the job with the built-in engine, its reports answered as the window
// answers them.
DrawingOutcome process(const QString &path, const Replacement &replacement,
    ScriptedPrompter &prompter,
    DrawingReports::Naming naming = DrawingReports::Naming::NameTheDrawing)
{
    // A fresh factory and waiter for every drawing, so no engine state carries over between calls.
    DirectApplicationFactory factory;
    SystemWaiter waiter;
    prompter.acknowledgeNotices();
    return processDrawing(path, replacement, factory, prompter, waiter, naming);
}

Replacement pair(const QString &find, const QString &replace)
{
    Replacement replacement;
    replacement.findText = find;
    replacement.replaceText = replace;
    // Case-insensitive matching, so "pump" finds the fixture's "Pump": "Pump station" becomes "fan
    // station".
    replacement.matchCase = [] {
        return false;
    };
    return replacement;
}

} // namespace

// What the job tells is what the file holds afterwards.
TEST(DrawingJob, TellsWhatItDidToTheDrawing)
{
    StringListSetsSource sets;
    // Applied in order: "Pump" becomes "fan" by the first pair, then that "fan" becomes "blower"
    // by the second. So each of the 4 hits is replaced twice, 8 in all.
    sets.findTexts() << u"pump"_s << u"fan"_s;
    sets.replaceTexts() << u"fan"_s << u"blower"_s;
    // Empty pair texts; the sets supply every find and replace text.
    Replacement bySets = pair({}, {});
    bySets.sets = &sets;
    Replacement dryRun = pair(u"pump"_s, u"fan"_s);
    // With save off and keepChanges on, the 4 changes are handed back in outcome.changes while the
    // file stays as it was.
    dryRun.options.save = false;
    dryRun.keepChanges = true;
    const struct
    {
        const char *name;
        const char *fixture;
        Replacement replacement;
        int replacements;
        bool written;
        // Number of entries expected in outcome.changes; non-zero only where keepChanges is set.
        size_t changes;
        QString firstLine; // what vsd2text shows first afterwards
    } cases[] = {
        { "the pair, saved", "background-page.vsdx", pair(u"pump"_s, u"fan"_s), 4, true, 0,
            u"fan station \u2013 Süd"_s },
        { "the sets in order, each on the result of the ones before", "background-page.vdx", bySets,
            8, true, 0, u"blower station \u2013 Süd"_s },
        { "a dry run keeps the changes and saves nothing", "background-page.vsdx", dryRun, 4, false,
            4, u"Pump station \u2013 Süd"_s },
        { "nothing found", "nested-groups.vsdx", pair(u"zzz"_s, u"y"_s), 0, false, 0, {} },
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        // Works on a copy in a temporary folder, so the shared fixture is never changed.
        const QString path = TestDrawings::copy(TestDrawings::fixture(QLatin1String(c.fixture)),
            dir.filePath(QLatin1String(c.fixture)));
        const QByteArray before = bytesOf(path);
        ScriptedPrompter prompter;
        const DrawingOutcome outcome = process(path, c.replacement, prompter);

        EXPECT_EQ(outcome.path, path) << c.name;
        EXPECT_EQ(outcome.replacements, c.replacements) << c.name;
        // byPlace is indexed by TextPlace; every hit in these fixtures is in shape text, so it
        // equals the total.
        EXPECT_EQ(outcome.byPlace[size_t(TextPlace::ShapeText)], c.replacements) << c.name;
        EXPECT_EQ(outcome.written, c.written) << c.name;
        EXPECT_EQ(outcome.state(), c.written ? u"changed"_s : u"unchanged"_s) << c.name;
        // An empty report and no prompt records mean the job ran without any error being raised.
        EXPECT_TRUE(outcome.report.isEmpty()) << c.name << outcome.report.toStdString();
        EXPECT_EQ(outcome.changes.size(), c.changes) << c.name;
        EXPECT_TRUE(prompter.records().empty()) << c.name;
        // The file's bytes change exactly when the outcome says it was written.
        EXPECT_EQ(bytesOf(path) != before, c.written) << c.name;
        // The nothing-found case has no expected line, so its text is not read.
        if (!c.firstLine.isEmpty()) {
            EXPECT_EQ(IndependentReader::textLines(path).value(0), c.firstLine) << c.name;
        }
    }
}

// The window names the drawing in its one box; the batch program prints the report as given.
// Both count the reports that follow from the first alike.
TEST(DrawingJob, ADrawingThatFailsGivesOneReportAndCountsTheRest)
{
    // Both namings are run on the same bad file; the expected results do not differ between them.
    for (const auto naming :
        { DrawingReports::Naming::NameTheDrawing, DrawingReports::Naming::AsGiven }) {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bad.vsdx"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Bytes the engine cannot open as a drawing, which make its first step fail.
        file.write("not a drawing at all");
        file.close();
        ScriptedPrompter prompter;
        const DrawingOutcome outcome = process(path, pair(u"a"_s, u"b"_s), prompter, naming);

        // Later failures after the first must raise no further prompts.
        ASSERT_EQ(prompter.records().size(), 1u);
        EXPECT_EQ(prompter.records().front().title, u"Application Error"_s);
        // The engine's own description names the drawing already, so both show it as given.
        EXPECT_TRUE(prompter.records().front().text.startsWith(u"\"bad.vsdx\""_s))
            << prompter.records().front().text.toStdString();
        EXPECT_TRUE(outcome.report.startsWith(u"\"bad.vsdx\""_s)) << outcome.report.toStdString();
        EXPECT_FALSE(outcome.report.contains(u"\r\nin "_s)) << outcome.report.toStdString();
        // The failures after the first are counted instead of shown.
        EXPECT_GT(outcome.followOnReports, 0);
        EXPECT_EQ(outcome.state(), u"failed"_s);
        // A failed drawing is left byte for byte as it was.
        EXPECT_EQ(bytesOf(path), QByteArray("not a drawing at all"));
    }
}

// Where --backup and a run's journal keep a drawing's original before the save replaces it.
TEST(DrawingJob, KeepsTheOriginalWhereItIsAskedBeforeSaving)
{
    QTemporaryDir dir;
    const QString path = TestDrawings::copy(
        TestDrawings::fixture(u"background-page.vsdx"_s), dir.filePath(u"a.vsdx"_s));
    const QByteArray original = bytesOf(path);
    Replacement replacement = pair(u"pump"_s, u"fan"_s);
    QStringList asked;
    // Records every drawing it is asked about and names one fixed place for its original.
    replacement.keepOriginal = [&](const QString &drawing) {
        asked << drawing;
        return dir.filePath(u"kept/a.original"_s);
    };
    // The test makes the kept folder itself before the run.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"kept"_s)));
    ScriptedPrompter prompter;
    const DrawingOutcome outcome = process(path, replacement, prompter);

    EXPECT_TRUE(outcome.written) << outcome.report.toStdString();
    // Asked exactly once, with the drawing's own path.
    EXPECT_EQ(asked, QStringList { path });
    EXPECT_EQ(bytesOf(dir.filePath(u"kept/a.original"_s)), original);
    EXPECT_NE(bytesOf(path), original);

    // A dry run keeps nothing, as it replaces nothing, but is refused where the save would be.
    Replacement dry = pair(u"fan"_s, u"pump"_s);
    dry.options.save = false;
    dry.keepOriginal = [&](const QString &) {
        return dir.filePath(u"kept/a.original"_s);
    };
    const QByteArray changed = bytesOf(path);
    ScriptedPrompter refused;
    const DrawingOutcome dryOutcome = process(path, dry, refused);
    EXPECT_FALSE(dryOutcome.written);
    EXPECT_TRUE(dryOutcome.report.contains(u"its backup \"a.original\" already exists"_s))
        << dryOutcome.report.toStdString();
    // The refusal leaves both the drawing and the first run's kept original untouched.
    EXPECT_EQ(bytesOf(path), changed);
    EXPECT_EQ(bytesOf(dir.filePath(u"kept/a.original"_s)), original);
}
