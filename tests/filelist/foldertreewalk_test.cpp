// The folder walk both programs scan folders with: its order, its rules, what it reports, and
// that it reads a folder only when it comes to it.
#include "filelist/foldertreewalk.h"

#include "core/failure.h"
#include "core/nativename.h"
#include "oddfolders.h"
#include "scriptedprompter.h"
#include "testnames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using AddFolder::FolderLinks;
using AddFolder::FolderTreeWalk;
using AddFolder::WalkEntry;
using AddFolder::WalkRules;

namespace {

// The same helper as in the other walk tests: make the parent folder, then create an empty file.
void touch(const QString &path)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// One entry as a line of a transcript, its path relative to base.
QString line(const WalkEntry &entry, const QString &base)
{
    // Drops base and the '/' after it, so with base "/tmp/x" the path "/tmp/x/A/top.vsd" becomes
    // "A/top.vsd". The entry's path must begin with base followed by '/'.
    const QString path = entry.path.mid(base.size() + 1);
    switch (entry.kind) {
    case WalkEntry::Kind::File:
        return path;
    case WalkEntry::Kind::TildeName:
        return QStringLiteral("left out, ~: ") + path;
    case WalkEntry::Kind::HiddenWritable:
        return QStringLiteral("left out, hidden: ") + path;
    case WalkEntry::Kind::UnreadableFolder:
        return QStringLiteral("cannot read ") + path + QStringLiteral(": ") + entry.reason();
    }
    // Reached only for a kind the switch does not name.
    return {};
}

// Everything a walk of top gives, relative to base.
QStringList walkLines(const QString &top, const QString &base, const WalkRules &rules = {},
    const std::function<void()> &yield = {})
{
    // Each test must finish without the walk asking or telling the user anything, which the
    // prompter's empty record list confirms below.
    ScriptedPrompter prompter;
    FolderTreeWalk walk(top, rules, prompter, yield);
    QStringList lines;
    // next() returns an empty optional once the whole tree has been given, which ends the loop.
    while (const std::optional<WalkEntry> entry = walk.next())
        lines << line(*entry, base);
    EXPECT_TRUE(prompter.records().empty());
    return lines;
}

// Sets only the pattern and leaves every other rule at its default.
WalkRules withPattern(const QString &pattern)
{
    WalkRules rules;
    rules.pattern = pattern;
    return rules;
}

} // namespace

// The expected list shows a breadth-first walk. First come A's own files, then those of its
// subfolders in sorted order (.hiddenfolder, B, D), then B/C. Files the pattern rejects, such as
// notes.txt, are not reported at all. A "~" name or a writable dot-file is reported as left out.
TEST(FolderTreeWalk, GivesEachLevelInTurnWithTheWindowsRulesAndTellsWhatItLeftOut)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    touch(a + QStringLiteral("/top.vsd"));
    touch(a + QStringLiteral("/B/middle.VSD"));
    touch(a + QStringLiteral("/B/C/deep.vsd"));
    touch(a + QStringLiteral("/D/side.vsd"));
    touch(a + QStringLiteral("/B/notes.txt"));
    touch(a + QStringLiteral("/~$lock.vsd"));
    touch(a + QStringLiteral("/.hidden.vsd"));
    touch(a + QStringLiteral("/.readonly.vsd"));
    // Once it is read-only, the dot-file no longer counts as hidden and writable, so the walk
    // takes it.
    QFile::setPermissions(a + QStringLiteral("/.readonly.vsd"), QFile::ReadOwner);
    touch(a + QStringLiteral("/.hiddenfolder/inside.vsd"));
    touch(a + QStringLiteral("/.hidden.txt"));

    // A's files, then those of each first-level folder in order, then the second level; a
    // read-only dot-file and a dot-folder are taken.
    EXPECT_EQ(walkLines(a, dir.path(), withPattern(QStringLiteral("*.vsd"))),
        QStringList(
            { QStringLiteral("left out, hidden: A/.hidden.vsd"), QStringLiteral("A/.readonly.vsd"),
                QStringLiteral("A/top.vsd"), QStringLiteral("left out, ~: A/~$lock.vsd"),
                QStringLiteral("A/.hiddenfolder/inside.vsd"), QStringLiteral("A/B/middle.VSD"),
                QStringLiteral("A/D/side.vsd"), QStringLiteral("A/B/C/deep.vsd") }));

    // Without the window's rules every file that matches is taken.
    WalkRules everything;
    // The default pattern evidently takes every name, since the .txt files appear in the list
    // below.
    everything.leaveOutLockAndHiddenFiles = false;
    // A trailing "/" on the top folder gives the same relative paths, with no doubled separator.
    EXPECT_EQ(walkLines(a + QStringLiteral("/"), dir.path(), everything),
        QStringList({ QStringLiteral("A/.hidden.txt"), QStringLiteral("A/.hidden.vsd"),
            QStringLiteral("A/.readonly.vsd"), QStringLiteral("A/top.vsd"),
            QStringLiteral("A/~$lock.vsd"), QStringLiteral("A/.hiddenfolder/inside.vsd"),
            QStringLiteral("A/B/middle.VSD"), QStringLiteral("A/B/notes.txt"),
            QStringLiteral("A/D/side.vsd"), QStringLiteral("A/B/C/deep.vsd") }));
}

// The parameter is an index into the list that OddFolders::of builds.
class OddFolder : public testing::TestWithParam<size_t>
{
};

TEST_P(OddFolder, isEnteredLikeAnyOther)
{
    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("tree"));
    // The list is rebuilt under this test's own top folder, and folder.why names the case in any
    // failure.
    const OddFolders::Folder folder = OddFolders::of(top)[GetParam()];
    SCOPED_TRACE(folder.why);
    touch(top + QLatin1Char('/') + folder.relative + QStringLiteral("/drawing.vsdx"));
    touch(top + QStringLiteral("/top.vsdx"));
    EXPECT_EQ(walkLines(top, top),
        QStringList(
            { QStringLiteral("top.vsdx"), folder.relative + QStringLiteral("/drawing.vsdx") }));
}

// The count comes from OddFolders::of(QString()), so it must equal the count for any top folder,
// or the indices in the test would not line up.
INSTANTIATE_TEST_SUITE_P(FolderTreeWalk, OddFolder,
    testing::Range(size_t(0), OddFolders::of(QString()).size()),
    [](const testing::TestParamInfo<size_t> &info) {
        // Each instance is named after its why sentence.
        return TestNames::fromSentence(OddFolders::of(QString())[info.param].why);
    });

TEST(FolderTreeWalk, TheWholeTreeOfOddFoldersIsWalked)
{
    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("tree"));
    QStringList expected;
    for (const OddFolders::Folder &folder : OddFolders::of(top)) {
        touch(top + QLatin1Char('/') + folder.relative + QStringLiteral("/drawing.vsdx"));
        expected << folder.relative + QStringLiteral("/drawing.vsdx");
    }
    // Checks that some folder reaches OddFolders::longPathLength, so the walk really meets the
    // longest path.
    qsizetype longest = 0;
    for (const OddFolders::Folder &folder : OddFolders::of(top))
        longest = std::max(longest, top.size() + 1 + folder.relative.size());
    ASSERT_EQ(longest, OddFolders::longPathLength);
    QStringList found = walkLines(top, top);
    // Only the set of files found matters here, not the order the walk gives them in, so both
    // lists are sorted.
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
}

TEST(FolderTreeWalk, NamesThatAreNotUtf8AreWalkedWithTheirBytes)
{
    // Latin-1 "é" and "ô" (0xE9, 0xF4) are no UTF-8; 0x81 is no character of the code page.
    QTemporaryDir dir;
    // Raw bytes are appended to the encoded base, and the POSIX calls below create the names with
    // exactly those bytes.
    const QByteArray a = QFile::encodeName(dir.filePath(QStringLiteral("A")));
    const QList<QByteArray> folders = { a, a + "/d\xE9p\xF4t", a + "/bad\x81" };
    for (const QByteArray &folder : folders)
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0) << folder.toStdString();
    const QList<QByteArray> files = { a + "/caf\xE9.vsdx", a + "/d\xE9p\xF4t/n\xE9.vsdx",
        a + "/bad\x81/inside.vsdx", a + "/plain.vsdx" };
    for (const QByteArray &file : files) {
        const int descriptor = ::open(file.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(descriptor, 0) << file.toStdString();
        ::close(descriptor);
    }

    ScriptedPrompter prompter;
    FolderTreeWalk walk(QFile::decodeName(a), withPattern(QStringLiteral("*.vsdx")), prompter);
    QList<QByteArray> found;
    while (const std::optional<WalkEntry> entry = walk.next()) {
        EXPECT_EQ(entry->kind, WalkEntry::Kind::File);
        // NativeName::encode turns the walk's path back into bytes, so the comparison checks that
        // each name comes back byte for byte.
        found << NativeName::encode(entry->path);
    }
    // The files of A come first ("caf\xE9" before "plain"), then the folders in order: "bad\x81"
    // before "d\xE9p\xF4t".
    EXPECT_EQ(found, QList<QByteArray>({ files[0], files[3], files[2], files[1] }));
    EXPECT_TRUE(prompter.records().empty());
}

TEST(FolderTreeWalk, LinkedFolderLoopsAreEnteredOnce)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    touch(a + QStringLiteral("/B/b.vsd"));
    for (const char *link : { "/B/up", "/B/again" })
        ASSERT_EQ(::symlink(QFile::encodeName(a).constData(),
                      QFile::encodeName(a + QLatin1String(link)).constData()),
            0);
    // Both links lead back to A, which was already entered, so following them adds nothing and the
    // walk still ends.
    WalkRules inside;
    inside.links = FolderLinks::InsideTree;
    EXPECT_EQ(walkLines(a, a, inside), QStringList({ QStringLiteral("B/b.vsd") }));
}

TEST(FolderTreeWalk, LinksToFoldersAreEnteredOnlyWhenAskedAndOnlyInsideTheTree)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    touch(a + QStringLiteral("/a.vsd"));
    touch(a + QStringLiteral("/B/b.vsd"));
    touch(a + QStringLiteral("/B/C/deep/d.vsd"));
    touch(dir.filePath(QStringLiteral("outside/far.vsd")));
    touch(dir.filePath(QStringLiteral("A2/beside.vsd")));
    const struct
    {
        const char *link;
        QString target;
    } links[] = {
        { "/link", a + QStringLiteral("/B/C/deep") }, // inside the tree, and met first here
        { "/B/up", a }, // back to the top: a loop
        { "/B/back", QStringLiteral("../B") }, // relative, to the folder it lies in
        { "/out", dir.filePath(QStringLiteral("outside")) },
        { "/B/escape", QStringLiteral("../../outside") }, // relative, out of the tree
        { "/sibling", dir.filePath(QStringLiteral("A2")) }, // its name only starts as the tree's
        { "/root", QStringLiteral("/") },
    };
    for (const auto &link : links) {
        ASSERT_EQ(::symlink(QFile::encodeName(link.target).constData(),
                      QFile::encodeName(a + QLatin1String(link.link)).constData()),
            0)
            << link.link;
    }

    // With the default rules, links to folders are not followed, so only the real files are given.
    EXPECT_EQ(walkLines(a, a),
        QStringList({ QStringLiteral("a.vsd"), QStringLiteral("B/b.vsd"),
            QStringLiteral("B/C/deep/d.vsd") }));
    // Each real folder once, where the walk meets it first.
    WalkRules inside;
    inside.links = FolderLinks::InsideTree;
    // "link" lies at the first level and is met before B/C/deep at the third, so d.vsd is given
    // once, under link. The links leading outside A are not entered, and those leading to A or B
    // lead to folders already met.
    EXPECT_EQ(walkLines(a, a, inside),
        QStringList(
            { QStringLiteral("a.vsd"), QStringLiteral("B/b.vsd"), QStringLiteral("link/d.vsd") }));
}

// A folder is read when the walk comes to it: a folder made after the first file was given is
// still found, and one removed after it was met is told, not lost.
TEST(FolderTreeWalk, ReadsEachFolderOnlyWhenItComesToIt)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    touch(a + QStringLiteral("/a.vsd"));
    touch(a + QStringLiteral("/B/b.vsd"));
    touch(a + QStringLiteral("/B/C/c.vsd"));
    touch(a + QStringLiteral("/B/D/d.vsd"));

    ScriptedPrompter prompter;
    FolderTreeWalk walk(a, {}, prompter);
    // Returns "(end)" once the walk is done, so each step can be compared as a line.
    auto nextLine = [&] {
        const std::optional<WalkEntry> entry = walk.next();
        return entry ? line(*entry, a) : QStringLiteral("(end)");
    };
    EXPECT_EQ(nextLine(), QStringLiteral("a.vsd"));
    // B is read only after a.vsd has been given, so a folder made now is still found and comes
    // last among B's subfolders.
    touch(a + QStringLiteral("/B/New/n.vsd"));
    EXPECT_EQ(nextLine(), QStringLiteral("B/b.vsd"));
    // C was listed when B was read but is removed before it is read, so it is reported with ENOENT
    // instead of being skipped.
    ASSERT_TRUE(QDir(a + QStringLiteral("/B/C")).removeRecursively());
    EXPECT_EQ(nextLine(), QStringLiteral("cannot read B/C: ") + qt_error_string(ENOENT));
    EXPECT_EQ(nextLine(), QStringLiteral("B/D/d.vsd"));
    EXPECT_EQ(nextLine(), QStringLiteral("B/New/n.vsd"));
    EXPECT_EQ(nextLine(), QStringLiteral("(end)"));
    EXPECT_TRUE(prompter.records().empty());
}

TEST(FolderTreeWalk, AFolderTheUserMayNotReadIsTold)
{
    // The superuser ignores permission bits and would read both folders.
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder rights do not bind the superuser (the batch program's test runs "
                        "as another user)";
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    touch(a + QStringLiteral("/a.vsd"));
    touch(a + QStringLiteral("/Locked/x.vsd"));
    touch(a + QStringLiteral("/NoSearch/y.vsd"));
    // Locked has no rights at all. NoSearch can be listed but not entered without the execute bit.
    // Both are expected to give EACCES.
    QFile::setPermissions(a + QStringLiteral("/Locked"), QFileDevice::Permissions());
    QFile::setPermissions(a + QStringLiteral("/NoSearch"), QFile::ReadOwner);
    const QStringList lines = walkLines(a, a);
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Rights are restored before the check so that the temporary folder can still be removed when
    // the test ends.
    QFile::setPermissions(a + QStringLiteral("/Locked"), all);
    QFile::setPermissions(a + QStringLiteral("/NoSearch"), all);
    EXPECT_EQ(lines,
        QStringList({ QStringLiteral("a.vsd"),
            QStringLiteral("cannot read Locked: ") + qt_error_string(EACCES),
            QStringLiteral("cannot read NoSearch: ") + qt_error_string(EACCES) }));
}

TEST(FolderTreeWalk, YieldsOncePerFolderAndEveryFiveHundredFilesAndStopsWhenAsked)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    // Names 0000 to 1000 are padded to four digits, so the sorted order is also the numeric order.
    for (int i = 0; i < 1001; ++i)
        touch(a + QStringLiteral("/%1.vsd").arg(i, 4, 10, QLatin1Char('0')));
    touch(a + QStringLiteral("/B/b.vsd"));
    touch(a + QStringLiteral("/C/c.vsd"));

    // Three folders, and two more within the 1001 files of A.
    int yields = 0;
    // That is 1001 + 1 + 1 = 1003 files. There are five yields: one per folder (A, B, C), plus one
    // after the 500th and one after the 1000th file.
    EXPECT_EQ(walkLines(a, a, {}, [&] { ++yields; }).size(), 1003);
    EXPECT_EQ(yields, 5);

    // Told to stop at the second yield: the first 500 files and no more.
    ScriptedPrompter prompter;
    yields = 0;
    // The stop check is true once the second yield has happened, which comes after 500 files. From
    // then on next() gives nothing more, even when called again.
    FolderTreeWalk walk(
        a, {}, prompter, [&] { ++yields; }, [&] { return yields == 2; });
    int given = 0;
    while (walk.next())
        ++given;
    EXPECT_EQ(given, 500);
    EXPECT_TRUE(walk.wasStopped());
    EXPECT_FALSE(walk.next());
}

TEST(FolderTreeWalk, AFailureWhileYieldingIsReportedAsTheFolderScansAndTheWalkGoesOn)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    touch(a + QStringLiteral("/a.vsd"));
    touch(a + QStringLiteral("/B/b.vsd"));
    ScriptedPrompter prompter;
    // Lets the prompter answer the notice the walk raises for the failure.
    prompter.acknowledgeNotices();
    int yields = 0;
    // Throws only at the first yield, which belongs to A. The walk still gives both files and
    // shows exactly one message, starting with the failure's text.
    FolderTreeWalk walk(a, {}, prompter, [&] {
        if (++yields == 1)
            throw Failure(QStringLiteral("Out of memory"));
    });
    QStringList lines;
    while (const std::optional<WalkEntry> entry = walk.next())
        lines << line(*entry, a);
    EXPECT_EQ(lines, QStringList({ QStringLiteral("a.vsd"), QStringLiteral("B/b.vsd") }));
    ASSERT_EQ(prompter.messageTexts().size(), 1);
    EXPECT_TRUE(prompter.messageTexts()[0].startsWith(QStringLiteral(
        "Out of memory\r\nin Morvath2021/08/31.AddFolder.GetSubDirectories2016 at line 104")))
        << prompter.messageTexts()[0].toStdString();
}
