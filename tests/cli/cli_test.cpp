/*
 * Runs the brimwell-cli executable as a child process on copies of drawings placed in temporary
 * folders, then checks its exit code, its standard output and error lines, and the drawings it
 * leaves behind. runCli starts the program with its standard input closed and waits for it to end
 * before reading both streams. The copy helpers put a fixture or corpus drawing at the path a test
 * chooses. IndependentReader reads the resulting text back, so no check depends on the program
 * under test to read its own output. Most CliEndToEnd tests use the corpus and skip through
 * BRIMWELL_SKIP_WITHOUT_CORPUS when it is absent; CliOnFixtureDrawings tests use fixtures only.
 */
#include "independentreader.h"
#include "testdrawings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What one finished run left behind: its exit code and everything it wrote to standard output and
// standard error, decoded as text.
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program with the given arguments. An empty workingDirectory leaves the child in the
// test's own current folder, which is QProcess's default, so only the callers that pass relative
// drawing paths need to set it.
CliRun runCli(const QStringList &arguments, const QString &workingDirectory = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    // BRIMWELL_CLI expands to a string literal naming the executable to start.
    process.start(QStringLiteral(BRIMWELL_CLI), arguments);
    // Closing standard input at once means a program that reads it sees end of input instead of
    // waiting on the test.
    process.closeWriteChannel();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. On a timeout the check fails, but the run still returns whatever the process
    // had written.
    EXPECT_TRUE(process.waitForFinished(120000));
    // Both streams are read only after the process has ended, so each holds the whole of its
    // output. The local 8-bit codec decodes them, which matters for the accented names compared
    // below.
    return { process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
        QString::fromLocal8Bit(process.readAllStandardError()) };
}

// Returns the path that TestDrawings::copy gives back, which the tests then use as the drawing's
// path.
QString copyCorpus(const char *name, const QString &target)
{
    return TestDrawings::copy(TestDrawings::corpusFile(QLatin1String(name)), target);
}

// Same as copyCorpus, but takes its source from the fixtures.
QString copyFixture(const char *name, const QString &target)
{
    return TestDrawings::copy(TestDrawings::fixture(QLatin1String(name)), target);
}

// A missing or unreadable file reads as an empty array. A later comparison with earlier bytes then
// fails instead of crashing.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates an existing file. On failure, ASSERT_TRUE returns only from this helper, and
// the calling test goes on with the file unwritten.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Text in UTF-16, little-endian, after its byte-order mark, as Windows editors save it.
QByteArray utf16WithMark(const QString &text)
{
    // Each UTF-16 code unit is written low byte first after the mark; for example è, which is
    // U+00E8, becomes the two bytes E8 00.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

// A compound file, as a binary drawing is, whose header holds nothing: the reader of binary
// drawings refuses it.
QString writeBinaryDrawing(const QString &path)
{
    // Eight signature bytes and 504 zero bytes make one 512-byte header block, and the zeros are
    // what the reader refuses.
    writeFile(path, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    return path;
}

// Empty pieces are dropped, so the final newline adds no empty entry. A carriage return stays on
// its line, which the CSV checks at the end rely on.
QStringList linesOf(const QString &output)
{
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Each malformed command line must exit 2, write a message with the program's prefix to standard
// error, write nothing to standard output, and leave the drawing's bytes alone. --help, by
// contrast, exits 0 and mentions --dry-run.
TEST(CliEndToEnd, UsageErrorsExitWithTwoAndTouchNothing)
{
    QTemporaryDir dir;
    const QString drawing
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    // Snapshot taken before any run, because several of the cases below name the drawing as a
    // path.
    const QByteArray before = bytesOf(drawing);
    const QStringList findReplace = { QStringLiteral("--find"), QStringLiteral("pump"),
        QStringLiteral("--replace"), QStringLiteral("fan") };
    // Each case pairs its arguments with the start of the expected message. startsWith lets the
    // program append more text after it.
    const struct
    {
        QStringList arguments;
        QString message;
    } cases[] = {
        { { QStringLiteral("--frobnicate"), drawing },
            QStringLiteral("unknown option --frobnicate") },
        { findReplace + QStringList { QStringLiteral("--frobnicate=1"), drawing },
            QStringLiteral("unknown option --frobnicate") },
        // Not a file named "-x": a mistyped option must not slip through as a path.
        { findReplace + QStringList { QStringLiteral("-x"), drawing },
            QStringLiteral("unknown option -x") },
        { { drawing }, QStringLiteral("no find text") },
        { { QStringLiteral("--sets"), dir.filePath(QStringLiteral("missing.txt")), drawing },
            QStringLiteral("cannot read the sets file: ")
                + dir.filePath(QStringLiteral("missing.txt")) + QStringLiteral(" not found.") },
        { { QStringLiteral("--sets"), dir.path(), drawing },
            QStringLiteral("cannot read the sets file: ") + dir.path()
                + QStringLiteral(" is a folder, not a file.") },
    };
    for (const auto &c : cases) {
        const CliRun run = runCli(c.arguments);
        // The joined arguments name the failing case in the test log.
        EXPECT_EQ(run.exitCode, 2) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("brimwell-cli: ") + c.message))
            << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // Checked once after every case has run: no usage error may have saved the drawing.
    EXPECT_EQ(bytesOf(drawing), before);

    // Help is the one case here that exits 0 and writes to standard output.
    const CliRun help = runCli({ QStringLiteral("--help") });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--dry-run")));
}

TEST(CliOnFixtureDrawings, APathThatNamesNothingIsAFailureAndTheOthersAreStillProcessed)
{
    QTemporaryDir dir;
    const QString first
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    // A name that looks like an option is a path after "--"; a lone "-" is a path anywhere.
    const QString odd
        = copyFixture("formatted-runs-and-field.vdx", dir.filePath(QStringLiteral("-x.vdx")));
    // Never created, so this path names nothing.
    const QString missing = dir.filePath(QStringLiteral("missing.vsdx"));

    // Run from dir so that a.vsdx and -x.vdx resolve against it. The absolute missing path is
    // echoed in full, and "-" is echoed as given. Everything after "--" is taken as a path.
    const CliRun run
        = runCli({ QStringLiteral("--find"), QStringLiteral("pump"), QStringLiteral("--replace"),
                     QStringLiteral("fan"), missing, QStringLiteral("a.vsdx"), QStringLiteral("-"),
                     QStringLiteral("--"), QStringLiteral("-x.vdx") },
            dir.path());
    // Paths that name nothing make the status 1, but the two real drawings are still processed.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(linesOf(run.err),
        QStringList({ QStringLiteral("brimwell-cli: ") + missing
                + QStringLiteral(": no such file or folder"),
            QStringLiteral("brimwell-cli: -: no such file or folder") }));
    // 4 + 3 gives the 7 replacements in the summary. The two empty paths appear only in the
    // summary, not as lines of their own.
    EXPECT_EQ(linesOf(run.out),
        QStringList(
            { QStringLiteral("a.vsdx: 4 replacements"), QStringLiteral("-x.vdx: 3 replacements"),
                QStringLiteral("2 drawings, 2 changed, 7 replacements, 0 drawings with failures, "
                               "2 paths named nothing") }));
    // Read back through the absolute paths, since the run used relative ones.
    EXPECT_TRUE(
        IndependentReader::text(first).contains(QStringLiteral("Service the fan every 90 days")));
    EXPECT_TRUE(
        IndependentReader::text(odd).contains(QStringLiteral("Part P-101 of the spare fan")));
}

TEST(CliOnFixtureDrawings, AnUnreadableDrawingIsOneReportAndOneFailure)
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.vdx"));
    const QByteArray whole = bytesOf(TestDrawings::fixture(QStringLiteral("locked-text-cell.vdx")));
    // The first half of an XML drawing ends in the middle of the document, so opening it must
    // fail.
    writeFile(damaged, whole.left(whole.size() / 2));
    const QString good
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("b.vsdx")));
    const QString sets = dir.filePath(QStringLiteral("sets.txt"));
    // With no --separator, the sets file is read with :: between the find text and the
    // replacement, as here.
    writeFile(sets, "pump::fan\r\n");

    // procedure only labels the output of one check below.
    const struct
    {
        const char *name;
        QStringList arguments;
        QString procedure;
    } cases[] = {
        { "one pair",
            { QStringLiteral("--find"), QStringLiteral("pump"), QStringLiteral("--replace"),
                QStringLiteral("fan") },
            QStringLiteral("ReplaceByFileXY") },
        { "sets", { QStringLiteral("--sets"), sets }, QStringLiteral("ReplaceByFileXYCombo") },
    };
    for (const auto &c : cases) {
        // The damaged drawing comes first, so the test shows that its failure does not stop the
        // good one.
        const CliRun run = runCli(c.arguments + QStringList { damaged, good });
        EXPECT_EQ(run.exitCode, 1) << c.name;
        const QStringList err = linesOf(run.err);
        // One line naming the drawing as given: the statements after the failed open fail for
        // want of a document and are no failures of their own, and the window's statement
        // reference and request for a screenshot have no place here.
        ASSERT_EQ(err.size(), 1) << c.name << "\n" << run.err.toStdString();
        EXPECT_TRUE(err[0].startsWith(QStringLiteral("brimwell-cli: ") + damaged
            + QStringLiteral(": \"damaged.vdx\" cannot be opened: ")))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("Skelder"))) << c.procedure.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("screenshot"))) << run.err.toStdString();
        // The failed drawing still gets its own line, with 0 replacements and 1 failure. It counts
        // among the 2 drawings, but not among the changed ones.
        EXPECT_EQ(linesOf(run.out),
            QStringList({ damaged + QStringLiteral(": 0 replacements, 1 failure"),
                good + QStringLiteral(": 4 replacements"),
                QStringLiteral("2 drawings, 1 changed, 4 replacements, 1 drawing with failures") }))
            << c.name;
        // The first case changed good. A fresh copy lets the second case find the same 4 matches.
        QFile::remove(good);
        copyFixture("background-page.vsdx", good);
    }
}

TEST(CliEndToEnd, AFolderStandsForItsTreeAndOtherFilesAreSkippedWithANote)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("drawings"));
    const QString top = copyCorpus("poi-test.vsdx", root + QStringLiteral("/top.vsdx"));
    const QString deep = copyCorpus("pyvsdx-test1.vsdx", root + QStringLiteral("/sub/deep.vsdx"));
    // A file without a drawing's extension, placed inside the tree.
    writeFile(root + QStringLiteral("/sub/notes.txt"), "Nothing to see");

    // The skip note is looked for on standard error with --verbose given; the fixture version
    // below passes the short form -v.
    const CliRun run = runCli({ QStringLiteral("--verbose"), QStringLiteral("--find"),
        QStringLiteral("test"), QStringLiteral("--replace"), QStringLiteral("trial"), root });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("brimwell-cli: ") + root
        + QStringLiteral("/sub/notes.txt: skipped, not a drawing by its extension")))
        << run.err.toStdString();
    // Two drawings and the summary.
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    // top.vsdx, at the root, is listed before the drawing in sub.
    EXPECT_TRUE(lines[0].startsWith(top + QStringLiteral(": "))) << run.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith(deep + QStringLiteral(": "))) << run.out.toStdString();
    // The corpus drawing must have had at least one "test" to change.
    EXPECT_FALSE(lines[0].startsWith(top + QStringLiteral(": 0 "))) << run.out.toStdString();

    const QString shown = IndependentReader::text(top);
    EXPECT_TRUE(shown.contains(QStringLiteral("This is a trial."))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("This is a test."))) << shown.toStdString();
}

TEST(CliEndToEnd, SetsFileInUtf16IsAppliedInOrder)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    QTemporaryDir dir;
    const QString drawing = copyCorpus("poi-test.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    const QString sets = dir.filePath(QStringLiteral("sets.txt"));
    // The two pairs apply in order: fancy becomes plain, then plain becomes très simple. So
    // "Nothing fancy." ends as "Nothing très simple." Applying them in the other order would leave
    // "Nothing plain.".
    writeFile(sets, utf16WithMark(QStringLiteral("fancy;plain\r\nplain;très simple\r\n")));

    const CliRun run = runCli({ QStringLiteral("--sets"), sets, QStringLiteral("--separator"),
        QStringLiteral(";"), drawing });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString shown = IndependentReader::text(drawing);
    // The à-style accent survives only if the UTF-16 file was decoded as UTF-16.
    EXPECT_TRUE(shown.contains(QStringLiteral("Nothing très simple."))) << shown.toStdString();
}

TEST(CliEndToEnd, DryRunReportsButLeavesEveryFileUnchanged)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    QTemporaryDir dir;
    const QString a = copyCorpus("poi-test.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    const QString b = copyCorpus("pyvsdx-test2.vsdx", dir.filePath(QStringLiteral("b.vsdx")));
    const QByteArray beforeA = bytesOf(a);
    const QByteArray beforeB = bytesOf(b);

    const CliRun run = runCli({ QStringLiteral("--dry-run"), QStringLiteral("--find"),
        QStringLiteral("shape"), QStringLiteral("--replace"), QStringLiteral("form"), a, b });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // b must have matches for the dry run to have something to report.
    EXPECT_TRUE(run.out.contains(b + QStringLiteral(": ")));
    EXPECT_FALSE(run.out.contains(b + QStringLiteral(": 0 replacements"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("dry run"))) << run.out.toStdString();
    // Every byte of both files is unchanged, even though matches were counted.
    EXPECT_EQ(bytesOf(a), beforeA);
    EXPECT_EQ(bytesOf(b), beforeB);
}

TEST(CliEndToEnd, AFailingDrawingGivesStatusOneAndTheOthersAreStillProcessed)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    QTemporaryDir dir;
    const QString first = copyCorpus("poi-test.vsdx", dir.filePath(QStringLiteral("1.vsdx")));
    // A binary drawing cut short.
    const QString binary = dir.filePath(QStringLiteral("2.vsd"));
    // Half of a binary corpus drawing, so that its reader fails partway through the file.
    const QByteArray whole = bytesOf(TestDrawings::corpusFile(QStringLiteral("poi-44501.vsd")));
    writeFile(binary, whole.left(whole.size() / 2));
    const QString last = copyCorpus("poi-test.vsdx", dir.filePath(QStringLiteral("3.vsdx")));
    const QByteArray binaryBefore = bytesOf(binary);

    const CliRun run = runCli({ QStringLiteral("--find"), QStringLiteral("fancy"),
        QStringLiteral("--replace"), QStringLiteral("plain"), first, binary, last });
    // One failure among three drawings is enough for status 1.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.startsWith(QStringLiteral("brimwell-cli: ") + binary + QStringLiteral(": ")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("Skelder"))) << run.err.toStdString();
    // The cut-short file is left exactly as it was.
    EXPECT_EQ(bytesOf(binary), binaryBefore);
    // "Nothing fancy." becomes "Nothing plain." in both whole drawings, one before the failure and
    // one after it.
    EXPECT_TRUE(IndependentReader::text(first).contains(QStringLiteral("Nothing plain.")));
    EXPECT_TRUE(IndependentReader::text(last).contains(QStringLiteral("Nothing plain.")));
}

TEST(CliEndToEnd, OneJobAndTwoJobsGiveTheSameResults)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    const char *names[] = { "poi-test.vsdx", "pyvsdx-test2.vsdx",
        "officeimo-DrawingWithSomeShapes.vsdx", "drawio-utf8.vsdx", "pyvsdx-test1.vsdx" };
    QTemporaryDir one;
    QTemporaryDir two;
    for (const char *name : names) {
        copyCorpus(name, one.filePath(QLatin1String(name)));
        copyCorpus(name, two.filePath(QLatin1String(name)));
    }
    // Replacing "e" with "3" touches almost every text, which gives the two job counts plenty to
    // differ on.
    const QStringList common = { QStringLiteral("--find"), QStringLiteral("e"),
        QStringLiteral("--replace"), QStringLiteral("3") };
    // Each run works on its own copies, so one run's saves cannot affect the other.
    const CliRun serial = runCli(
        common + QStringList { QStringLiteral("--jobs"), QStringLiteral("1"), one.path() });
    const CliRun parallel = runCli(
        common + QStringList { QStringLiteral("--jobs"), QStringLiteral("2"), two.path() });
    EXPECT_EQ(serial.exitCode, 0) << serial.err.toStdString();
    EXPECT_EQ(parallel.exitCode, 0) << parallel.err.toStdString();
    // Once the folder paths are masked as <dir>, the outputs must match line for line, order
    // included, whatever the number of jobs.
    EXPECT_EQ(QString(serial.out).replace(one.path(), QStringLiteral("<dir>")),
        QString(parallel.out).replace(two.path(), QStringLiteral("<dir>")));
    // The saved texts must also match, drawing by drawing.
    for (const char *name : names)
        EXPECT_EQ(IndependentReader::text(one.filePath(QLatin1String(name))),
            IndependentReader::text(two.filePath(QLatin1String(name))))
            << name;
}

TEST(CliOnFixtureDrawings, AFolderStandsForItsTreeAndOtherFilesAreSkippedWithANote)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("drawings"));
    const QString top = copyFixture("background-page.vsdx", root + QStringLiteral("/top.vsdx"));
    const QString deep = copyFixture("nested-groups.vdx", root + QStringLiteral("/sub/deep.vdx"));
    writeFile(root + QStringLiteral("/sub/notes.txt"), "Nothing to see");

    // -v is the short form of --verbose.
    const CliRun run = runCli({ QStringLiteral("-v"), QStringLiteral("--find"),
        QStringLiteral("pump"), QStringLiteral("--replace"), QStringLiteral("impeller"), root });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("brimwell-cli: ") + root
        + QStringLiteral("/sub/notes.txt: skipped, not a drawing by its extension")))
        << run.err.toStdString();
    // Any case by default; the members of members stay out of reach without --all-levels.
    EXPECT_EQ(linesOf(run.out),
        QStringList({ top + QStringLiteral(": 4 replacements"),
            deep + QStringLiteral(": 2 replacements"),
            QStringLiteral("2 drawings, 2 changed, 6 replacements, 0 drawings with failures") }));
    // "Pump station – Süd" becomes "impeller station – Süd": the match ignores case, and the
    // replacement is inserted as given. The station text shows three times among the six changed
    // lines, while 4 replacements are reported.
    const QString station = QStringLiteral("impeller station \u2013 Süd");
    EXPECT_EQ(IndependentReader::textLines(top),
        QStringList({ station, QStringLiteral("impeller P-101"),
            QStringLiteral("Tank T-1, fed by the impeller"), station,
            QStringLiteral("Service the impeller every 90 days"), station }));
    // Two replacements: "Pump A" becomes "impeller A", and "pumps" in the outer group's text
    // becomes "impellers". Pump B and Pump C, which sit deeper, keep their words.
    EXPECT_EQ(IndependentReader::textLines(deep),
        QStringList({ QStringLiteral("impeller A"), QStringLiteral("Pump B"),
            QStringLiteral("Pump C"), QStringLiteral("Inner group"), QStringLiteral("Middle group"),
            QStringLiteral("Outer group of impellers") }));
}

TEST(CliOnFixtureDrawings, AllLevelsReachesGroupsThreeDeep)
{
    QTemporaryDir dir;
    const QString drawing
        = copyFixture("nested-groups.vsdx", dir.filePath(QStringLiteral("groups.vsdx")));

    // --all-levels reaches the deeper members, and --match-case restricts the match to capital
    // "Pump".
    const CliRun run = runCli(
        { QStringLiteral("--all-levels"), QStringLiteral("--match-case"), QStringLiteral("--find"),
            QStringLiteral("Pump"), QStringLiteral("--replace"), QStringLiteral("Fan"), drawing });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(drawing + QStringLiteral(": 3 replacements\n")))
        << run.out.toStdString();
    // Three replacements, for A, B and C. "Outer group of pumps" keeps its lowercase "pumps"
    // because case now counts.
    EXPECT_EQ(IndependentReader::textLines(drawing),
        QStringList({ QStringLiteral("Fan A"), QStringLiteral("Fan B"), QStringLiteral("Fan C"),
            QStringLiteral("Inner group"), QStringLiteral("Middle group"),
            QStringLiteral("Outer group of pumps") }));
}

TEST(CliOnFixtureDrawings, SetsFileInUtf16IsAppliedInOrder)
{
    QTemporaryDir dir;
    const QString drawing
        = copyFixture("formatted-runs-and-field.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    const QString sets = dir.filePath(QStringLiteral("sets.txt"));
    // Chained pairs: "pump" becomes "motor", and that "motor" then becomes "très petit moteur".
    // Both occurrences on the first line, and the one on the second, end as the final text.
    writeFile(sets, utf16WithMark(QStringLiteral("pump;motor\r\nmotor;très petit moteur\r\n")));

    const CliRun run = runCli({ QStringLiteral("--sets"), sets, QStringLiteral("--separator"),
        QStringLiteral(";"), drawing });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(IndependentReader::textLines(drawing),
        QStringList({ QStringLiteral("Main très petit moteur runs at high pressure, check "
                                     "the très petit moteur daily"),
            QStringLiteral("Part P-101 of the spare très petit moteur") }));
}

TEST(CliOnFixtureDrawings, SetsFileInUtf8IsReadAsUtf8WithOrWithoutItsMark)
{
    // The pairs chain: "the pump" becomes "there pump", then "there" becomes "thére". So "fed by
    // the pump" ends as "fed by thére pump", while "Pump P-101" has no "the pump" and stays as it
    // is. "Süd" matches only if the bytes are read as UTF-8.
    const QByteArray sets
        = QStringLiteral("the pump::there pump\nthere::thére\nSüd::Nörd\n").toUtf8();
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        { "without a mark, as editors on Linux write it", sets },
        { "with the UTF-8 mark", "\xEF\xBB\xBF" + sets },
    };
    for (const auto &c : cases) {
        // A fresh folder per case, so each case starts from an untouched drawing.
        QTemporaryDir dir;
        const QString drawing
            = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
        const QString setsFile = dir.filePath(QStringLiteral("sets.txt"));
        writeFile(setsFile, c.bytes);

        const CliRun run = runCli({ QStringLiteral("--sets"), setsFile, drawing });
        EXPECT_EQ(run.exitCode, 0) << c.name << run.err.toStdString();
        // After Süd becomes Nörd, the station line holds the decoded replacement.
        const QString station = QStringLiteral("Pump station \u2013 Nörd");
        EXPECT_EQ(IndependentReader::textLines(drawing),
            QStringList({ station, QStringLiteral("Pump P-101"),
                QStringLiteral("Tank T-1, fed by thére pump"), station,
                QStringLiteral("Service thére pump every 90 days"), station }))
            << c.name;
    }
}

TEST(CliOnFixtureDrawings, DryRunReportsButLeavesEveryFileUnchanged)
{
    QTemporaryDir dir;
    const QString a = copyFixture("locked-text-cell.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    const QString b
        = copyFixture("inherited-master-text.vdx", dir.filePath(QStringLiteral("b.vdx")));
    const QByteArray beforeA = bytesOf(a);
    const QByteArray beforeB = bytesOf(b);

    const CliRun run = runCli({ QStringLiteral("--dry-run"), QStringLiteral("--find"),
        QStringLiteral("pump"), QStringLiteral("--replace"), QStringLiteral("fan"), a, b });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // 2 + 3 gives 5 replacements. A dry run says "to change" where a real run says "changed", and
    // notes that nothing was saved.
    EXPECT_EQ(linesOf(run.out),
        QStringList(
            { a + QStringLiteral(": 2 replacements"), b + QStringLiteral(": 3 replacements"),
                QStringLiteral("2 drawings, 2 to change, 5 replacements (dry run: nothing "
                               "saved), 0 drawings with failures") }));
    // Both files keep every byte.
    EXPECT_EQ(bytesOf(a), beforeA);
    EXPECT_EQ(bytesOf(b), beforeB);
}

TEST(CliOnFixtureDrawings, FailingDrawingsGiveStatusOneAndTheOthersAreStillProcessed)
{
    QTemporaryDir dir;
    const QString first
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("1.vsdx")));
    // A binary drawing whose empty header its reader refuses.
    const QString binary = writeBinaryDrawing(dir.filePath(QStringLiteral("2.vsd")));
    // An XML drawing cut off in the middle.
    const QString damaged = dir.filePath(QStringLiteral("3.vdx"));
    const QByteArray whole = bytesOf(TestDrawings::fixture(QStringLiteral("locked-text-cell.vdx")));
    writeFile(damaged, whole.left(whole.size() / 2));
    const QString last
        = copyFixture("formatted-runs-and-field.vdx", dir.filePath(QStringLiteral("4.vdx")));
    const QByteArray binaryBefore = bytesOf(binary);
    const QByteArray damagedBefore = bytesOf(damaged);

    const CliRun run = runCli({ QStringLiteral("--find"), QStringLiteral("pump"),
        QStringLiteral("--replace"), QStringLiteral("fan"), first, binary, damaged, last });
    EXPECT_EQ(run.exitCode, 1);
    // Each failure is told once, on a line that names the drawing's path as given.
    for (const QString &failed : { binary, damaged }) {
        EXPECT_EQ(
            run.err.count(QStringLiteral("brimwell-cli: ") + failed + QStringLiteral(": ")), 1)
            << run.err.toStdString();
    }
    // Only those two lines: the statements that fail after a failed open add none.
    EXPECT_EQ(linesOf(run.err).size(), 2) << run.err.toStdString();
    // The summary counts both failures.
    EXPECT_TRUE(run.out.endsWith(QStringLiteral(", 2 drawings with failures\n")))
        << run.out.toStdString();
    // Neither failed file is rewritten.
    EXPECT_EQ(bytesOf(binary), binaryBefore);
    EXPECT_EQ(bytesOf(damaged), damagedBefore);
    // Drawings on both sides of the failures are changed.
    EXPECT_TRUE(
        IndependentReader::text(first).contains(QStringLiteral("Service the fan every 90 days")));
    EXPECT_TRUE(
        IndependentReader::text(last).contains(QStringLiteral("Part P-101 of the spare fan")));
}

TEST(CliOnFixtureDrawings, OneJobAndTwoJobsGiveTheSameResults)
{
    const QStringList names = TestDrawings::fixtureNames();
    // Guards the comparison against a fixture list too short to exercise two jobs.
    ASSERT_GE(names.size(), 4);
    QTemporaryDir one;
    QTemporaryDir two;
    for (const QString &name : names) {
        TestDrawings::copy(TestDrawings::fixture(name), one.filePath(name));
        TestDrawings::copy(TestDrawings::fixture(name), two.filePath(name));
    }
    // --all-levels, so the nested group texts change too.
    const QStringList common = { QStringLiteral("--all-levels"), QStringLiteral("--find"),
        QStringLiteral("e"), QStringLiteral("--replace"), QStringLiteral("3") };
    const CliRun serial = runCli(
        common + QStringList { QStringLiteral("--jobs"), QStringLiteral("1"), one.path() });
    const CliRun parallel = runCli(
        common + QStringList { QStringLiteral("--jobs"), QStringLiteral("2"), two.path() });
    EXPECT_EQ(serial.exitCode, 0) << serial.err.toStdString();
    EXPECT_EQ(parallel.exitCode, 0) << parallel.err.toStdString();
    // One line per fixture plus the summary.
    EXPECT_EQ(linesOf(serial.out).size(), names.size() + 1) << serial.out.toStdString();
    // Every fixture must hold at least one "e".
    EXPECT_FALSE(serial.out.contains(QStringLiteral(": 0 replacements")))
        << serial.out.toStdString();
    EXPECT_EQ(QString(serial.out).replace(one.path(), QStringLiteral("<dir>")),
        QString(parallel.out).replace(two.path(), QStringLiteral("<dir>")));
    for (const QString &name : names) {
        const QString shown = IndependentReader::text(one.filePath(name));
        // No lowercase "e" may be left at any level.
        EXPECT_FALSE(shown.contains(QLatin1Char('e'))) << name.toStdString();
        EXPECT_EQ(shown, IndependentReader::text(two.filePath(name))) << name.toStdString();
    }
}

// The real program's standard output on a full disk: the run stops, says so and fails, where
// it once lost every line and exited 0.
TEST(CliEndToEnd, LostResultsEndTheRunWithStatusOne)
{
    // On Linux, every write to /dev/full fails with "No space left on device".
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    QTemporaryDir dir;
    // More drawings than a worker may begin ahead of the last line told (64 for one job), so
    // that the stop shows whatever the timing: the drawings past that reach stay untouched.
    constexpr int count = 100;
    // drawings.mid(reach) is the 34 drawings from index 66 to 99, each of which must keep its
    // bytes.
    constexpr int reach = 66;
    QStringList drawings;
    for (int i = 0; i < count; ++i)
        drawings << copyFixture(
            "background-page.vsdx", dir.filePath(QStringLiteral("%1.vsdx").arg(i)));
    // Every copy comes from the same fixture, so the first drawing's bytes stand for all of them.
    const QByteArray original = bytesOf(drawings.first());
    QProcess process;
    // Every line the program writes to standard output fails.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(BRIMWELL_CLI),
        QStringList { QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("--find"),
            QStringLiteral("pump"), QStringLiteral("--replace"), QStringLiteral("fan") }
            + drawings);
    process.closeWriteChannel();
    // The run must end on its own, within the time limit.
    ASSERT_TRUE(process.waitForFinished(120000));
    // A normal exit with code 1, not a crash.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    // Exactly one line on standard error, carrying the system's message.
    EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()),
        QStringLiteral("brimwell-cli: cannot write the results to standard output: No space left "
                       "on device\n"));
    // The drawings past the reach were never opened.
    for (const QString &drawing : drawings.mid(reach))
        EXPECT_EQ(bytesOf(drawing), original) << drawing.toStdString();
    // Each drawing begun is whole, old or new, and no temporary file is left.
    for (const QString &drawing : drawings.mid(0, reach)) {
        const QString text = IndependentReader::text(drawing);
        // Either saved with "fan", or byte for byte as before. A half-written file would be
        // neither.
        EXPECT_TRUE(text.contains(QStringLiteral("fan")) || bytesOf(drawing) == original)
            << drawing.toStdString();
    }
    // Exactly the 100 drawings, hidden files included: no temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), count);
}

// Binary drawings of the corpus through brimwell-cli: a dry run and a real run list and count
// their matches the same way, leave every byte, and count a drawing with matches as one with
// a failure; one without a match is simply unchanged.
TEST(CliEndToEnd, BinaryDrawingsAreSearchedAndCountedNeverChanged)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    QTemporaryDir dir;
    const QString matched
        = copyCorpus("poi-Test_Visio-Some_Random_Text.vsd", dir.filePath(QStringLiteral("a.vsd")));
    const QString unmatched = copyCorpus("poi-44501.vsd", dir.filePath(QStringLiteral("b.vsd")));
    const QByteArray matchedBefore = bytesOf(matched);
    const QByteArray unmatchedBefore = bytesOf(unmatched);
    // The drawing must hold two "view" in any case, or the counts below would mean nothing.
    const int shown
        = IndependentReader::text(matched).count(QStringLiteral("view"), Qt::CaseInsensitive);
    ASSERT_EQ(shown, 2);
    // Both modes must give the same lines, messages and report records.
    for (const bool dryRun : { true, false }) {
        SCOPED_TRACE(dryRun ? "dry run" : "saving");
        const QString report
            = dir.filePath(dryRun ? QStringLiteral("dry.csv") : QStringLiteral("run.csv"));
        // --report writes a CSV record for each match.
        QStringList arguments
            = { QStringLiteral("--find"), QStringLiteral("view"), QStringLiteral("--replace"),
                  QStringLiteral("look"), QStringLiteral("--report"), report, matched, unmatched };
        if (dryRun)
            arguments.prepend(QStringLiteral("--dry-run"));
        const CliRun run = runCli(arguments);
        // Matches in a binary drawing count as a failure, so the status is 1.
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        // The unmatched binary drawing gets no line. The matched one gets its 2 matches and no
        // change.
        EXPECT_EQ(linesOf(run.out),
            (QStringList { matched + QStringLiteral(": 2 matches in a binary drawing, not changed"),
                QStringLiteral("2 drawings, 0 ")
                    + (dryRun ? QStringLiteral("to change") : QStringLiteral("changed"))
                    + QStringLiteral(", 0 replacements")
                    + (dryRun ? QStringLiteral(" (dry run: nothing saved)") : QString())
                    + QStringLiteral(", 1 drawing with failures, 2 matches in binary drawings "
                                     "(not changed)") }));
        EXPECT_EQ(run.err,
            QStringLiteral("brimwell-cli: ") + matched
                + QStringLiteral(": binary format: not changed; open it in Visio and save it as "
                                 ".vsdx to change it with Brimwell\n"));
        // Splitting only on newlines leaves the carriage return of each CRLF-ended row in place.
        const QStringList records = linesOf(QString::fromUtf8(bytesOf(report)));
        // A header line and one record for each of the 2 matches.
        ASSERT_EQ(records.size(), 3) << records.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(records[0].endsWith(QStringLiteral(",kind\r")));
        for (const QString &record : records.mid(1)) {
            EXPECT_TRUE(record.startsWith(matched + QStringLiteral(",Page-1,")));
            EXPECT_TRUE(record.endsWith(QStringLiteral(",binary_match\r")));
        }
        // "Test View" would read "Test look": the match ignores case, and the replacement is
        // inserted as given.
        EXPECT_TRUE(records[1].contains(QStringLiteral(",text,,Test View,Test look,")))
            << records[1].toStdString();
        EXPECT_EQ(bytesOf(matched), matchedBefore);
        EXPECT_EQ(bytesOf(unmatched), unmatchedBefore);
    }
    // JSON output reports the same count and names the kind of failure.
    const CliRun json = runCli({ QStringLiteral("--json"), QStringLiteral("--find"),
        QStringLiteral("view"), QStringLiteral("--replace"), QStringLiteral("look"), matched });
    EXPECT_TRUE(json.out.contains(QStringLiteral("\"binary_matches\":2")))
        << json.out.toStdString();
    EXPECT_TRUE(json.out.contains(QStringLiteral("\"kind\":\"binary-format\"")))
        << json.out.toStdString();
    // a.vsd, b.vsd, dry.csv and run.csv, and nothing else.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}
