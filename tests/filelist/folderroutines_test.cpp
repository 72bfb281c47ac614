/*
 * Tests three folder routines: Main::CleanPath on runs of slashes, AddFolder::WildcardMatch on
 * case, dots and characters beyond U+FFFF, and the order in which AddFolder::GetFilesInFolder
 * lists a real temporary folder. The tests share no state; only the last one touches the disk.
 */
#include "filelist/folderroutines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

void touch(const QString &path)
{
    // Creates the parent folder first. section(..., 0, -2) drops the last '/'-separated part, so
    // "/tmp/x/A/top.vsd" gives "/tmp/x/A". Opening WriteOnly then leaves an empty file, which is
    // closed when the QFile goes out of scope.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(FolderRoutines, CleanPathCollapsesDoubledSeparators)
{
    // The last cases show that in a relative path a run of three or four slashes is expected to
    // leave two, while a leading run leaves one.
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
    // Streaming c.path names the failing case in the test output.
    for (const auto &c : cases)
        EXPECT_EQ(Main::CleanPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.clean)) << c.path;
}

TEST(FolderRoutines, WildcardsIgnoreCaseAndStarDotStarMatchesEverything)
{
    EXPECT_TRUE(AddFolder::WildcardMatch(QStringLiteral("*.vsd"), QStringLiteral("PLAN.VSD")));
    EXPECT_FALSE(AddFolder::WildcardMatch(QStringLiteral("*.vsd"), QStringLiteral("plan.vsdx")));
    // "*.*" must also take a name that has no dot at all.
    EXPECT_TRUE(AddFolder::WildcardMatch(QStringLiteral("*.*"), QStringLiteral("noextension")));
    EXPECT_TRUE(AddFolder::WildcardMatch(QStringLiteral("*"), QStringLiteral("a.b")));
    EXPECT_TRUE(AddFolder::WildcardMatch(QStringLiteral("?.vs?"), QStringLiteral("a.vsx")));
    // "+" is a plain character here, so "v+d" matches only those three characters and not "vvd".
    EXPECT_FALSE(AddFolder::WildcardMatch(QStringLiteral("*.v+d"), QStringLiteral("a.vvd")));
    // A character beyond U+FFFF is one character, whatever its halves.
    EXPECT_TRUE(AddFolder::WildcardMatch(
        QStringLiteral("plans ?.vsd"), QStringLiteral("plans \U0001F4D0.vsd")));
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
    // The expected order comes from the same rule: a case-blind compare, with ties broken by
    // case-sensitive operator< on UTF-16 units. For example, "A.vsd" comes before "a.vsd" because
    // 0x41 < 0x61.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const int order = QString::compare(a, b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    EXPECT_EQ(AddFolder::GetFilesInFolder(dir.path(), QStringLiteral("*")), expected);
}
