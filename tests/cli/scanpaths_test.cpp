// brimwell-cli on the paths a folder holds: names that are not UTF-8, folders of any name,
// symbolic links, folders it cannot read, and files the window's scan leaves out.
#include "cli/messages.h"
#include "independentreader.h"
#include "oddfolders.h"
#include "testdrawings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ShellRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs brimwell-cli through the shell, so that arguments (a glob, say) can name files by bytes
// that a QString would not keep.
ShellRun runInShell(const QString &arguments, const QString &workingDirectory)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("exec \"$0\" ") + arguments,
            QStringLiteral(BRIMWELL_CLI) });
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

QByteArray nativePath(const QTemporaryDir &dir, const QByteArray &relative)
{
    return QFile::encodeName(dir.path()) + '/' + relative;
}

// Copies a fixture drawing to a path given as bytes.
void copyFixtureTo(const char *name, const QByteArray &target)
{
    QFile source(TestDrawings::fixture(QLatin1String(name)));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const int descriptor = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(descriptor, 0) << target.toStdString();
    EXPECT_EQ(::write(descriptor, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(descriptor);
}

// The texts vsd2text reads in the drawing at a path given as bytes, through a plain-named link
// to it (the tool is handed its path as text).
QStringList textLinesAt(const QTemporaryDir &dir, const QByteArray &path)
{
    const QString plain = dir.filePath(
        QStringLiteral("plain-name.") + QString::fromLatin1(path.mid(path.lastIndexOf('.') + 1)));
    QFile::remove(plain);
    EXPECT_EQ(::link(path.constData(), QFile::encodeName(plain).constData()), 0);
    return IndependentReader::textLines(plain);
}

QStringList pumpsReplaced(QStringList lines)
{
    for (QString &line : lines)
        line.replace(QStringLiteral("pump"), QStringLiteral("fan"), Qt::CaseInsensitive);
    return lines;
}

} // namespace

TEST(CliScanPaths, ADrawingWhoseNameIsNotUtf8IsProcessedThroughItsFolderAndByName)
{
    // "café.vsdx" and "dépôt/né.vdx" as Latin-1 wrote them: 0xE9, 0xF4 are no UTF-8.
    QTemporaryDir dir;
    const QByteArray top = nativePath(dir, "drawings/caf\xE9.vsdx");
    const QByteArray deep = nativePath(dir, "drawings/d\xE9p\xF4t/n\xE9.vdx");
    ASSERT_EQ(::mkdir(nativePath(dir, "drawings").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(nativePath(dir, "drawings/d\xE9p\xF4t").constData(), 0755), 0);
    copyFixtureTo("background-page.vsdx", top);
    copyFixtureTo("formatted-runs-and-field.vdx", deep);
    const QStringList topBefore = IndependentReader::textLines(
        TestDrawings::fixture(QStringLiteral("background-page.vsdx")));
    const QStringList deepBefore = IndependentReader::textLines(
        TestDrawings::fixture(QStringLiteral("formatted-runs-and-field.vdx")));

    const ShellRun folder
        = runInShell(QStringLiteral("--find pump --replace fan drawings"), dir.path());
    EXPECT_EQ(folder.exitCode, 0) << folder.err.toStdString();
    EXPECT_EQ(folder.err, QByteArray()) << folder.err.toStdString();
    // Each line names the file by its own bytes, so a script can take it as it stands.
    EXPECT_EQ(folder.out,
        QByteArray("drawings/caf\xE9.vsdx: 4 replacements\n"
                   "drawings/d\xE9p\xF4t/n\xE9.vdx: 3 replacements\n"
                   "2 drawings, 2 changed, 7 replacements, 0 drawings with failures\n"));
    EXPECT_EQ(textLinesAt(dir, top), pumpsReplaced(topBefore));
    EXPECT_EQ(textLinesAt(dir, deep), pumpsReplaced(deepBefore));

    // Named directly, through a glob the shell expands to the name's bytes.
    const ShellRun named
        = runInShell(QStringLiteral("--find fan --replace pump drawings/caf*.vsdx"), dir.path());
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_EQ(named.out,
        QByteArray("drawings/caf\xE9.vsdx: 4 replacements\n"
                   "1 drawing, 1 changed, 4 replacements, 0 drawings with failures\n"));
    EXPECT_EQ(textLinesAt(dir, top),
        pumpsReplaced(topBefore).replaceInStrings(QStringLiteral("fan"), QStringLiteral("pump")));
}

TEST(CliScanPaths, FollowLinksEntersOnlyLinksToFoldersInsideTheTree)
{
    QTemporaryDir dir;
    const QByteArray tree = nativePath(dir, "tree");
    for (const char *folder : { "tree", "tree/sub", "tree/sub/deep", "outside" })
        ASSERT_EQ(::mkdir(nativePath(dir, folder).constData(), 0755), 0) << folder;
    copyFixtureTo("background-page.vsdx", tree + "/a.vsdx");
    copyFixtureTo("formatted-runs-and-field.vdx", tree + "/sub/deep/d.vdx");
    copyFixtureTo("background-page.vdx", nativePath(dir, "outside/o.vdx"));
    const struct
    {
        const char *link;
        QByteArray target;
    } links[] = {
        { "/current", tree + "/sub/deep" }, // inside, and met first through the link
        { "/sub/up", ".." }, // a loop back to the top
        { "/out", nativePath(dir, "outside") },
        { "/sub/escape", "../../outside" },
        { "/root", "/" },
    };
    for (const auto &link : links)
        ASSERT_EQ(::symlink(link.target.constData(), (tree + link.link).constData()), 0)
            << link.link;

    // Dry runs: whatever a fault would make them enter, nothing is changed.
    const struct
    {
        const char *name;
        QString option;
        QByteArray out;
    } cases[] = {
        { "without --follow-links, no link to a folder is entered", QString(),
            "tree/a.vsdx: 4 replacements\n"
            "tree/sub/deep/d.vdx: 3 replacements\n"
            "2 drawings, 2 to change, 7 replacements (dry run: nothing saved), 0 drawings with "
            "failures\n" },
        { "with it, only the link that stays inside the tree, and each folder once",
            QStringLiteral("--follow-links "),
            "tree/a.vsdx: 4 replacements\n"
            "tree/current/d.vdx: 3 replacements\n"
            "2 drawings, 2 to change, 7 replacements (dry run: nothing saved), 0 drawings with "
            "failures\n" },
    };
    for (const auto &c : cases) {
        const ShellRun run = runInShell(QStringLiteral("--dry-run ") + c.option
                + QStringLiteral("--find pump --replace fan tree"),
            dir.path());
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.err.toStdString();
        EXPECT_EQ(run.out, c.out) << c.name;
    }

    const ShellRun help = runInShell(QStringLiteral("--help"), dir.path());
    EXPECT_TRUE(help.out.contains("links to folders in it are not followed unless --follow-links"))
        << help.out.toStdString();
}

namespace {

// Runs brimwell-cli with these arguments, as the user setpriv makes when asUser is not empty.
ShellRun runCli(const QStringList &arguments, const QStringList &asUser = {})
{
    QProcess process;
    if (asUser.isEmpty())
        process.start(QStringLiteral(BRIMWELL_CLI), arguments);
    else
        process.start(QStringLiteral("setpriv"),
            asUser + QStringList { QStringLiteral(BRIMWELL_CLI) } + arguments);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

QStringList linesOf(const QByteArray &output)
{
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString copyDrawing(const QString &target)
{
    return TestDrawings::copy(
        TestDrawings::fixture(QStringLiteral("background-page.vsdx")), target);
}

const QStringList dryRunPumpToFan = { QStringLiteral("--dry-run"), QStringLiteral("--find"),
    QStringLiteral("pump"), QStringLiteral("--replace"), QStringLiteral("fan") };

} // namespace

TEST(CliScanPaths, FoldersOfAnyNameOrPathLengthAreWalkedWhole)
{
    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("tree"));
    QStringList expected;
    for (const OddFolders::Folder &folder : OddFolders::of(top)) {
        const QString drawing = copyDrawing(
            top + QLatin1Char('/') + folder.relative + QStringLiteral("/drawing.vsdx"));
        // A name with a line break is quoted, as the printer's own test shows.
        expected << Messages::shownPath(drawing) + QStringLiteral(": 4 replacements");
    }

    const ShellRun run = runCli(dryRunPumpToFan + QStringList { top });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QByteArray()) << run.err.toStdString();
    QStringList lines = linesOf(run.out);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeLast(),
        QStringLiteral("8 drawings, 8 to change, 32 replacements (dry run: nothing saved), 0 "
                       "drawings with failures"));
    lines.sort();
    expected.sort();
    EXPECT_EQ(lines, expected);
}

TEST(CliScanPaths, AFolderTheCallerMayNotReadIsToldAndTheRunEndsWithStatusOne)
{
    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("tree"));
    const QString plain = copyDrawing(top + QStringLiteral("/plain/a.vsdx"));
    copyDrawing(top + QStringLiteral("/Locked/x.vsdx"));
    copyDrawing(top + QStringLiteral("/NoSearch/y.vsdx"));
    const QByteArray locked = QFile::encodeName(top + QStringLiteral("/Locked"));
    const QByteArray noSearch = QFile::encodeName(top + QStringLiteral("/NoSearch"));
    // The superuser reads every folder: the run is made as nobody, to whom the folders are
    // another user's.
    QStringList asUser;
    if (::geteuid() == 0) {
        asUser = { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups") };
        if (QProcess::execute(
                QStringLiteral("setpriv"), asUser + QStringList { QStringLiteral("true") })
            != 0)
            GTEST_SKIP() << "setpriv cannot run a program as another user here";
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        // The drawing the run may read is its own, in a folder of its own: the dry run goes as
        // far as writing the new file beside it.
        for (const QString &own : { plain, top + QStringLiteral("/plain") })
            ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(locked.constData(), 0700), 0);
        ASSERT_EQ(::chmod(noSearch.constData(), 0704), 0);
    } else {
        ASSERT_EQ(::chmod(locked.constData(), 0), 0);
        ASSERT_EQ(::chmod(noSearch.constData(), 0400), 0);
    }

    const ShellRun run = runCli(dryRunPumpToFan + QStringList { top }, asUser);
    ::chmod(locked.constData(), 0755);
    ::chmod(noSearch.constData(), 0755);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(linesOf(run.err),
        QStringList({ QStringLiteral("brimwell-cli: ") + top
                + QStringLiteral("/Locked: cannot read the folder: Permission denied"),
            QStringLiteral("brimwell-cli: ") + top
                + QStringLiteral("/NoSearch: cannot read the folder: Permission denied") }));
    EXPECT_EQ(linesOf(run.out),
        QStringList({ plain + QStringLiteral(": 4 replacements"),
            QStringLiteral("1 drawing, 1 to change, 4 replacements (dry run: nothing saved), 0 "
                           "drawings with failures, 2 folders could not be read") }));
}

TEST(CliScanPaths, FilesTheWindowsScanLeavesOutAreToldOneByOne)
{
    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("tree"));
    const QString plain = copyDrawing(top + QStringLiteral("/a.vsdx"));
    const QString lock = copyDrawing(top + QStringLiteral("/~$a.vsdx"));
    const QString hidden = copyDrawing(top + QStringLiteral("/.draft.vsdx"));
    const QString readOnly = copyDrawing(top + QStringLiteral("/.kept.vsdx"));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadOther));
    const QString notes = top + QStringLiteral("/.notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    const ShellRun run = runCli(dryRunPumpToFan + QStringList { QStringLiteral("-v"), top });
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // A hidden drawing that is read-only is taken, and refused as the run would refuse it.
    EXPECT_EQ(linesOf(run.err),
        QStringList({ QStringLiteral("brimwell-cli: ") + hidden
                + QStringLiteral(": skipped, hidden and not read-only"),
            QStringLiteral("brimwell-cli: ") + notes
                + QStringLiteral(": skipped, not a drawing by its extension"),
            QStringLiteral("brimwell-cli: ") + lock
                + QStringLiteral(": skipped, its name starts with \"~\""),
            QStringLiteral("brimwell-cli: ") + readOnly
                + QStringLiteral(": \".kept.vsdx\" could not be saved: the file is read-only. "
                                 "The file has not been changed.") }));
    EXPECT_EQ(linesOf(run.out),
        QStringList({ readOnly + QStringLiteral(": 0 replacements, 1 failure"),
            plain + QStringLiteral(": 4 replacements"),
            QStringLiteral("2 drawings, 1 to change, 4 replacements (dry run: nothing saved), 1 "
                           "drawing with failures") }));
    // Without --verbose, the file that is no drawing by its name goes untold.
    const ShellRun normal = runCli(dryRunPumpToFan + QStringList { top });
    EXPECT_FALSE(normal.err.contains(QFile::encodeName(notes))) << normal.err.toStdString();
    EXPECT_EQ(linesOf(normal.err).size(), 3) << normal.err.toStdString();

    // What the filter leaves out is not told.
    const ShellRun filtered = runCli(
        dryRunPumpToFan + QStringList { QStringLiteral("--exclude"), QStringLiteral(".*"), top });
    EXPECT_EQ(filtered.exitCode, 0) << filtered.err.toStdString();
    EXPECT_EQ(linesOf(filtered.err),
        QStringList({ QStringLiteral("brimwell-cli: ") + lock
            + QStringLiteral(": skipped, its name starts with \"~\"") }));
}

// A file is taken by its whole extension, letter case ignored: a piece of one ("m" of "vsdm",
// "st" of "vst") or none after the dot is no drawing's.
TEST(CliScanPaths, ExtensionsAreComparedWholeIgnoringCase)
{
    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("tree"));
    const QString drawing = copyDrawing(top + QStringLiteral("/x.VSDX"));
    QStringList told;
    for (const char *name :
        { "analysis.m", "deps.d", "start.s", "notes.", "report.v", "data.sx", "Makefile.st" }) {
        const QString path = top + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a drawing\n");
        told << QStringLiteral("brimwell-cli: ") + path
                + QStringLiteral(": skipped, not a drawing by its extension");
    }

    const ShellRun run = runCli(dryRunPumpToFan + QStringList { QStringLiteral("--verbose"), top });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList errors = linesOf(run.err);
    errors.sort();
    told.sort();
    EXPECT_EQ(errors, told);
    EXPECT_EQ(linesOf(run.out),
        QStringList({ drawing + QStringLiteral(": 4 replacements"),
            QStringLiteral("1 drawing, 1 to change, 4 replacements (dry run: nothing saved), 0 "
                           "drawings with failures") }));
}
