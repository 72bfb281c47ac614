/*
 * Tests the job that handles one drawing for the command-line program. A job is built from parsed
 * options, a source of find-and-replace sets, a flag for keeping change rows and, for binary
 * drawings, a factory of fake automation. It is then called with a path and a name and returns a
 * FileOutcome. Each test copies a fixture drawing into a temporary folder, runs the job over it,
 * and checks the outcome's counts, messages and kind against what the file on disk holds
 * afterwards.
 */
#include "cli/drawingjob.h"

#include "fakeautomation.h"
#include "independentreader.h"
#include "testdrawings.h"

#include "engine/model/automation.h"
#include "sets/stringlistsetssource.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives an empty array when the file cannot be opened, so comparing bytes before and after never
// fails for lack of a file.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The list is taken by value, so appending the path leaves the caller's list alone. A parse error
// fails the current test, but the options are still returned and the case goes on.
CliOptions optionsOf(QStringList arguments)
{
    // A path is needed for the options to parse; the job is given its drawing itself.
    const ParsedOptions parsed = parseOptions(arguments << QStringLiteral("unused.vsdx"));
    EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    return parsed.options;
}

// One row of the table below: the fixture to copy, the arguments to parse, the flag given to the
// job, and every outcome field the row expects.
struct JobCase
{
    const char *name;
    const char *fixture;
    QStringList arguments;
    // Passed as the job's third argument. In the first row it is false, so 4 replacements still
    // leave 0 change rows. In the second row it is true, and the same 4 replacements keep 4 rows.
    bool keepChanges;
    int replacements;
    int failures;
    // Empty unless the job splits its count by place, as in the last row's text and data counts.
    QString detail;
    bool written;
    int changes; // rows kept for the report
};

} // namespace

// What the job tells is what the drawing holds afterwards: the count of replacements, whether
// it was written, the changes a report lists.
TEST(DrawingJob, TellsWhatItDidToTheDrawing)
{
    const QStringList pumpToFan = { QStringLiteral("--find"), QStringLiteral("pump"),
        QStringLiteral("--replace"), QStringLiteral("fan") };
    // The first two rows run the same find and replace over the binary-zipped and XML forms of one
    // drawing. Both count 4 replacements; only the saving run writes.
    const JobCase cases[] = {
        { "replaced and saved", "background-page.vsdx", pumpToFan, false, 4, 0, QString(), true,
            0 },
        { "a dry run counts and keeps the changes, saves nothing", "background-page.vdx",
            pumpToFan + QStringList { QStringLiteral("--dry-run") }, true, 4, 0, QString(), false,
            4 },
        { "nothing found", "nested-groups.vsdx",
            { QStringLiteral("--find"), QStringLiteral("zzz"), QStringLiteral("--replace"),
                QStringLiteral("y") },
            true, 0, 0, QString(), false, 0 },
        { "places counted apart, inherited values left alone", "text-beyond-shapes.vsdx",
            { QStringLiteral("--in"), QStringLiteral("text,data"), QStringLiteral("--find"),
                QStringLiteral("pump"), QStringLiteral("--replace"), QStringLiteral("Fan") },
            true, 4, 0,
            QStringLiteral(": 1 text, 3 data (1 in values inherited from masters, left alone)"),
            true, 4 },
    };
    for (const JobCase &c : cases) {
        // A fresh folder per row, so each row works on its own copy and no write carries over.
        QTemporaryDir dir;
        const QString path = TestDrawings::copy(TestDrawings::fixture(QLatin1String(c.fixture)),
            dir.filePath(QLatin1String(c.fixture)));
        const QByteArray before = bytesOf(path);
        const CliOptions options = optionsOf(c.arguments);
        const StringListSetsSource sets;
        const FileOutcome outcome
            = DrawingJob(options, sets, c.keepChanges)({ path, QLatin1String(c.fixture) });
        EXPECT_EQ(outcome.replacements, c.replacements) << c.name;
        EXPECT_EQ(outcome.failures, c.failures) << c.name;
        EXPECT_EQ(outcome.detail, c.detail) << c.name;
        EXPECT_EQ(outcome.written, c.written) << c.name;
        EXPECT_EQ(int(outcome.changes.size()), c.changes) << c.name;
        EXPECT_EQ(outcome.messages, QString()) << c.name;
        // Ties the reported written flag to the file's actual bytes: a job that says it wrote must
        // have changed them, and one that says it did not must have left them.
        EXPECT_EQ(bytesOf(path) != before, c.written) << c.name;
    }
}

TEST(DrawingJob, ADrawingThatCannotBeOpenedIsOneFailureWithItsFirstReport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.vdx"));
    const QByteArray whole = bytesOf(TestDrawings::fixture(QStringLiteral("locked-text-cell.vdx")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the first half of the fixture is written, so the drawing cannot be read as a whole.
    file.write(whole.left(whole.size() / 2));
    file.close();
    const CliOptions options = optionsOf({ QStringLiteral("--find"), QStringLiteral("pump"),
        QStringLiteral("--replace"), QStringLiteral("fan") });
    const StringListSetsSource sets;
    // The name "x" differs from the file's, yet the expected message quotes "damaged.vdx", so the
    // quoted name comes from the path.
    const FileOutcome outcome = DrawingJob(options, sets, true)({ path, QStringLiteral("x") });
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.replacements, 0);
    EXPECT_FALSE(outcome.written);
    EXPECT_TRUE(outcome.messages.startsWith(QStringLiteral("brimwell-cli: ") + path
        + QStringLiteral(": \"damaged.vdx\" cannot be opened: ")))
        << outcome.messages.toStdString();
    // The steps that found no document after it are no failures of their own.
    EXPECT_EQ(outcome.messages.count(QLatin1Char('\n')), 1) << outcome.messages.toStdString();
    EXPECT_EQ(outcome.kind, QStringLiteral("damaged"));
    // A failed open must leave the half-written file byte for byte as it was.
    EXPECT_EQ(bytesOf(path), whole.left(whole.size() / 2));
}

TEST(DrawingJob, SetsAreAppliedInOrderAndOutputWritesBelowTheFolder)
{
    QTemporaryDir dir;
    const QString path
        = TestDrawings::copy(TestDrawings::fixture(QStringLiteral("background-page.vsdx")),
            dir.filePath(QStringLiteral("in/a.vsdx")));
    const QByteArray before = bytesOf(path);
    // The sets the job applies come from the source object passed below; the file named after
    // --sets is not what supplies them here.
    const CliOptions options = optionsOf({ QStringLiteral("--sets"), QStringLiteral("unused.txt"),
        QStringLiteral("--output"), dir.filePath(QStringLiteral("out")) });
    // Two pairs, applied in order: "pump" becomes "fan" and then "blower". That is why the saved
    // text reads "blower" where the drawing said "pump".
    const StringListSetsSource sets({ QStringLiteral("pump"), QStringLiteral("fan") },
        { QStringLiteral("fan"), QStringLiteral("blower") });
    const FileOutcome outcome
        = DrawingJob(options, sets, false)({ path, QStringLiteral("north/a.vsdx") });
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_TRUE(IndependentReader::text(dir.filePath(QStringLiteral("out/north/a.vsdx")))
                    .contains(QStringLiteral("Service the blower every 90 days")));
}

// A binary drawing that holds matches is one failure of its own: its line counts the matches,
// its message says what to do, and its report records are kept whether the run saves or not.
// One without a match is simply unchanged.
TEST(DrawingJob, ABinaryDrawingIsSearchedAndCountedNeverChanged)
{
    FakeBinarySearch binary;
    TextChange match;
    match.page = QStringLiteral("Plan");
    match.before = QStringLiteral("pump pump");
    match.after = QStringLiteral("fan fan");
    // Becomes the outcome's binaryMatches of 2, while its replacements stay 0.
    match.replacements = 2;
    binary.addDrawing(QStringLiteral("/d/old.vsd"), { match });
    binary.addDrawing(QStringLiteral("/d/other.vsd"), {});
    // The lambda holds binary by reference, so every factory it makes reads the same fake
    // drawings; binary must outlive the job.
    const auto makeFactory = [&binary](const DrawingFileSettings &) {
        auto fake = std::make_unique<FakeAutomation>();
        fake->setBinaryDrawings(&binary);
        return std::unique_ptr<Automation::ApplicationFactory>(std::move(fake));
    };
    const StringListSetsSource sets;
    // Saving and dry run must give the same outcome, because a binary drawing is never written in
    // either.
    for (const bool dryRun : { false, true }) {
        SCOPED_TRACE(dryRun ? "dry run" : "saving");
        QStringList arguments = { QStringLiteral("--find"), QStringLiteral("pump"),
            QStringLiteral("--replace"), QStringLiteral("fan") };
        if (dryRun)
            arguments << QStringLiteral("--dry-run");
        const CliOptions options = optionsOf(arguments);
        const DrawingJob job(options, sets, true, makeFactory);
        const FileOutcome matched
            = job({ QStringLiteral("/d/old.vsd"), QStringLiteral("old.vsd") });
        EXPECT_EQ(matched.binaryMatches, 2);
        EXPECT_EQ(matched.replacements, 0);
        EXPECT_EQ(matched.failures, 1);
        EXPECT_FALSE(matched.written);
        EXPECT_EQ(matched.messages,
            QStringLiteral("brimwell-cli: /d/old.vsd: binary format: not changed; open it in "
                           "Visio and save it as .vsdx to change it with Brimwell\n"));
        EXPECT_EQ(matched.kind, QStringLiteral("binary-format"));
        ASSERT_EQ(matched.changes.size(), 1u);
        EXPECT_EQ(matched.changes[0].kind(), QStringLiteral("binary_match"));
        EXPECT_EQ(matched.changes[0].after, QStringLiteral("fan fan"));

        // A binary drawing with no match counts as neither failure nor change and carries no kind.
        const FileOutcome unmatched
            = job({ QStringLiteral("/d/other.vsd"), QStringLiteral("other.vsd") });
        EXPECT_EQ(unmatched.binaryMatches, 0);
        EXPECT_EQ(unmatched.failures, 0);
        EXPECT_EQ(unmatched.messages, QString());
        EXPECT_EQ(unmatched.kind, QString());
        EXPECT_TRUE(unmatched.changes.empty());
    }
}
