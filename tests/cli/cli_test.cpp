#include "independentreader.h"
#include "testdrawings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(BRIMWELL_CLI), arguments);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return { process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
        QString::fromLocal8Bit(process.readAllStandardError()) };
}

QString copyCorpus(const char *name, const QString &target)
{
    return TestDrawings::copy(TestDrawings::corpusFile(QLatin1String(name)), target);
}

QString copyFixture(const char *name, const QString &target)
{
    return TestDrawings::copy(TestDrawings::fixture(QLatin1String(name)), target);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Text in UTF-16, little-endian, after its byte-order mark, as Windows editors save it.
QByteArray utf16WithMark(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

// A file the engine refuses by its first bytes: the compound-file signature of the binary
// format.
QString writeBinaryDrawing(const QString &path)
{
    writeFile(path, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    return path;
}

QStringList linesOf(const QString &output)
{
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(CliEndToEnd, UsageErrorsExitWithTwoAndTouchNothing)
{
    QTemporaryDir dir;
    const QString drawing
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    const QByteArray before = bytesOf(drawing);
    const QList<QStringList> cases = {
        { QStringLiteral("--frobnicate"), drawing },
        { drawing },
        { QStringLiteral("--sets"), dir.filePath(QStringLiteral("missing.txt")), drawing },
    };
    for (const QStringList &arguments : cases) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage: brimwell-cli"))
            || run.err.contains(QStringLiteral("cannot read the sets file")))
            << run.err.toStdString();
    }
    EXPECT_EQ(bytesOf(drawing), before);

    const CliRun help = runCli({ QStringLiteral("--help") });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--dry-run")));
}

TEST(CliEndToEnd, AFolderStandsForItsTreeAndOtherFilesAreSkippedWithANote)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("drawings"));
    const QString top = copyCorpus("poi-test.vsdx", root + QStringLiteral("/top.vsdx"));
    const QString deep = copyCorpus("pyvsdx-test1.vsdx", root + QStringLiteral("/sub/deep.vsdx"));
    writeFile(root + QStringLiteral("/sub/notes.txt"), "Nothing to see");

    const CliRun run = runCli({ QStringLiteral("--find"), QStringLiteral("test"),
        QStringLiteral("--replace"), QStringLiteral("trial"), root });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("skipped, not a drawing by its extension: ") + root
        + QStringLiteral("/sub/notes.txt")))
        << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(top + QStringLiteral(": "))) << run.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith(deep + QStringLiteral(": "))) << run.out.toStdString();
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
    writeFile(sets,
        utf16WithMark(QStringLiteral("fancy;plain\r\nplain;très simple\r\nno separator here\r\n")));

    const CliRun run = runCli({ QStringLiteral("--sets"), sets, QStringLiteral("--separator"),
        QStringLiteral(";"), drawing });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString shown = IndependentReader::text(drawing);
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
    EXPECT_TRUE(run.out.contains(b + QStringLiteral(": ")));
    EXPECT_FALSE(run.out.contains(b + QStringLiteral(": 0 replacements"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("dry run"))) << run.out.toStdString();
    EXPECT_EQ(bytesOf(a), beforeA);
    EXPECT_EQ(bytesOf(b), beforeB);
}

TEST(CliEndToEnd, AFailingDrawingGivesStatusOneAndTheOthersAreStillProcessed)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    QTemporaryDir dir;
    const QString first = copyCorpus("poi-test.vsdx", dir.filePath(QStringLiteral("1.vsdx")));
    const QString binary = copyCorpus("poi-44501.vsd", dir.filePath(QStringLiteral("2.vsd")));
    const QString last = copyCorpus("poi-test.vsdx", dir.filePath(QStringLiteral("3.vsdx")));
    const QByteArray binaryBefore = bytesOf(binary);

    const CliRun run = runCli({ QStringLiteral("--find"), QStringLiteral("fancy"),
        QStringLiteral("--replace"), QStringLiteral("plain"), first, binary, last });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Application Error: ")));
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("in Skelder2021/08/31.Visio1.ReplaceByFileXY at line ")))
        << run.err.toStdString();
    EXPECT_EQ(bytesOf(binary), binaryBefore);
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
    const QStringList common = { QStringLiteral("--find"), QStringLiteral("e"),
        QStringLiteral("--replace"), QStringLiteral("3") };
    const CliRun serial = runCli(
        common + QStringList { QStringLiteral("--jobs"), QStringLiteral("1"), one.path() });
    const CliRun parallel = runCli(
        common + QStringList { QStringLiteral("--jobs"), QStringLiteral("2"), two.path() });
    EXPECT_EQ(serial.exitCode, 0) << serial.err.toStdString();
    EXPECT_EQ(parallel.exitCode, 0) << parallel.err.toStdString();
    EXPECT_EQ(QString(serial.out).replace(one.path(), QStringLiteral("<dir>")),
        QString(parallel.out).replace(two.path(), QStringLiteral("<dir>")));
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

    const CliRun run = runCli({ QStringLiteral("--find"), QStringLiteral("pump"),
        QStringLiteral("--replace"), QStringLiteral("impeller"), root });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("skipped, not a drawing by its extension: ") + root
        + QStringLiteral("/sub/notes.txt")))
        << run.err.toStdString();
    // Any case by default; the members of members stay out of reach without --all-levels.
    EXPECT_EQ(linesOf(run.out),
        QStringList(
            { top + QStringLiteral(": 4 replacements"), deep + QStringLiteral(": 2 replacements"),
                QStringLiteral("2 drawings, 6 replacements, 0 drawings with failures") }));
    const QString station = QStringLiteral("impeller station \u2013 Süd");
    EXPECT_EQ(IndependentReader::textLines(top),
        QStringList({ station, QStringLiteral("impeller P-101"),
            QStringLiteral("Tank T-1, fed by the impeller"), station,
            QStringLiteral("Service the impeller every 90 days"), station }));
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

    const CliRun run = runCli(
        { QStringLiteral("--all-levels"), QStringLiteral("--match-case"), QStringLiteral("--find"),
            QStringLiteral("Pump"), QStringLiteral("--replace"), QStringLiteral("Fan"), drawing });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(drawing + QStringLiteral(": 3 replacements\n")))
        << run.out.toStdString();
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
    writeFile(sets,
        utf16WithMark(
            QStringLiteral("pump;motor\r\nmotor;très petit moteur\r\nno separator here\r\n")));

    const CliRun run = runCli({ QStringLiteral("--sets"), sets, QStringLiteral("--separator"),
        QStringLiteral(";"), drawing });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(IndependentReader::textLines(drawing),
        QStringList({ QStringLiteral("Main très petit moteur runs at high pressure, check "
                                     "the très petit moteur daily"),
            QStringLiteral("Part P-101 of the spare très petit moteur") }));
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
    EXPECT_EQ(linesOf(run.out),
        QStringList(
            { a + QStringLiteral(": 2 replacements"), b + QStringLiteral(": 3 replacements"),
                QStringLiteral("2 drawings, 5 replacements (dry run: nothing saved), "
                               "0 drawings with failures") }));
    EXPECT_EQ(bytesOf(a), beforeA);
    EXPECT_EQ(bytesOf(b), beforeB);
}

TEST(CliOnFixtureDrawings, FailingDrawingsGiveStatusOneAndTheOthersAreStillProcessed)
{
    QTemporaryDir dir;
    const QString first
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("1.vsdx")));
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
    for (const QString &failed : { binary, damaged }) {
        EXPECT_TRUE(run.err.contains(
            QStringLiteral("Application Error: \"") + QFileInfo(failed).fileName()))
            << run.err.toStdString();
    }
    EXPECT_EQ(
        run.err.count(QStringLiteral("in Skelder2021/08/31.Visio1.ReplaceByFileXY at line 104")), 2)
        << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral(", 2 drawings with failures\n")))
        << run.out.toStdString();
    EXPECT_EQ(bytesOf(binary), binaryBefore);
    EXPECT_EQ(bytesOf(damaged), damagedBefore);
    EXPECT_TRUE(
        IndependentReader::text(first).contains(QStringLiteral("Service the fan every 90 days")));
    EXPECT_TRUE(
        IndependentReader::text(last).contains(QStringLiteral("Part P-101 of the spare fan")));
}

TEST(CliOnFixtureDrawings, OneJobAndTwoJobsGiveTheSameResults)
{
    const QStringList names = TestDrawings::fixtureNames();
    ASSERT_GE(names.size(), 4);
    QTemporaryDir one;
    QTemporaryDir two;
    for (const QString &name : names) {
        TestDrawings::copy(TestDrawings::fixture(name), one.filePath(name));
        TestDrawings::copy(TestDrawings::fixture(name), two.filePath(name));
    }
    const QStringList common = { QStringLiteral("--all-levels"), QStringLiteral("--find"),
        QStringLiteral("e"), QStringLiteral("--replace"), QStringLiteral("3") };
    const CliRun serial = runCli(
        common + QStringList { QStringLiteral("--jobs"), QStringLiteral("1"), one.path() });
    const CliRun parallel = runCli(
        common + QStringList { QStringLiteral("--jobs"), QStringLiteral("2"), two.path() });
    EXPECT_EQ(serial.exitCode, 0) << serial.err.toStdString();
    EXPECT_EQ(parallel.exitCode, 0) << parallel.err.toStdString();
    EXPECT_EQ(linesOf(serial.out).size(), names.size() + 1) << serial.out.toStdString();
    EXPECT_FALSE(serial.out.contains(QStringLiteral(": 0 replacements")))
        << serial.out.toStdString();
    EXPECT_EQ(QString(serial.out).replace(one.path(), QStringLiteral("<dir>")),
        QString(parallel.out).replace(two.path(), QStringLiteral("<dir>")));
    for (const QString &name : names) {
        const QString shown = IndependentReader::text(one.filePath(name));
        EXPECT_FALSE(shown.contains(QLatin1Char('e'))) << name.toStdString();
        EXPECT_EQ(shown, IndependentReader::text(two.filePath(name))) << name.toStdString();
    }
}
