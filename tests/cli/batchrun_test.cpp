#include "cli/batchrun.h"
#include "cli/drawingsource.h"

#include "capturedstream.h"
#include "drawingfixture.h"
#include "independentreader.h"
#include "testdrawings.h"

#include "engine/direct/directapplicationfactory.h"
#include "engine/model/automation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A run in process: the exit status and what it wrote to each stream.
struct InProcessRun
{
    int status = -1;
    QString out;
    QString err;
};

InProcessRun runWith(const QStringList &arguments, std::FILE *out = nullptr,
    DrawingJob::FactoryMaker makeFactory = {})
{
    const ParsedOptions parsed = parseOptions(arguments);
    EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    CapturedStream capturedOut;
    CapturedStream capturedErr;
    InProcessRun run;
    run.status = BatchRun(parsed.options, out ? out : capturedOut.file(), capturedErr.file(), false,
        std::move(makeFactory))
                     .exec();
    run.out = capturedOut.text();
    run.err = capturedErr.text();
    return run;
}

QStringList drawingsIn(const QTemporaryDir &dir, int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths << TestDrawings::copy(TestDrawings::fixture(QStringLiteral("background-page.vsdx")),
            dir.filePath(QStringLiteral("%1.vsdx").arg(i)));
    return paths;
}

const QStringList pumpToFan
    = { QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("--find"),
          QStringLiteral("pump"), QStringLiteral("--replace"), QStringLiteral("fan") };

} // namespace

TEST(BatchRun, PathsThatNamedNothingAreCountedInTheClosingLine)
{
    QTemporaryDir dir;
    const QStringList drawings = drawingsIn(dir, 2);
    const QString missing = dir.filePath(QStringLiteral("gone.vsdx"));
    for (const bool json : { false, true }) {
        const InProcessRun run
            = runWith(pumpToFan + (json ? QStringList { QStringLiteral("--json") } : QStringList())
                + QStringList {
                    drawings[0], missing, drawings[1], dir.filePath(QStringLiteral("gone")) });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
            QStringLiteral("brimwell-cli: ") + missing
                + QStringLiteral(": no such file or folder\nbrimwell-cli: ")
                + dir.filePath(QStringLiteral("gone"))
                + QStringLiteral(": no such file or folder\n"));
        if (json) {
            EXPECT_TRUE(run.out.endsWith(QStringLiteral(
                "{\"binary_matches\":0,\"changed_drawings\":0,\"drawings\":2,\"dry_run\":false,"
                "\"failed_drawings\":0,\"missing_paths\":2,"
                "\"replacements\":0,\"schema_version\":1,\"type\":\"summary\","
                "\"undecided_files\":0,\"unreadable_folders\":0}\n")))
                << run.out.toStdString();
        } else {
            EXPECT_EQ(run.out,
                drawings[0] + QStringLiteral(": 4 replacements\n") + drawings[1]
                    + QStringLiteral(": 4 replacements\n"
                                     "2 drawings, 2 changed, 8 replacements, 0 drawings with "
                                     "failures, 2 paths named nothing\n"));
        }
    }
}

// Whatever escapes a drawing's work (the engine out of memory, a library's own exception) is
// that drawing's failure, told in its line and counted; the run goes on to its summary.
TEST(BatchRun, AnExceptionFromADrawingsWorkIsThatDrawingsFailure)
{
    const struct
    {
        const char *name;
        std::function<void()> raise;
        QString reason;
    } cases[] = {
        { "out of memory", [] { throw std::bad_alloc(); }, QStringLiteral("not enough memory") },
        { "a library's exception", [] { throw std::runtime_error("zip: bad central directory"); },
            QStringLiteral("zip: bad central directory") },
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QStringList drawings = drawingsIn(dir, 3);
        const QByteArray second = bytesOf(drawings[1]);
        // The second drawing's engine cannot be made; one job, so the second call is for it.
        int made = 0;
        const InProcessRun run = runWith(pumpToFan + drawings, nullptr,
            [&](const DrawingFileSettings &settings)
                -> std::unique_ptr<Automation::ApplicationFactory> {
                if (++made == 2)
                    c.raise();
                return std::make_unique<DirectApplicationFactory>(settings);
            });
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out,
            drawings[0] + QStringLiteral(": 4 replacements\n") + drawings[1]
                + QStringLiteral(": 0 replacements, 1 failure\n") + drawings[2]
                + QStringLiteral(": 4 replacements\n"
                                 "3 drawings, 2 changed, 8 replacements, 1 drawing with "
                                 "failures\n"))
            << c.name;
        EXPECT_EQ(run.err,
            QStringLiteral("brimwell-cli: ") + drawings[1]
                + QStringLiteral(": could not be processed: ") + c.reason + QLatin1Char('\n'))
            << c.name;
        EXPECT_EQ(bytesOf(drawings[1]), second) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << c.name;
    }
}

// A run whose results are lost is no success: it stops, says why, and exits 1. Standard output
// on a full disk loses every line; a report on one loses the record of what changed.
TEST(BatchRun, ResultsThatCannotBeWrittenStopTheRun)
{
    QTemporaryDir dir;
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    const QString fullReport = dir.filePath(QStringLiteral("report.jsonl"));
    // The device that is always full, under a report's name (a report is never written through a
    // link).
    if (::mknod(QFile::encodeName(fullReport).constData(), S_IFCHR | 0666, ::makedev(1, 7)) != 0)
        GTEST_SKIP() << "a device file cannot be made here (it takes the superuser)";

    QStringList drawings = drawingsIn(dir, 5);
    std::FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    const InProcessRun lost = runWith(pumpToFan + drawings, full);
    std::fclose(full);
    EXPECT_EQ(lost.status, 1);
    EXPECT_EQ(lost.err,
        QStringLiteral("brimwell-cli: cannot write the results to standard output: No space "
                       "left on device\n"));
    // The first drawing was told (and lost), one job may have begun the second; no more.
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(IndependentReader::text(drawings[i]).contains(QStringLiteral("fan")))
            << drawings[i].toStdString();

    QTemporaryDir again;
    drawings = drawingsIn(again, 5);
    const InProcessRun unrecorded
        = runWith(pumpToFan + QStringList { QStringLiteral("--report"), fullReport } + drawings);
    EXPECT_EQ(unrecorded.status, 1);
    EXPECT_EQ(unrecorded.err,
        QStringLiteral("brimwell-cli: cannot write the report ") + fullReport
            + QStringLiteral(": No space left on device\n"));
    // Each drawing that was processed is still told, and the summary counts them.
    const QStringList lines = unrecorded.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << unrecorded.out.toStdString();
    ASSERT_LE(lines.size(), 3) << unrecorded.out.toStdString();
    EXPECT_EQ(lines.first(), drawings[0] + QStringLiteral(": 4 replacements"));
    EXPECT_EQ(lines.last(),
        QStringLiteral("%1 drawings, %1 changed, %2 replacements, 0 drawings with failures")
            .arg(lines.size() - 1)
            .arg(4 * (lines.size() - 1)));
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(IndependentReader::text(drawings[i]).contains(QStringLiteral("fan")))
            << drawings[i].toStdString();
}

// A list that cannot be read on ends the run with status 2, after what was given before it is
// done and told.
TEST(BatchRun, AListThatFailsPartWayGivesStatusTwoAfterTheSummary)
{
    QTemporaryDir dir;
    const QStringList drawings = drawingsIn(dir, 1);
    // A folder opens as a file, and fails at the first read.
    const InProcessRun run = runWith(
        pumpToFan + QStringList { drawings[0], QStringLiteral("--files-from"), dir.path() });
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
        drawings[0]
            + QStringLiteral(": 4 replacements\n1 drawing, 1 changed, 4 replacements, 0 drawings "
                             "with failures\n"));
    EXPECT_TRUE(run.err.startsWith(
        QStringLiteral("brimwell-cli: cannot read the list of files ") + dir.path()))
        << run.err.toStdString();
}

// What can be checked before a drawing is touched is a usage error, status 2, with the
// drawings as they were.
TEST(BatchRun, WhatCannotBeUsedStopsTheRunBeforeAnyDrawingIsTouched)
{
    QTemporaryDir dir;
    const QStringList drawings = drawingsIn(dir, 1);
    const QByteArray before = bytesOf(drawings[0]);
    const QString sets = dir.filePath(QStringLiteral("sets.txt"));
    QFile file(sets);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("pump::fan\n(::x\n");
    file.close();
    const struct
    {
        QStringList arguments;
        QString error;
    } cases[] = {
        { { QStringLiteral("--sets"), dir.filePath(QStringLiteral("none.txt")) },
            QStringLiteral("brimwell-cli: cannot read the sets file: ")
                + dir.filePath(QStringLiteral("none.txt")) + QStringLiteral(" not found.\n") },
        { { QStringLiteral("--regex"), QStringLiteral("--sets"), sets },
            QStringLiteral("brimwell-cli: the find text of set 2 is no valid regular expression") },
        { pumpToFan + QStringList { QStringLiteral("--include"), QStringLiteral("[ab") },
            QStringLiteral("brimwell-cli: ") },
        { pumpToFan
                + QStringList { QStringLiteral("--output"), dir.filePath(QStringLiteral("out")),
                    dir.path() },
            QStringLiteral("brimwell-cli: the output folder ") + dir.filePath(QStringLiteral("out"))
                + QStringLiteral(" lies inside ") + dir.path() },
        { pumpToFan
                + QStringList { QStringLiteral("--files-from"),
                    dir.filePath(QStringLiteral("none.txt")) },
            QStringLiteral("brimwell-cli: cannot read the list of files ") },
    };
    for (const auto &c : cases) {
        const InProcessRun run = runWith(c.arguments + drawings);
        EXPECT_EQ(run.status, 2) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.startsWith(c.error)) << run.err.toStdString();
        EXPECT_EQ(run.out, QString());
    }
    EXPECT_EQ(bytesOf(drawings[0]), before);
}

// The output folder may not lie in a searched folder however deep, nor in the root folder, and a
// folder whose name only starts like the searched one's is beside it.
TEST(BatchRun, AnOutputFolderInsideASearchedFolderIsToldByWholeNames)
{
    const struct
    {
        const char *path;
        const char *folder;
        bool inside;
    } cases[] = {
        { "/plans", "/plans", true },
        { "/plans/out", "/plans", true },
        { "/plans/2024/out", "/plans", true },
        { "/plans/out", "/", true },
        { "/", "/", true },
        { "/plans2/out", "/plans", false },
        { "/plans", "/plans/out", false },
        { "/plan", "/plans", false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            DrawingSource::liesWithin(QLatin1String(c.path), QLatin1String(c.folder)), c.inside)
            << c.path << " in " << c.folder;
    }
}

// With the root folder searched, any output folder lies inside it. The output folder is checked
// before the report can be opened, so the run stops there without walking the machine either
// way.
TEST(BatchRun, AnOutputFolderIsRefusedWhenTheRootFolderIsSearched)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out"));
    const InProcessRun run = runWith(pumpToFan
        + QStringList { QStringLiteral("--output"), output, QStringLiteral("--report"),
            dir.filePath(QStringLiteral("no folder/report.jsonl")), QStringLiteral("/") });
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.toStdString(),
        (QStringLiteral("brimwell-cli: the output folder ") + output
            + QStringLiteral(" lies inside /, which is searched for drawings\n"))
            .toStdString());
    EXPECT_EQ(run.out.toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(output));
}

// A drawing whose save time cannot be stamped says so on its line; one that holds a damaged
// entry is not written, so that no run leaves a file other readers refuse.
TEST(BatchRun, WhatASaveLeftUndoneOrRefusedIsToldOnTheDrawingsLine)
{
    QTemporaryDir dir;
    const QStringList drawings = drawingsIn(dir, 2);
    DrawingFixture::Entries entries = DrawingFixture::unzip(bytesOf(drawings[0]));
    for (auto &[name, content] : entries) {
        if (name == QLatin1String("docProps/core.xml"))
            content = "<cp:coreProperties <<<";
    }
    DrawingFixture::writeFile(drawings[0], DrawingFixture::zip(entries));
    QByteArray damaged = bytesOf(drawings[1]);
    DrawingFixture::breakChecksum(damaged, "docProps/core.xml");
    DrawingFixture::writeFile(drawings[1], damaged);

    const InProcessRun run = runWith(pumpToFan + drawings);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
        drawings[0]
            + QStringLiteral(": 4 replacements (the save time was not stamped: docProps/core.xml "
                             "cannot be read)\n")
            + drawings[1]
            + QStringLiteral(": 0 replacements, 1 failure\n2 drawings, 1 changed, 4 replacements, "
                             "1 drawing with failures\n"));
    EXPECT_TRUE(run.err.contains(QStringLiteral("\"2.vsdx\" could not be saved: its part "
                                                "docProps/core.xml is damaged (checksum); the file "
                                                "has not been changed.")))
        << run.err.toStdString();
    EXPECT_EQ(bytesOf(drawings[1]), damaged);
    EXPECT_TRUE(IndependentReader::text(drawings[0]).contains(QStringLiteral("fan")));
}

// A sets file's line that is not one pair, or a file without any, is a usage error that names
// the line; the window's Load Sets passes over such lines, but a run must not drop a pair in
// silence.
TEST(BatchRun, ASetsFileLineThatIsNoPairStopsTheRunBeforeAnyDrawingIsTouched)
{
    QTemporaryDir dir;
    const QStringList drawings = drawingsIn(dir, 1);
    const QByteArray before = bytesOf(drawings[0]);
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *separator;
        QString error; // after "brimwell-cli: the sets file PATH"
    } cases[] = {
        { "one colon where the separator is two", "pump::fan\nContoso:Northwind\n",
            "::", QStringLiteral(", line 2, holds no separator \"::\": \"Contoso:Northwind\"") },
        { "the separator twice", "Pharmaceuticals::Pharma::Group\r\n", "::",
            QStringLiteral(", line 1, holds the separator \"::\" more than once: "
                           "\"Pharmaceuticals::Pharma::Group\"") },
        { "an empty find text", "pump::fan\n::nothing\n",
            "::", QStringLiteral(", line 2, has an empty find text: \"::nothing\"") },
        { "an empty file", "",
            "::", QStringLiteral(" holds no find/replace pair (one a line: find::replace)") },
        { "garbage", "\x89PNG\r\n", ",",
            QStringLiteral(", line 1, holds no separator \",\": \"\u2030PNG\"") },
        { "UTF-16 without its mark", QByteArray("p\0u\0m\0p\0:\0:\0f\0a\0n\0", 18), "::",
            QStringLiteral(" holds NUL characters (UTF-16 text without its byte-order mark?); "
                           "save it as UTF-8") },
    };
    const QString sets = dir.filePath(QStringLiteral("sets.txt"));
    for (const auto &c : cases) {
        QFile file(sets);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const InProcessRun run
            = runWith(QStringList { QStringLiteral("--sets"), sets, QStringLiteral("--separator"),
                          QLatin1String(c.separator) }
                + drawings);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_EQ(run.err,
            QStringLiteral("brimwell-cli: the sets file ") + sets + c.error + QLatin1Char('\n'))
            << c.name;
        EXPECT_EQ(run.out, QString()) << c.name;
    }
    EXPECT_EQ(bytesOf(drawings[0]), before);
}

// A drawing another run holds locked is waited for as --lock-wait says, and the wait is told as
// it begins, so that a run that stands still says why; 0 fails the drawing at once.
TEST(BatchRun, ADrawingAnotherRunHoldsIsWaitedForAsToldAndTheWaitIsSaid)
{
    const struct
    {
        const char *name;
        const char *seconds;
        const char *notice; // before the drawing's own report
        const char *locked; // how long the report says it stayed locked
    } cases[] = {
        { "a second's wait", "1", ": waiting up to 1 second for another program to let go of it",
            "1 second" },
        { "no wait", "0", "", "0 seconds" },
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QStringList drawings = drawingsIn(dir, 2);
        const QByteArray held = bytesOf(drawings[0]);
        const int lock = ::open(QFile::encodeName(drawings[0]).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        const InProcessRun run = runWith(pumpToFan
            + QStringList { QStringLiteral("--jobs"), QStringLiteral("1"),
                QStringLiteral("--lock-wait"), QLatin1String(c.seconds) }
            + drawings);
        ::close(lock);
        EXPECT_EQ(run.status, 1) << c.name;
        const QString notice = *c.notice ? QStringLiteral("brimwell-cli: ") + drawings[0]
                + QLatin1String(c.notice) + QLatin1Char('\n')
                                         : QString();
        EXPECT_TRUE(run.err.startsWith(notice)) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("another program is editing it, and it stayed "
                                                   "locked for ")
            + QLatin1String(c.locked)))
            << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(run.err.count(QLatin1String("waiting up to")), *c.notice ? 1 : 0) << c.name;
        EXPECT_TRUE(run.err.contains(QStringLiteral("brimwell-cli: ") + drawings[0]
            + QStringLiteral(": \"1.vsdx\" cannot be opened: another program is editing it")))
            << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(bytesOf(drawings[0]), held) << c.name;
        EXPECT_TRUE(IndependentReader::text(drawings[1]).contains(QStringLiteral("fan"))) << c.name;
    }
}

// By default a run tells what it changed and what failed; --verbose adds the drawings it left
// alone and the files it skipped as no drawings, --quiet keeps only the failures and the closing
// line. Every message about a file names it whole, after the program's name.
TEST(BatchRun, WhatIsToldByDefaultQuietAndVerbose)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("plans"));
    const QString changed
        = TestDrawings::copy(TestDrawings::fixture(QStringLiteral("background-page.vsdx")),
            folder + QStringLiteral("/a.vsdx"));
    const QString unchanged
        = TestDrawings::copy(TestDrawings::fixture(QStringLiteral("nested-groups.vsdx")),
            folder + QStringLiteral("/b.vsdx"));
    const QString damaged = folder + QStringLiteral("/c.vsdx");
    DrawingFixture::writeFile(damaged, "PK\x03\x04 not a package");
    const QString notes = folder + QStringLiteral("/notes.txt");
    DrawingFixture::writeFile(notes, "no drawing");
    const QString failure = QStringLiteral("brimwell-cli: ") + damaged
        + QStringLiteral(": \"c.vsdx\" cannot be opened: ");
    const QString skipped = QStringLiteral("brimwell-cli: ") + notes
        + QStringLiteral(": skipped, not a drawing by its extension\n");
    const QString closing
        = QStringLiteral("3 drawings, 1 to change, 1 replacement (dry run: nothing saved), 1 "
                         "drawing with failures\n");
    const struct
    {
        const char *name;
        QStringList options;
        QString out;
        bool skipTold;
    } cases[] = {
        { "default", {},
            changed + QStringLiteral(": 1 replacement\n") + damaged
                + QStringLiteral(": 0 replacements, 1 failure\n") + closing,
            false },
        { "quiet", { QStringLiteral("-q") },
            damaged + QStringLiteral(": 0 replacements, 1 failure\n") + closing, false },
        { "verbose", { QStringLiteral("--verbose") },
            changed + QStringLiteral(": 1 replacement\n") + unchanged
                + QStringLiteral(": 0 replacements\n") + damaged
                + QStringLiteral(": 0 replacements, 1 failure\n") + closing,
            true },
    };
    for (const auto &c : cases) {
        const InProcessRun run
            = runWith(QStringList { QStringLiteral("-e"), QStringLiteral("Tank"),
                          QStringLiteral("-r"), QStringLiteral("Silo"), QStringLiteral("-n") }
                + c.options + QStringList { folder });
        EXPECT_EQ(run.status, 1) << c.name;
        QStringList out = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The walk's order is the file system's; the lines keep it, the closing line stays last.
        const QString last = out.takeLast();
        out.sort();
        QStringList expected = c.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString expectedLast = expected.takeLast();
        expected.sort();
        EXPECT_EQ(out, expected) << c.name << "\n" << run.out.toStdString();
        EXPECT_EQ(last, expectedLast) << c.name;
        EXPECT_EQ(run.err.count(failure), 1) << c.name << "\n" << run.err.toStdString();
        EXPECT_EQ(run.err.contains(skipped), c.skipTold) << c.name << "\n" << run.err.toStdString();
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), c.skipTold ? 2 : 1) << c.name;
    }
}

// A run that finds nothing to do says where it looked and for what, instead of a bare count.
TEST(BatchRun, ARunThatFoundNoDrawingSaysWhereItLookedAndWhatFor)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString plans = dir.filePath(QStringLiteral("plans"));
    TestDrawings::copy(TestDrawings::fixture(QStringLiteral("background-page.vsdx")),
        plans + QStringLiteral("/a.vsdx"));
    const struct
    {
        const char *name;
        QStringList arguments;
        QString told;
    } cases[] = {
        { "an empty folder", { empty },
            QStringLiteral("brimwell-cli: no drawing found in ") + empty
                + QStringLiteral(" (a drawing is a file ending in .vsd, .vss, ") },
        { "a pattern of the wrong case",
            { QStringLiteral("--include"), QStringLiteral("*.VSDX"), plans },
            QStringLiteral("brimwell-cli: no drawing found in ") + plans
                + QStringLiteral(" (a drawing is a file ending in .vsd, .vss, ") },
    };
    for (const auto &c : cases) {
        const InProcessRun run = runWith(pumpToFan + c.arguments);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_TRUE(run.err.startsWith(c.told)) << c.name << "\n" << run.err.toStdString();
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << c.name;
        EXPECT_EQ(
            run.err.contains(QStringLiteral("taken only where it matches *.VSDX (--include)")),
            c.arguments.contains(QStringLiteral("--include")))
            << c.name << "\n"
            << run.err.toStdString();
        EXPECT_EQ(run.out,
            QStringLiteral("0 drawings, 0 changed, 0 replacements, 0 drawings with failures\n"))
            << c.name;
    }
    // A run that found drawings says nothing of the kind.
    EXPECT_EQ(runWith(pumpToFan + QStringList { plans }).err, QString());
}

// --json gives each failure a kind a script can branch on, set where the failure is raised.
TEST(BatchRun, JsonGivesEachFailureAStableKind)
{
    QTemporaryDir dir;
    const QStringList drawings = drawingsIn(dir, 4);
    // A file nobody may write is read-only for the superuser too.
    ASSERT_TRUE(QFile::setPermissions(drawings[0], QFileDevice::ReadOwner));
    DrawingFixture::writeFile(drawings[1], "PK\x03\x04 not a package");
    const int lock = ::open(QFile::encodeName(drawings[2]).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const InProcessRun run = runWith(pumpToFan
        + QStringList { QStringLiteral("--json"), QStringLiteral("--lock-wait"),
            QStringLiteral("0") }
        + drawings);
    ::close(lock);
    EXPECT_EQ(run.status, 1);
    QStringList kinds;
    for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_EQ(object.value(QStringLiteral("schema_version")).toInt(), 1) << line.toStdString();
        if (object.value(QStringLiteral("type")) == QStringLiteral("drawing"))
            kinds << (object.value(QStringLiteral("kind")).isNull()
                    ? QStringLiteral("null")
                    : object.value(QStringLiteral("kind")).toString());
    }
    EXPECT_EQ(kinds,
        (QStringList { QStringLiteral("read-only"), QStringLiteral("damaged"),
            QStringLiteral("locked"), QStringLiteral("null") }));
}
