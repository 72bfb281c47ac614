#include "core/nativename.h"
#include "filelist/folderroutines.h"
#include "scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void touch(const QString &path)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

QStringList relative(const QStringList &paths, const QString &base)
{
    QStringList result;
    for (const QString &path : paths)
        result << path.mid(base.size() + 1);
    return result;
}

void noYield() { }

} // namespace

TEST(FolderRoutines, CleanPathCollapsesDoubledSeparators)
{
    const struct
    {
        const char *path;
        const char *clean;
    } cases[] = {
        { "/home/a//b.vsd", "/home/a/b.vsd" },
        { "//server/share//a.vsd", "/server/share/a.vsd" },
        { "///a.vsd", "/a.vsd" },
        { "a///b", "a//b" },
        { "a////b", "a//b" },
        { "/a/b.vsd", "/a/b.vsd" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Main::CleanPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.clean)) << c.path;
}

TEST(FolderRoutines, WildcardsIgnoreCaseAndStarDotStarMatchesEverything)
{
    EXPECT_TRUE(AddFolder::WildcardMatch(QStringLiteral("*.vsd"), QStringLiteral("PLAN.VSD")));
    EXPECT_FALSE(AddFolder::WildcardMatch(QStringLiteral("*.vsd"), QStringLiteral("plan.vsdx")));
    EXPECT_TRUE(AddFolder::WildcardMatch(QStringLiteral("*.*"), QStringLiteral("noextension")));
    EXPECT_TRUE(AddFolder::WildcardMatch(QStringLiteral("*"), QStringLiteral("a.b")));
    EXPECT_TRUE(AddFolder::WildcardMatch(QStringLiteral("?.vs?"), QStringLiteral("a.vsx")));
    EXPECT_FALSE(AddFolder::WildcardMatch(QStringLiteral("*.v+d"), QStringLiteral("a.vvd")));
}

TEST(FolderRoutines, BadNameCharactersAreThoseTheCodePageCannotHoldOrControls)
{
    EXPECT_FALSE(AddFolder::HasBadNameChars(QStringLiteral("Plans 2024 é")));
    EXPECT_TRUE(AddFolder::HasBadNameChars(QStringLiteral("日本")));
    EXPECT_TRUE(AddFolder::HasBadNameChars(QStringLiteral("a\tb")));
    EXPECT_TRUE(AddFolder::HasBadNameChars(QStringLiteral("price€")));
    EXPECT_TRUE(AddFolder::HasBadNameChars(QStringLiteral("what?")));
}

TEST(FolderRoutines, TreeIsScannedLevelByLevelWithItsSkipRules)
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
    QFile::setPermissions(a + QStringLiteral("/.readonly.vsd"), QFile::ReadOwner);
    touch(a + QStringLiteral("/.hiddenfolder/inside.vsd"));
    touch(a + QStringLiteral("/日本/skipped.vsd"));

    ScriptedPrompter prompter;
    const QStringList found
        = AddFolder::filesInFolderTree(a, QStringLiteral("*.vsd"), prompter, noYield);
    EXPECT_EQ(relative(found, a),
        QStringList({ QStringLiteral(".readonly.vsd"), QStringLiteral("top.vsd"),
            QStringLiteral(".hiddenfolder/inside.vsd"), QStringLiteral("B/middle.VSD"),
            QStringLiteral("D/side.vsd"), QStringLiteral("B/C/deep.vsd") }));
    EXPECT_TRUE(prompter.records().empty());

    const QStringList all = AddFolder::filesInFolderTree(
        a + QStringLiteral("/B/"), QStringLiteral("*.*"), prompter, noYield);
    EXPECT_EQ(relative(all, a),
        QStringList({ QStringLiteral("B/middle.VSD"), QStringLiteral("B/notes.txt"),
            QStringLiteral("B/C/deep.vsd") }));
}

// A folder's files come in the order of Qt's case-blind comparison, ties broken by case,
// whether their names are plain ASCII (compared as bytes) or not.
TEST(FolderRoutines, FilesOfAFolderAreSortedAsQtComparesNamesWithoutCase)
{
    const QStringList names = { QStringLiteral("b.vsd"), QStringLiteral("A.vsd"),
        QStringLiteral("a.vsd"), QStringLiteral("_x.vsd"), QStringLiteral("[x.vsd"),
        QStringLiteral("Z.vsd"), QStringLiteral("ab.vsd"), QStringLiteral("AB.vsd"),
        QStringLiteral("a.vsdx"), QStringLiteral("Ärger.vsd"), QStringLiteral("ärger.vsd"),
        QStringLiteral("éa.vsd"), QStringLiteral("E.vsd"), QStringLiteral("1.vsd"),
        QStringLiteral("Ωmega.vsd"), QStringLiteral("ω.vsd"), QStringLiteral("~1.vsd") };
    QTemporaryDir dir;
    for (const QString &name : names)
        touch(dir.filePath(name));
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const int order = QString::compare(a, b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    EXPECT_EQ(AddFolder::GetFilesInFolder(dir.path(), QStringLiteral("*")), expected);
}

TEST(FolderRoutines, NamesThatAreNotUtf8AreListedWithTheirBytes)
{
    // Latin-1 "é" and "ô" (0xE9, 0xF4) are no UTF-8; 0x81 is no character of the code page.
    QTemporaryDir dir;
    const QByteArray a = QFile::encodeName(dir.filePath(QStringLiteral("A")));
    const QList<QByteArray> folders = { a, a + "/d\xE9p\xF4t", a + "/bad\x81" };
    for (const QByteArray &folder : folders)
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0) << folder.toStdString();
    const QList<QByteArray> files = { a + "/caf\xE9.vsdx", a + "/d\xE9p\xF4t/n\xE9.vsdx",
        a + "/bad\x81/skipped.vsdx", a + "/plain.vsdx" };
    for (const QByteArray &file : files) {
        const int descriptor = ::open(file.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(descriptor, 0) << file.toStdString();
        ::close(descriptor);
    }

    ScriptedPrompter prompter;
    QList<QByteArray> found;
    for (const QString &path : AddFolder::filesInFolderTree(
             QFile::decodeName(a), QStringLiteral("*.vsdx"), prompter, noYield))
        found << NativeName::encode(path);
    // A folder whose name the code page cannot hold is skipped with its tree, as any other.
    EXPECT_EQ(found, QList<QByteArray>({ files[0], files[3], files[1] }));
    EXPECT_TRUE(AddFolder::IsExistingFile(NativeName::decode(files[0])));
    EXPECT_TRUE(prompter.records().empty());
}

TEST(FolderRoutines, LinkedFolderLoopsAreEnteredOnce)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    touch(a + QStringLiteral("/B/b.vsd"));
    ASSERT_EQ(::symlink(QFile::encodeName(a).constData(),
                  QFile::encodeName(a + QStringLiteral("/B/up")).constData()),
        0);
    ASSERT_EQ(::symlink(QFile::encodeName(a).constData(),
                  QFile::encodeName(a + QStringLiteral("/B/again")).constData()),
        0);
    ScriptedPrompter prompter;
    int yields = 0;
    const QStringList found
        = AddFolder::filesInFolderTree(a, QStringLiteral("*"), prompter, [&] { ++yields; });
    EXPECT_EQ(relative(found, a), QStringList({ QStringLiteral("B/b.vsd") }));
    EXPECT_GT(yields, 0);
}

TEST(FolderRoutines, LinksToFoldersAreEnteredOnlyWhenAskedAndOnlyInsideTheTree)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    touch(a + QStringLiteral("/a.vsd"));
    touch(a + QStringLiteral("/B/b.vsd"));
    touch(a + QStringLiteral("/B/C/deep/d.vsd"));
    touch(dir.filePath(QStringLiteral("outside/far.vsd")));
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
        { "/root", QStringLiteral("/") },
    };
    for (const auto &link : links) {
        ASSERT_EQ(::symlink(QFile::encodeName(link.target).constData(),
                      QFile::encodeName(a + QLatin1String(link.link)).constData()),
            0)
            << link.link;
    }

    ScriptedPrompter prompter;
    EXPECT_EQ(relative(AddFolder::filesInFolderTree(a, QStringLiteral("*"), prompter, noYield), a),
        QStringList({ QStringLiteral("a.vsd"), QStringLiteral("B/b.vsd"),
            QStringLiteral("B/C/deep/d.vsd") }));
    // Each real folder once, where the scan meets it first.
    EXPECT_EQ(relative(AddFolder::filesInFolderTree(a, QStringLiteral("*"), prompter, noYield,
                           AddFolder::FolderLinks::InsideTree),
                  a),
        QStringList(
            { QStringLiteral("a.vsd"), QStringLiteral("B/b.vsd"), QStringLiteral("link/d.vsd") }));
    EXPECT_TRUE(prompter.records().empty());
}

TEST(FolderRoutines, AFolderThatCannotBeListedIsDropped)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder rights do not bind the superuser";
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    touch(a + QStringLiteral("/a.vsd"));
    touch(a + QStringLiteral("/Locked/x.vsd"));
    QFile::setPermissions(a + QStringLiteral("/Locked"), QFileDevice::Permissions());
    ScriptedPrompter prompter;
    const QStringList found
        = AddFolder::filesInFolderTree(a, QStringLiteral("*"), prompter, noYield);
    QFile::setPermissions(
        a + QStringLiteral("/Locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(relative(found, a), QStringList({ QStringLiteral("a.vsd") }));
    EXPECT_TRUE(prompter.records().empty());
}
