#include <QDir>
#include <QFile>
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
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

QString corpus(const char *name)
{
    return QStringLiteral(BRIMWELL_CORPUS_DIR "/") + QLatin1String(name);
}

QString copyCorpus(const char *name, const QString &target)
{
    QDir().mkpath(target.section(QLatin1Char('/'), 0, -2));
    EXPECT_TRUE(QFile::copy(corpus(name), target)) << name;
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text libvisio's reader shows for the drawing: proof that another program reads it.
QString shownText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("vsd2text"), {path});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << path.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(CliEndToEnd, UsageErrorsExitWithTwoAndTouchNothing)
{
    QTemporaryDir dir;
    const QString drawing = copyCorpus("poi-test.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    const QByteArray before = bytesOf(drawing);
    const QList<QStringList> cases = {
        {QStringLiteral("--frobnicate"), drawing},
        {drawing},
        {QStringLiteral("--sets"), dir.filePath(QStringLiteral("missing.txt")), drawing},
    };
    for (const QStringList &arguments : cases) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage: brimwell-cli"))
                    || run.err.contains(QStringLiteral("cannot read the sets file")))
            << run.err.toStdString();
    }
    EXPECT_EQ(bytesOf(drawing), before);

    const CliRun help = runCli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--dry-run")));
}

TEST(CliEndToEnd, AFolderStandsForItsTreeAndOtherFilesAreSkippedWithANote)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("drawings"));
    const QString top = copyCorpus("poi-test.vsdx", root + QStringLiteral("/top.vsdx"));
    const QString deep = copyCorpus("pyvsdx-test1.vsdx", root + QStringLiteral("/sub/deep.vsdx"));
    writeFile(root + QStringLiteral("/sub/notes.txt"), "Nothing to see");

    const CliRun run = runCli({QStringLiteral("--find"), QStringLiteral("test"),
                            QStringLiteral("--replace"), QStringLiteral("trial"), root});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("skipped, not a drawing by its extension: ")
                                 + root + QStringLiteral("/sub/notes.txt")))
        << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(top + QStringLiteral(": "))) << run.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith(deep + QStringLiteral(": "))) << run.out.toStdString();
    EXPECT_FALSE(lines[0].startsWith(top + QStringLiteral(": 0 "))) << run.out.toStdString();

    const QString shown = shownText(top);
    EXPECT_TRUE(shown.contains(QStringLiteral("This is a trial."))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("This is a test."))) << shown.toStdString();
}

TEST(CliEndToEnd, SetsFileInUtf16IsAppliedInOrder)
{
    QTemporaryDir dir;
    const QString drawing = copyCorpus("poi-test.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    const QString sets = dir.filePath(QStringLiteral("sets.txt"));
    const QString text = QStringLiteral("fancy;plain\r\nplain;très simple\r\nno separator here\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    writeFile(sets, bytes);

    const CliRun run = runCli({QStringLiteral("--sets"), sets, QStringLiteral("--separator"),
                            QStringLiteral(";"), drawing});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString shown = shownText(drawing);
    EXPECT_TRUE(shown.contains(QStringLiteral("Nothing très simple."))) << shown.toStdString();
}

TEST(CliEndToEnd, DryRunReportsButLeavesEveryFileUnchanged)
{
    QTemporaryDir dir;
    const QString a = copyCorpus("poi-test.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    const QString b = copyCorpus("pyvsdx-test2.vsdx", dir.filePath(QStringLiteral("b.vsdx")));
    const QByteArray beforeA = bytesOf(a);
    const QByteArray beforeB = bytesOf(b);

    const CliRun run = runCli({QStringLiteral("--dry-run"), QStringLiteral("--find"),
                            QStringLiteral("shape"), QStringLiteral("--replace"),
                            QStringLiteral("form"), a, b});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(b + QStringLiteral(": ")));
    EXPECT_FALSE(run.out.contains(b + QStringLiteral(": 0 replacements"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("dry run"))) << run.out.toStdString();
    EXPECT_EQ(bytesOf(a), beforeA);
    EXPECT_EQ(bytesOf(b), beforeB);
}

TEST(CliEndToEnd, AFailingDrawingGivesStatusOneAndTheOthersAreStillProcessed)
{
    QTemporaryDir dir;
    const QString first = copyCorpus("poi-test.vsdx", dir.filePath(QStringLiteral("1.vsdx")));
    const QString binary = copyCorpus("poi-44501.vsd", dir.filePath(QStringLiteral("2.vsd")));
    const QString last = copyCorpus("poi-test.vsdx", dir.filePath(QStringLiteral("3.vsdx")));
    const QByteArray binaryBefore = bytesOf(binary);

    const CliRun run = runCli({QStringLiteral("--find"), QStringLiteral("fancy"),
                            QStringLiteral("--replace"), QStringLiteral("plain"), first, binary,
                            last});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Application Error: ")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("in Skelder2021/08/31.Visio1.ReplaceByFileXY at line ")))
        << run.err.toStdString();
    EXPECT_EQ(bytesOf(binary), binaryBefore);
    EXPECT_TRUE(shownText(first).contains(QStringLiteral("Nothing plain.")));
    EXPECT_TRUE(shownText(last).contains(QStringLiteral("Nothing plain.")));
}

TEST(CliEndToEnd, OneJobAndTwoJobsGiveTheSameResults)
{
    const char *names[] = {"poi-test.vsdx", "pyvsdx-test2.vsdx", "officeimo-DrawingWithSomeShapes.vsdx",
                           "drawio-utf8.vsdx", "pyvsdx-test1.vsdx"};
    QTemporaryDir one;
    QTemporaryDir two;
    for (const char *name : names) {
        copyCorpus(name, one.filePath(QLatin1String(name)));
        copyCorpus(name, two.filePath(QLatin1String(name)));
    }
    const QStringList common = {QStringLiteral("--find"), QStringLiteral("e"),
                                QStringLiteral("--replace"), QStringLiteral("3")};
    const CliRun serial = runCli(common + QStringList{QStringLiteral("--jobs"), QStringLiteral("1"),
                                                   one.path()});
    const CliRun parallel = runCli(common + QStringList{QStringLiteral("--jobs"),
                                                     QStringLiteral("2"), two.path()});
    EXPECT_EQ(serial.exitCode, 0) << serial.err.toStdString();
    EXPECT_EQ(parallel.exitCode, 0) << parallel.err.toStdString();
    EXPECT_EQ(QString(serial.out).replace(one.path(), QStringLiteral("<dir>")),
              QString(parallel.out).replace(two.path(), QStringLiteral("<dir>")));
    for (const char *name : names)
        EXPECT_EQ(shownText(one.filePath(QLatin1String(name))),
                  shownText(two.filePath(QLatin1String(name))))
            << name;
}
