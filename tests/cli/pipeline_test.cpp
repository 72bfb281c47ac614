// brimwell-cli as one step of a pipeline: lists of files from other programs, the change
// report, machine-readable results, output folders and backups.
#include "independentreader.h"
#include "testdrawings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

// Outcome of one run of the program. Standard output is kept as bytes so that reports and paths
// can be split and compared as written. Standard error is decoded as UTF-8 for substring checks.
struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Starts the program at BRIMWELL_CLI with the arguments and feeds input to its standard input. It
// waits up to 120 seconds, and a run that does not finish in time is recorded as a failed
// expectation, not an exception. A non-empty folder becomes the working directory, so relative
// path arguments resolve against it.
CliRun runCli(
    const QStringList &arguments, const QByteArray &input = {}, const QString &folder = QString())
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral(BRIMWELL_CLI), arguments);
    process.write(input);
    // Closing the write channel gives the child end of file. Without it, a run reading a list or
    // pairs from "-" would wait until the timeout.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return { process.exitCode(), process.readAllStandardOutput(),
        QString::fromUtf8(process.readAllStandardError()) };
}

// A file that cannot be opened reads as empty bytes, so a comparison with an expected original
// fails instead of throwing.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies a named fixture to target through TestDrawings; callers use the returned string as the
// copy's path.
QString copyFixture(const char *name, const QString &target)
{
    return TestDrawings::copy(TestDrawings::fixture(QLatin1String(name)), target);
}

// Every file below folder, by its path relative to it, with its bytes.
QMap<QString, QByteArray> treeOf(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    // QDir::Hidden makes files whose names start with a dot count too, so a dot-file left in the
    // folder changes the tree.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to folder, so trees under different roots compare by layout. QMap
        // keeps the keys sorted, which fixes the order that keys() lists.
        tree.insert(QDir(folder).relativeFilePath(path), bytesOf(path));
    }
    return tree;
}

// The file lines brimwell-cli printed, without the summary line.
QStringList drawingLines(const QByteArray &out)
{
    // Empty lines are skipped, then the last remaining line is taken as the summary line and
    // removed.
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(CliPipeline, ListsFromStandardInputNameFilesWithSpacesAndNewlines)
{
    QTemporaryDir dir;
    const QString spaced
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("a b.vsdx")));
    const QString broken
        = copyFixture("background-page.vdx", dir.filePath(QStringLiteral("new\nline.vdx")));
    const QString plain = copyFixture("nested-groups.vsdx", dir.filePath(QStringLiteral("c.vsdx")));

    // NUL-ended, as find -print0 writes it: the newline is part of a name.
    const QByteArray nulList = QFile::encodeName(spaced) + '\0' + QFile::encodeName(broken) + '\0';
    // -0 reads the list as NUL-ended names, and "--files-from -" takes the list from standard
    // input. plain is also given as an ordinary path argument after the list option.
    const CliRun nul
        = runCli({ QStringLiteral("-0"), QStringLiteral("--files-from"), QStringLiteral("-"),
                     QStringLiteral("--find"), QStringLiteral("Pump"), QStringLiteral("--replace"),
                     QStringLiteral("Pumpe"), plain },
            nulList);
    EXPECT_EQ(nul.exitCode, 0) << nul.err.toStdString();
    // The list joins the PATH arguments where it was given: before c.vsdx. (The name with a
    // newline is quoted as the shell would read it back, so it keeps to one line.)
    const QString out = QString::fromUtf8(nul.out);
    // Positions in the output: the first list entry must open the output, the second list entry
    // must follow it, and plain must come last. Each of the two list drawings is expected to
    // report 4 replacements.
    const qsizetype first = out.indexOf(spaced + QStringLiteral(": 4 replacements\n"));
    // The name holding a newline is expected in bash $'...' form, with the newline written as
    // backslash and n. For example, folder/new then a newline then line.vdx prints as
    // $'folder/new\nline.vdx'.
    const qsizetype second = out.indexOf(QStringLiteral("$'") + dir.filePath(QStringLiteral("new"))
        + QStringLiteral("\\nline.vdx': 4 replacements\n"));
    const qsizetype third = out.indexOf(plain + QStringLiteral(": "));
    EXPECT_TRUE(first == 0 && first < second && second < third) << nul.out.toStdString();
    // Three drawings: the two list entries and the path argument.
    EXPECT_TRUE(out.contains(QLatin1String("\n3 drawings, ")));
    // Both drawings named only through the NUL list were really rewritten, as read by the
    // independent reader.
    for (const QString &path : { spaced, broken })
        EXPECT_TRUE(IndependentReader::text(path).contains(QLatin1String("Pumpe P-101")));

    // One a line, with a Windows line end and a blank line: spaces stay part of the name.
    const QByteArray lineList = "\r\n" + QFile::encodeName(spaced) + "\r\n";
    // Reverses the change in line mode. The leading blank CRLF line is skipped and the trailing CR
    // is stripped, so the name with a space must be found whole, not split at the space.
    const CliRun byLine
        = runCli({ QStringLiteral("--files-from"), QStringLiteral("-"), QStringLiteral("--find"),
                     QStringLiteral("Pumpe"), QStringLiteral("--replace"), QStringLiteral("Pump") },
            lineList);
    EXPECT_EQ(byLine.exitCode, 0) << byLine.err.toStdString();
    EXPECT_EQ(
        drawingLines(byLine.out), QStringList { spaced + QStringLiteral(": 4 replacements") });
    // No Pumpe left means all four replacements made by the first run were undone on this drawing.
    EXPECT_FALSE(IndependentReader::text(spaced).contains(QLatin1String("Pumpe")));
}

// A "line" of a hundred megabytes (a list file that is no list) is one path that names nothing:
// told by its start, and the drawings after it are still worked through.
TEST(CliPipeline, APathInAListLongerThanTheSystemAllowsIsToldAndTheRestIsDone)
{
    QTemporaryDir dir;
    const QString drawing
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    // 100 MiB of x before the first newline, then the real drawing's path. The whole list goes
    // through the pipe.
    const QByteArray list = QByteArray(100 << 20, 'x') + '\n' + QFile::encodeName(drawing) + '\n';
    const CliRun run
        = runCli({ QStringLiteral("--files-from"), QStringLiteral("-"), QStringLiteral("--find"),
                     QStringLiteral("Pump"), QStringLiteral("--replace"), QStringLiteral("Pumpe") },
            list);
    // Exit code 1 is expected when some entry failed but the run went on. The usage errors in
    // later tests, where the run stops, expect 2.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // The message begins with the start of the overlong path and ends with "..." and the 4095-byte
    // limit. Staying under 1000 characters shows the 100 MiB path is shortened and not echoed
    // whole.
    EXPECT_TRUE(run.err.startsWith(QLatin1String("brimwell-cli: xxx")))
        << run.err.left(300).toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("...: path too long (more than 4095 bytes)\n")))
        << run.err.left(300).toStdString();
    EXPECT_LT(run.err.size(), 1000);
    // The drawing after the overlong line is still processed and changed.
    EXPECT_EQ(drawingLines(run.out), QStringList { drawing + QStringLiteral(": 4 replacements") });
    EXPECT_TRUE(IndependentReader::text(drawing).contains(QLatin1String("Pumpe P-101")));
}

TEST(CliPipeline, AListThatCannotBeReadIsAUsageError)
{
    QTemporaryDir dir;
    const QString drawing
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    const QByteArray before = bytesOf(drawing);
    const CliRun run = runCli({ QStringLiteral("--files-from"),
        dir.filePath(QStringLiteral("none.txt")), QStringLiteral("--find"), QStringLiteral("Pump"),
        QStringLiteral("--replace"), QStringLiteral("X"), drawing });
    // An unreadable list is a usage error (2): the run stops before any drawing, so the drawing
    // named on the command line keeps its exact bytes.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QLatin1String("none.txt"))) << run.err.toStdString();
    EXPECT_EQ(bytesOf(drawing), before);
}

TEST(CliPipeline, IncludeAndExcludeChooseWhatAFolderScanTakes)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("plans"));
    // Five drawings at depths one to three, one of them a .vdx, and one under a folder whose name
    // starts with a capital letter.
    for (const char *name :
        { "a.vsdx", "north/b.vsdx", "north/old/c.vsdx", "south/d.vdx", "Archive/e.vsdx" })
        copyFixture(
            QByteArray(name).endsWith(".vdx") ? "background-page.vdx" : "background-page.vsdx",
            root + QLatin1Char('/') + QLatin1String(name));
    const struct
    {
        std::vector<const char *> options;
        // The expected order with no filter goes level by level, and within a level by name, with
        // "Archive" before "north".
        std::vector<const char *> taken; // relative to plans/, in scan order
    } cases[] = {
        { {}, { "a.vsdx", "Archive/e.vsdx", "north/b.vsdx", "south/d.vdx", "north/old/c.vsdx" } },
        { { "--include", "*.vdx" }, { "south/d.vdx" } },
        { { "--exclude", "Archive", "--exclude", "old/" },
            { "a.vsdx", "north/b.vsdx", "south/d.vdx" } },
        { { "--include", "north/**" }, { "north/b.vsdx", "north/old/c.vsdx" } },
        { { "--include", "north/*.vsdx" }, { "north/b.vsdx" } },
        { { "--include", "*.vsdx", "--exclude", "**/old/**" },
            { "a.vsdx", "Archive/e.vsdx", "north/b.vsdx" } },
    };
    // Turns the UTF-8 literals of a case into a QStringList for comparison.
    auto listOf = [](const std::vector<const char *> &texts) {
        QStringList list;
        for (const char *text : texts)
            list << QString::fromUtf8(text);
        return list;
    };
    for (const auto &c : cases) {
        const QStringList options = listOf(c.options);
        // --dry-run with a find text that matches nothing changes no file, yet under --verbose
        // each drawing taken is still listed. The output lines therefore give exactly the set the
        // filters chose.
        const CliRun run = runCli(options
            + QStringList { QStringLiteral("--verbose"), QStringLiteral("--dry-run"),
                QStringLiteral("--find"), QStringLiteral("zzz"), QStringLiteral("--replace"),
                QStringLiteral("y"), root });
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList taken;
        for (const QString &line : drawingLines(run.out))
            taken << line.section(QStringLiteral(": "), 0, 0).mid(root.size() + 1);
        EXPECT_EQ(taken, listOf(c.taken)) << options.join(QLatin1Char(' ')).toStdString();
    }
    // An unclosed bracket is expected to be refused as a usage error (2), with the pattern quoted
    // in the message.
    const CliRun bad
        = runCli({ QStringLiteral("--include"), QStringLiteral("[ab"), QStringLiteral("--find"),
            QStringLiteral("x"), QStringLiteral("--replace"), QStringLiteral("y"), root });
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(QLatin1String("[ab"))) << bad.err.toStdString();
}

// A pattern the matcher gives up on cannot say whether it excludes a drawing: the drawing is
// left as it is, with a note, and the run says it did not do everything.
TEST(CliPipeline, ADrawingAnExcludeCannotDecideOnIsLeftAlone)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("plans"));
    // The file name is 200 letters a followed by c.vsdx. Many stars separated by a leave a
    // backtracking matcher very many ways to split that run, which is how the test brings the
    // matcher to its limit.
    const QString doubtful = copyFixture("background-page.vsdx",
        root + QLatin1Char('/') + QString(200, QLatin1Char('a')) + QStringLiteral("c.vsdx"));
    const QString plain = copyFixture("background-page.vsdx", root + QStringLiteral("/b.vsdx"));
    const QByteArray before = bytesOf(doubtful);
    const QString hostile = QStringLiteral("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*c");
    const CliRun run = runCli({ QStringLiteral("--exclude"), hostile, QStringLiteral("--find"),
        QStringLiteral("Pump"), QStringLiteral("--replace"), QStringLiteral("Pumpe"), root });
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // The undecided drawing keeps its exact bytes, while b.vsdx, which the pattern plainly does
    // not match, is changed as usual.
    EXPECT_EQ(bytesOf(doubtful), before);
    EXPECT_EQ(drawingLines(run.out), QStringList { plain + QStringLiteral(": 4 replacements") });
    // The note names the drawing and the pattern, and says why the drawing was skipped.
    EXPECT_TRUE(run.err.contains(QStringLiteral("brimwell-cli: ") + doubtful
        + QStringLiteral(": skipped, the pattern \"") + hostile
        + QStringLiteral("\" could not be matched against its path (the regular expression "
                         "matcher gave up at its limit)\n")))
        << run.err.toStdString();
}

// The report, read back by Python's json and csv modules, lists exactly the texts that
// vsd2text shows changed, whole, before and after.
TEST(CliPipeline, TheReportReadsBackAsWhatChanged)
{
    // The report is parsed by Python's own modules, so the test is skipped when python3 cannot be
    // found.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    const QString original
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("orig/a.vsdx")));
    const QStringList textBefore = IndependentReader::textLines(original);
    // One run per report format, each on its own copy in its own folder. The comma and double
    // quotes in the file name make the CSV quoting take effect.
    for (const char *format : { "jsonl", "csv" }) {
        const QString drawing = TestDrawings::copy(
            original, dir.filePath(QStringLiteral("%1/a,\"b\".vsdx").arg(QLatin1String(format))));
        const QString report = dir.filePath(QStringLiteral("report.") + QLatin1String(format));
        const CliRun run = runCli(
            { QStringLiteral("--report"), report, QStringLiteral("--find"), QStringLiteral("pump"),
                QStringLiteral("--replace"), QStringLiteral("Pumpe"), drawing });
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

        QProcess python;
        // Python reads the report with its csv or json module and prints six fields of each row as
        // one JSON array per line, so both formats are checked the same way. shape_id is made a
        // string because CSV gives text where JSON can give a number.
        python.start(QStringLiteral("python3"),
            { QStringLiteral("-c"),
                QStringLiteral(
                    "import csv, json, sys\n"
                    "path = sys.argv[1]\n"
                    "if path.endswith('.csv'):\n"
                    "    rows = list(csv.DictReader(open(path, newline='', encoding='utf-8')))\n"
                    "else:\n"
                    "    rows = [json.loads(l) for l in open(path, encoding='utf-8')]\n"
                    "for r in rows:\n"
                    "    print(json.dumps([r['file'], r['page'], str(r['shape_id']), r['place'],\n"
                    "                      r['before'], r['after']]))\n"),
                report });
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // Splitting on newline leaves an empty last part after the final line; the loop skips
        // empty records.
        const QList<QByteArray> records = python.readAllStandardOutput().split('\n');

        const QStringList textAfter = IndependentReader::textLines(drawing);
        QStringList reportedBefore;
        QStringList reportedAfter;
        for (const QByteArray &record : records) {
            if (record.isEmpty())
                continue;
            const QJsonArray fields = QJsonDocument::fromJson(record).array();
            // Fields by position: 0 file, 1 page, 2 shape_id, 3 place, 4 before, 5 after.
            EXPECT_EQ(fields[0].toString(), drawing);
            EXPECT_EQ(fields[3].toString(), QStringLiteral("text"));
            EXPECT_FALSE(fields[1].toString().isEmpty());
            reportedBefore << fields[4].toString();
            reportedAfter << fields[5].toString();
        }
        // What vsd2text shows changed, line by line, is what the report says.
        QStringList changedBefore;
        QStringList changedAfter;
        // Lines are paired by index, which needs the text read before and after to have equally
        // many lines.
        ASSERT_EQ(textBefore.size(), textAfter.size());
        for (qsizetype i = 0; i < textBefore.size(); ++i) {
            if (textBefore[i] != textAfter[i]) {
                changedBefore << textBefore[i];
                changedAfter << textAfter[i];
            }
        }
        // vsd2text shows a background page's texts again on every page that uses it.
        changedBefore.removeDuplicates();
        changedAfter.removeDuplicates();
        // Sorting all four lists compares which texts changed, not the order in which the report
        // and the reader list them.
        std::sort(changedBefore.begin(), changedBefore.end());
        std::sort(changedAfter.begin(), changedAfter.end());
        std::sort(reportedBefore.begin(), reportedBefore.end());
        std::sort(reportedAfter.begin(), reportedAfter.end());
        EXPECT_EQ(reportedBefore, changedBefore) << format;
        EXPECT_EQ(reportedAfter, changedAfter) << format;
        // Guards against a vacuous pass in which nothing changed and the report was empty as well.
        EXPECT_FALSE(changedBefore.isEmpty());
    }
}

TEST(CliPipeline, ADryRunReportPreviewsTheChangeAndWritesNoDrawing)
{
    QTemporaryDir dir;
    const QString drawing
        = copyFixture("background-page.vdx", dir.filePath(QStringLiteral("a.vdx")));
    const QByteArray before = bytesOf(drawing);
    const QString report = dir.filePath(QStringLiteral("preview.jsonl"));
    const CliRun run = runCli(
        { QStringLiteral("--dry-run"), QStringLiteral("--report"), report, QStringLiteral("--find"),
            QStringLiteral("Tank"), QStringLiteral("--replace"), QStringLiteral("Silo"), drawing });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A dry run leaves the drawing byte for byte, yet the report is still written.
    EXPECT_EQ(bytesOf(drawing), before);
    const QList<QByteArray> lines = bytesOf(report).split('\n');
    // At least one record plus the empty part after its final newline.
    ASSERT_GE(lines.size(), 2);
    // The first record is expected to describe shape 2, named Tank, whose text shows the change
    // from Tank to Silo.
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(
        first[QStringLiteral("before")].toString(), QStringLiteral("Tank T-1, fed by the pump"));
    EXPECT_EQ(
        first[QStringLiteral("after")].toString(), QStringLiteral("Silo T-1, fed by the pump"));
    EXPECT_EQ(first[QStringLiteral("shape_name")].toString(), QStringLiteral("Tank"));
    EXPECT_EQ(first[QStringLiteral("shape_id")].toInt(), 2);
}

// A report path that is a link to a drawing must never empty the drawing: the run stops before
// anything is touched. A report of an earlier run, a file of its own, is replaced.
TEST(CliPipeline, AReportIsNeverWrittenThroughALinkToAnotherFile)
{
    // Two kinds of link from the report path to the drawing, and a plain earlier report as the
    // case that must succeed.
    const struct
    {
        const char *name;
        bool symbolic;
        bool hard;
    } cases[] = {
        { "a symbolic link to the drawing", true, false },
        { "a hard link to the drawing", false, true },
        { "the report of an earlier run", false, false },
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString drawing
            = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("d.vsdx")));
        const QByteArray before = bytesOf(drawing);
        const QString report = dir.filePath(QStringLiteral("report.csv"));
        if (c.symbolic)
            ASSERT_TRUE(QFile::link(drawing, report));
        else if (c.hard)
            ASSERT_EQ(::link(QFile::encodeName(drawing).constData(),
                          QFile::encodeName(report).constData()),
                0);
        else {
            QFile old(report);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            // 100000 bytes of 'o'. If the old file were overwritten in place without being cut to
            // the new length, its tail would remain and fail the size check below.
            old.write(QByteArray(100000, 'o'));
        }
        const CliRun run = runCli(
            { QStringLiteral("--report"), report, QStringLiteral("--find"), QStringLiteral("Pump"),
                QStringLiteral("--replace"), QStringLiteral("Pumpe"), drawing });
        if (c.symbolic || c.hard) {
            // For either link the run stops with exit 2, and the drawing keeps its bytes.
            EXPECT_EQ(run.exitCode, 2) << c.name;
            EXPECT_TRUE(run.err.contains(QLatin1String("cannot write the report ") + report))
                << c.name << ": " << run.err.toStdString();
            EXPECT_EQ(bytesOf(drawing), before) << c.name;
        } else {
            EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err.toStdString();
            // A CSV report starts with its header row.
            EXPECT_TRUE(bytesOf(report).startsWith("file,")) << c.name;
            // Under 10000 bytes shows the 100000-byte old report was replaced, not left behind as
            // a trailing tail.
            EXPECT_LT(bytesOf(report).size(), 10000) << c.name;
            EXPECT_TRUE(IndependentReader::text(drawing).contains(QLatin1String("Pumpe P-101")));
        }
    }
}

TEST(CliPipeline, JsonGivesOneObjectPerDrawingAndASummary)
{
    QTemporaryDir dir;
    const QString changed
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    const QString unchanged
        = copyFixture("nested-groups.vdx", dir.filePath(QStringLiteral("b.vdx")));
    const QString broken = dir.filePath(QStringLiteral("c.vsdx"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Bytes that do not form a valid package; this drawing is expected to be reported with kind
    // "damaged".
    file.write("PK\x03\x04 not a package");
    file.close();
    const CliRun run
        = runCli({ QStringLiteral("--json"), QStringLiteral("--find"), QStringLiteral("Tank"),
            QStringLiteral("--replace"), QStringLiteral("Silo"), changed, unchanged, broken });
    EXPECT_EQ(run.exitCode, 1);
    // Four lines: one object per drawing in argument order, then the summary object.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    QList<QJsonObject> objects;
    for (const QByteArray &line : lines) {
        QJsonParseError error;
        objects << QJsonDocument::fromJson(line, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    }
    EXPECT_EQ(objects[0][QStringLiteral("path")].toString(), changed);
    EXPECT_EQ(objects[0][QStringLiteral("replacements")].toInt(), 1);
    EXPECT_TRUE(objects[0][QStringLiteral("written")].toBool());
    EXPECT_EQ(objects[1][QStringLiteral("replacements")].toInt(), 0);
    EXPECT_FALSE(objects[1][QStringLiteral("written")].toBool());
    EXPECT_EQ(objects[2][QStringLiteral("failures")].toInt(), 1);
    EXPECT_FALSE(objects[2][QStringLiteral("written")].toBool());
    EXPECT_FALSE(objects[2][QStringLiteral("messages")].toArray().isEmpty());
    // A script branches on the kind of a failure, never on the words of its message.
    EXPECT_EQ(objects[2][QStringLiteral("kind")].toString(), QStringLiteral("damaged"));
    // isNull is true only for an explicit JSON null. A missing key reads as undefined, so drawings
    // without a failure must carry kind as null.
    EXPECT_TRUE(objects[0][QStringLiteral("kind")].isNull());
    EXPECT_TRUE(objects[1][QStringLiteral("kind")].isNull());
    for (const QJsonObject &object : objects)
        EXPECT_EQ(object[QStringLiteral("schema_version")].toInt(), 1);
    EXPECT_EQ(objects[3][QStringLiteral("type")].toString(), QStringLiteral("summary"));
    EXPECT_EQ(objects[3][QStringLiteral("drawings")].toInt(), 3);
    EXPECT_EQ(objects[3][QStringLiteral("replacements")].toInt(), 1);
    EXPECT_EQ(objects[3][QStringLiteral("failed_drawings")].toInt(), 1);
    EXPECT_EQ(objects[3][QStringLiteral("changed_drawings")].toInt(), 1);
}

TEST(CliPipeline, OutputWritesChangedDrawingsUnderTheFolderAndLeavesTheOriginals)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("plans"));
    copyFixture("background-page.vsdx", root + QStringLiteral("/a.vsdx"));
    copyFixture("background-page.vdx", root + QStringLiteral("/north/b.vdx"));
    copyFixture("nested-groups.vsdx", root + QStringLiteral("/north/c.vsdx")); // no "Tank"
    const QString single
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("single.vsdx")));
    // Snapshots of the searched tree and of the single file, checked after the run.
    const QMap<QString, QByteArray> originals = treeOf(root);
    const QByteArray singleBefore = bytesOf(single);
    const QString output = dir.filePath(QStringLiteral("out"));

    // The folder as given ("./plans"), as cp --parents keeps it; a file as its name.
    const CliRun run = runCli({ QStringLiteral("--output"), output, QStringLiteral("--find"),
                                  QStringLiteral("Tank"), QStringLiteral("--replace"),
                                  QStringLiteral("Silo"), QStringLiteral("./plans"), single },
        {}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The sources stay as they were: with --output, only copies are written.
    EXPECT_EQ(treeOf(root), originals);
    EXPECT_EQ(bytesOf(single), singleBefore);
    // Each changed drawing at its path below the PATH it came from; unchanged ones not copied.
    const QMap<QString, QByteArray> written = treeOf(output);
    // QMap sorts the keys. nested-groups.vsdx has no "Tank", so c.vsdx is not copied. The folder
    // given as ./plans keeps plans as its leading folder, while the file argument keeps only its
    // name.
    EXPECT_EQ(written.keys(),
        (QStringList { QStringLiteral("plans/a.vsdx"), QStringLiteral("plans/north/b.vdx"),
            QStringLiteral("single.vsdx") }));
    for (const QString &name : written.keys())
        EXPECT_TRUE(IndependentReader::text(output + QLatin1Char('/') + name)
                        .contains(QLatin1String("Silo T-1")))
            << name.toStdString();

    // An output folder inside a folder that is searched would be searched next time.
    const CliRun inside = runCli(
        { QStringLiteral("--output"), root + QStringLiteral("/out"), QStringLiteral("--find"),
            QStringLiteral("Tank"), QStringLiteral("--replace"), QStringLiteral("Silo"), root });
    // An output folder inside the searched root is refused as a usage error, and nothing in root
    // is touched.
    EXPECT_EQ(inside.exitCode, 2);
    EXPECT_EQ(treeOf(root), originals);
}

// The output folder may not lie in a folder that is searched, however the two are named: through
// a list, or through a link on the way to an output folder that does not exist yet.
TEST(CliPipeline, AnOutputFolderInsideASearchedFolderIsRefusedHoweverItIsReached)
{
    const struct
    {
        const char *name;
        bool throughList;
        bool throughLink;
        int status;
    } cases[] = {
        { "a folder named in a list", true, false, 2 },
        { "a new output folder under a link into the tree", false, true, 2 },
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("plans"));
        copyFixture("background-page.vsdx", root + QStringLiteral("/a.vsdx"));
        const QMap<QString, QByteArray> originals = treeOf(root);
        QString output = root + QStringLiteral("/out");
        if (c.throughLink) {
            ASSERT_TRUE(QFile::link(root, dir.filePath(QStringLiteral("shortcut"))));
            // This path reaches root only by following the symbolic link shortcut, and new does
            // not exist yet. The check must still see that the folder would lie inside root.
            output = dir.filePath(QStringLiteral("shortcut/new/out"));
        }
        QStringList arguments { QStringLiteral("--output"), output, QStringLiteral("--find"),
            QStringLiteral("Tank"), QStringLiteral("--replace"), QStringLiteral("Silo") };
        QByteArray list;
        if (c.throughList) {
            arguments << QStringLiteral("--files-from") << QStringLiteral("-");
            // The list names the folder root itself, so the folder is searched just as if it were
            // given as an argument.
            list = QFile::encodeName(root) + '\n';
        } else {
            arguments << root;
        }
        const CliRun run = runCli(arguments, list);
        EXPECT_EQ(run.exitCode, c.status) << c.name << ": " << run.err.toStdString();
        // The message names the output folder exactly as it was given on the command line.
        EXPECT_TRUE(run.err.contains(
            QLatin1String("the output folder ") + output + QLatin1String(" lies inside ")))
            << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(treeOf(root), originals) << c.name;
    }
}

// What is already at an output path stays unless --force says a plain file may go; a link there
// is never written through, so a file outside the output folder cannot be replaced through it.
TEST(CliPipeline, AnOutputPathThatHoldsAFileOrALinkIsNotWrittenThrough)
{
    const struct
    {
        const char *name;
        bool link;
        bool force;
        bool replaced;
    } cases[] = {
        { "a plain file", false, false, false },
        { "a plain file, with --force", false, true, true },
        { "a link to a file outside", true, false, false },
        { "a link to a file outside, with --force", true, true, false },
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString drawing
            = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("x.vsdx")));
        const QByteArray before = bytesOf(drawing);
        const QString output = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(output));
        const QString precious = dir.filePath(QStringLiteral("precious.vsdx"));
        {
            QFile file(precious);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("precious");
        }
        const QString at = output + QStringLiteral("/x.vsdx");
        // At the output path lies either a symbolic link to precious or a plain copy of it.
        if (c.link)
            ASSERT_TRUE(QFile::link(precious, at));
        else
            ASSERT_TRUE(QFile::copy(precious, at));
        QStringList arguments { QStringLiteral("--output"), output, QStringLiteral("--find"),
            QStringLiteral("Tank"), QStringLiteral("--replace"), QStringLiteral("Silo"), drawing };
        if (c.force)
            arguments.prepend(QStringLiteral("--force"));
        const CliRun run = runCli(arguments);
        EXPECT_EQ(bytesOf(drawing), before) << c.name;
        // precious keeps its bytes in every case, forced or not and link or not.
        EXPECT_EQ(bytesOf(precious), "precious") << c.name;
        // A link stays a link even with --force; only the plain file is replaced, and only when
        // forced.
        EXPECT_EQ(QFileInfo(at).isSymLink(), c.link) << c.name;
        if (c.replaced) {
            EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err.toStdString();
            EXPECT_TRUE(IndependentReader::text(at).contains(QLatin1String("Silo T-1"))) << c.name;
        } else {
            EXPECT_EQ(run.exitCode, 1) << c.name;
            EXPECT_TRUE(run.err.contains(QLatin1String("\"x.vsdx\" was not written: a ")))
                << c.name << ": " << run.err.toStdString();
            const QStringList lines = drawingLines(run.out);
            // The drawing line still counts its replacements, plus one failure for the output that
            // was not written.
            EXPECT_TRUE(lines.size() == 1 && lines[0].startsWith(drawing + QStringLiteral(": "))
                && lines[0].endsWith(QLatin1String(" replacements, 1 failure")))
                << c.name << ": " << run.out.toStdString();
            // A plain file that was not forced keeps its content; a link is only checked to still
            // be a link.
            if (!c.link) {
                EXPECT_EQ(bytesOf(at), "precious") << c.name;
            }
        }
    }
}

// Two drawings of one run whose output paths are one: the first is written, the second fails
// before anything is written, whichever worker would have saved first.
TEST(CliPipeline, TwoDrawingsWithOneOutputPathWriteTheFirstAndFailTheSecond)
{
    QTemporaryDir dir;
    const QString first
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("a/x.vsdx")));
    const QString second
        = copyFixture("nested-groups.vsdx", dir.filePath(QStringLiteral("b/x.vsdx")));
    const QByteArray secondBefore = bytesOf(second);
    const QString output = dir.filePath(QStringLiteral("out"));
    // --jobs 2 lets both drawings be worked on at once. The expected rule follows argument order,
    // not which worker saves first.
    const CliRun run = runCli({ QStringLiteral("--jobs"), QStringLiteral("2"),
        QStringLiteral("--output"), output, QStringLiteral("--find"), QStringLiteral("a"),
        QStringLiteral("--replace"), QStringLiteral("A"), first, second });
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("brimwell-cli: ") + second
        + QStringLiteral(": not written: its output path ") + output
        + QStringLiteral("/x.vsdx is that of drawing 1 of this run\n")))
        << run.err.toStdString();
    const QStringList lines = drawingLines(run.out);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    // The second drawing is reported with 0 replacements and 1 failure.
    EXPECT_TRUE(lines[1].endsWith(QLatin1String(": 0 replacements, 1 failure")))
        << lines[1].toStdString();
    EXPECT_EQ(bytesOf(second), secondBefore);
    // "TAnk" is "Tank" with its lowercase a replaced, which shows the output holds the first
    // drawing's changed copy.
    EXPECT_TRUE(IndependentReader::text(output + QStringLiteral("/x.vsdx"))
                    .contains(QLatin1String("TAnk T-1")));
}

TEST(CliPipeline, BackupKeepsTheOriginalAndIsNeverReplaced)
{
    QTemporaryDir dir;
    const QString drawing
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    const QString other = copyFixture("background-page.vdx", dir.filePath(QStringLiteral("b.vdx")));
    const QByteArray original = bytesOf(drawing);
    const QByteArray otherOriginal = bytesOf(other);
    const QString unchanged
        = copyFixture("nested-groups.vsdx", dir.filePath(QStringLiteral("c.vsdx")));

    // c.vsdx has no "Tank", so it is expected to stay unwritten and get no backup.
    const CliRun first = runCli({ QStringLiteral("--backup"), QStringLiteral(".orig"),
        QStringLiteral("--find"), QStringLiteral("Tank"), QStringLiteral("--replace"),
        QStringLiteral("Silo"), drawing, other, unchanged });
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    // Each backup holds the drawing as it was before the first run.
    EXPECT_EQ(bytesOf(drawing + QStringLiteral(".orig")), original);
    EXPECT_EQ(bytesOf(other + QStringLiteral(".orig")), otherOriginal);
    EXPECT_TRUE(IndependentReader::text(drawing).contains(QLatin1String("Silo T-1")));
    // A drawing that does not change is not written, so it needs no backup.
    EXPECT_FALSE(QFile::exists(unchanged + QStringLiteral(".orig")));

    // The second run would replace the backups: each drawing fails and stays as it is.
    const QByteArray changed = bytesOf(drawing);
    // Both drawings changed in the first run already have a .orig backup, so this run must fail
    // each of them rather than replace a backup.
    const CliRun second = runCli({ QStringLiteral("--backup"), QStringLiteral(".orig"),
        QStringLiteral("--find"), QStringLiteral("Silo"), QStringLiteral("--replace"),
        QStringLiteral("Bin"), drawing, other });
    // The message names the backup that is in the way.
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QLatin1String("a.vsdx.orig"))) << second.err.toStdString();
    // The drawing keeps the state from the first run, and both backups keep the original bytes.
    EXPECT_EQ(bytesOf(drawing), changed);
    EXPECT_EQ(bytesOf(drawing + QStringLiteral(".orig")), original);
    EXPECT_EQ(bytesOf(other + QStringLiteral(".orig")), otherOriginal);
    // Five files: three drawings and two backups. Any further file, hidden ones included, left in
    // the folder by the failed run would change the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5)
        << QDir(dir.path())
               .entryList(QDir::Files | QDir::Hidden)
               .join(QLatin1Char(' '))
               .toStdString();
}

// The completion offers every option --help lists, and no other.
TEST(CliPipeline, BashCompletionKnowsEveryOption)
{
    if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
        GTEST_SKIP() << "bash is not installed";
    const CliRun help = runCli({ QStringLiteral("--help") });
    QStringList helpOptions;
    // Captures a long option of lowercase letters and hyphens, or a one-character short option,
    // where it stands at the line start or after a space or comma.
    const QRegularExpression option(QStringLiteral("(?:^|[ ,])(--[a-z-]+|-[a-zA-Z0-9])\\b"),
        QRegularExpression::MultilineOption);
    for (const QString &line : QString::fromUtf8(help.out).split(QLatin1Char('\n'))) {
        // Only help lines that begin with two spaces and a dash list options.
        if (!line.startsWith(QLatin1String("  -")))
            continue;
        // What follows the first three spaces is taken as the description and cut off, so options
        // merely mentioned in descriptions are not collected.
        auto matches = option.globalMatch(line.section(QLatin1String("   "), 0, 0));
        while (matches.hasNext())
            helpOptions << matches.next().captured(1);
    }
    helpOptions.sort();
    // Guards against a help text that yields no options, which would let the comparison below pass
    // trivially.
    ASSERT_TRUE(helpOptions.contains(QLatin1String("--files-from")));

    // Loads the completion script as $0 and sets COMP_WORDS from the given words, with the cursor
    // on the last word. It then calls _brimwell_cli and prints COMPREPLY one entry per line,
    // sorted for comparison.
    auto complete = [](const QString &words) {
        QProcess bash;
        bash.start(QStringLiteral("bash"),
            { QStringLiteral("-c"),
                QStringLiteral(
                    "source \"$0\"; COMP_WORDS=(%1); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                    "_brimwell_cli; printf '%s\\n' \"${COMPREPLY[@]}\"")
                    .arg(words),
                QStringLiteral(BRIMWELL_COMPLETION) });
        EXPECT_TRUE(bash.waitForFinished(30000));
        QStringList words_ = QString::fromUtf8(bash.readAllStandardOutput())
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        words_.sort();
        return words_;
    };
    EXPECT_EQ(complete(QStringLiteral("brimwell-cli -")), helpOptions);
    // In a comma-separated value only the part after the last comma is completed, and the part
    // before it is kept in the reply.
    EXPECT_EQ(complete(QStringLiteral("brimwell-cli --in text,da")),
        QStringList { QStringLiteral("text,data") });
    EXPECT_EQ(complete(QStringLiteral("brimwell-cli --in links,a")),
        QStringList { QStringLiteral("links,all") });
}

// bash, driven as it drives a completion: COMP_WORDS as it splits the line (at spaces and at =),
// and the reply read back one entry a line.
QStringList completeIn(const QString &folder, const QString &words)
{
    QProcess bash;
    bash.setWorkingDirectory(folder);
    bash.start(QStringLiteral("bash"),
        { QStringLiteral("-c"),
            QStringLiteral("source \"$0\"; COMP_WORDS=(%1); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                           "_brimwell_cli; printf '%s\\n' \"${COMPREPLY[@]}\"")
                .arg(words),
            QStringLiteral(BRIMWELL_COMPLETION) });
    EXPECT_TRUE(bash.waitForFinished(30000));
    // The completion must print nothing on standard error, for example no message from a command
    // it runs.
    EXPECT_EQ(QString::fromUtf8(bash.readAllStandardError()), QString());
    QStringList reply = QString::fromUtf8(bash.readAllStandardOutput())
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    reply.sort();
    return reply;
}

// A name with spaces is one candidate, not one per word; --in= completes like --in.
TEST(CliPipeline, BashCompletionKeepsNamesWithSpacesWholeAndCompletesAfterEquals)
{
    if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
        GTEST_SKIP() << "bash is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Région Île/Nord")));
    copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("Région Île/Plan A.vsdx")));
    copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("Rapport.vsdx")));
    // Words in single quotes hold their spaces. The expected reply gives names without quotes or
    // backslashes, one entry per name. A short option taking a file is completed like its long
    // form, per the -o case.
    const struct
    {
        const char *words;
        QStringList reply;
    } cases[] = {
        { "brimwell-cli Ré", { QStringLiteral("Région Île") } },
        { "brimwell-cli 'Région Île/'",
            { QStringLiteral("Région Île/Nord"), QStringLiteral("Région Île/Plan A.vsdx") } },
        { "brimwell-cli --report 'Région Île/P'", { QStringLiteral("Région Île/Plan A.vsdx") } },
        { "brimwell-cli -o 'Région'", { QStringLiteral("Région Île") } },
        { "brimwell-cli --in = te", { QStringLiteral("text") } },
        { "brimwell-cli --in = text,da", { QStringLiteral("text,data") } },
        // When = is no word break, the word is replaced whole.
        { "brimwell-cli --in=li", { QStringLiteral("--in=links") } },
        { "brimwell-cli --sets='Région Île/P'",
            { QStringLiteral("--sets=Région Île/Plan A.vsdx") } },
        { "brimwell-cli -j", { QStringLiteral("-j") } },
    };
    for (const auto &c : cases) {
        // Each case runs in dir, so relative names complete against the created files.
        EXPECT_EQ(completeIn(dir.path(), QString::fromUtf8(c.words)), c.reply) << c.words;
    }
}

// Same-named drawings of two folders keep their folders under --output, as cp --parents keeps
// them, so neither is refused for the other's output path.
TEST(CliPipeline, OutputKeepsTheFolderEachDrawingCameFrom)
{
    QTemporaryDir dir;
    const QString north = copyFixture(
        "background-page.vsdx", dir.filePath(QStringLiteral("Région Île/Nord/Plan.vsdx")));
    const QString south
        = copyFixture("background-page.vdx", dir.filePath(QStringLiteral("sud/Plan.vsdx")));
    const QString named
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("loose/one.vsdx")));
    const QByteArray northBefore = bytesOf(north);
    // Run from dir with relative paths: a folder with spaces, a path that leaves dir through ..
    // and comes back through dir's own name, and one loose file.
    const CliRun run = runCli(
        { QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("-e"), QStringLiteral("Tank"),
            QStringLiteral("-r"), QStringLiteral("Silo"), QStringLiteral("Région Île"),
            QStringLiteral("../") + QFileInfo(dir.path()).fileName() + QStringLiteral("/sud"),
            QStringLiteral("loose/one.vsdx") },
        {}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A clean run prints nothing on standard error.
    EXPECT_EQ(run.err, QString());
    // "../x/sud" leads out of the output folder: what leads above the current folder is dropped.
    const QString tmpName = QFileInfo(dir.path()).fileName();
    const QMap<QString, QByteArray> written = treeOf(dir.filePath(QStringLiteral("out")));
    // The folder argument keeps its own path. The loose file keeps only its name. "../x/sud"
    // becomes "x/sud" once the part leading above the current folder is dropped.
    EXPECT_EQ(written.keys(),
        (QStringList { QStringLiteral("Région Île/Nord/Plan.vsdx"), QStringLiteral("one.vsdx"),
            tmpName + QStringLiteral("/sud/Plan.vsdx") }));
    for (const QString &name : written.keys()) {
        EXPECT_TRUE(IndependentReader::text(dir.filePath(QStringLiteral("out/") + name))
                        .contains(QLatin1String("Silo T-1")))
            << name.toStdString();
    }
    // The sources are untouched: the north original keeps its bytes, and the south original still
    // reads Tank.
    EXPECT_EQ(bytesOf(north), northBefore);
    EXPECT_TRUE(IndependentReader::text(south).contains(QLatin1String("Tank T-1")));
}

// The pairs may come from a pipe, and the report may go into one; the lines of the run then go
// to standard error, so that standard output holds the report alone.
TEST(CliPipeline, SetsFromStandardInputAndTheReportToStandardOutput)
{
    QTemporaryDir dir;
    const QString drawing
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    // Pairs come one to a line as find::replace, with CRLF and LF both accepted. Five replacements
    // in total are expected from the two pairs.
    const CliRun fromPipe = runCli({ QStringLiteral("--sets"), QStringLiteral("-"), drawing },
        QByteArray("Tank::Silo\r\nPump::Fan\n"));
    EXPECT_EQ(fromPipe.exitCode, 0) << fromPipe.err.toStdString();
    EXPECT_TRUE(fromPipe.out.startsWith(drawing.toUtf8() + ": 5 replacements\n"))
        << fromPipe.out.toStdString();
    const QString text = IndependentReader::text(drawing);
    EXPECT_TRUE(text.contains(QLatin1String("Silo T-1"))) << text.toStdString();
    // Case-sensitive: no capitalised Pump is left anywhere in the drawing's text.
    EXPECT_FALSE(text.contains(QLatin1String("Pump"), Qt::CaseSensitive)) << text.toStdString();

    for (const char *format : { "csv", "jsonl" }) {
        SCOPED_TRACE(format);
        const CliRun run
            = runCli({ QStringLiteral("-n"), QStringLiteral("--report"), QStringLiteral("-"),
                QStringLiteral("--report-format"), QLatin1String(format), QStringLiteral("-e"),
                QStringLiteral("Silo"), QStringLiteral("-r"), QStringLiteral("Tank"), drawing });
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // CSV gives a header row and one data row; JSON Lines gives one object.
        const QList<QByteArray> records = run.out.trimmed().split('\n');
        if (QByteArray(format) == "csv") {
            ASSERT_EQ(records.size(), 2) << run.out.toStdString();
            EXPECT_TRUE(records[0].startsWith("file,page,")) << run.out.toStdString();
            // The data row starts with the drawing's path as its first field.
            EXPECT_TRUE(records[1].startsWith(drawing.toUtf8() + ",")) << run.out.toStdString();
        } else {
            ASSERT_EQ(records.size(), 1) << run.out.toStdString();
            const QJsonObject record = QJsonDocument::fromJson(records[0]).object();
            EXPECT_EQ(record[QStringLiteral("file")].toString(), drawing);
            EXPECT_TRUE(record[QStringLiteral("after")].toString().contains(QLatin1String("Tank")));
        }
        // With the report on standard output, the drawing line and the summary move to standard
        // error, and the summary says nothing was saved.
        EXPECT_EQ(run.err,
            drawing
                + QStringLiteral(": 1 replacement\n1 drawing, 1 to change, 1 replacement (dry "
                                 "run: nothing saved), 0 drawings with failures\n"));
    }
}
