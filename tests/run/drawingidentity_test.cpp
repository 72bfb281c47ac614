/*
 * Checks that DrawingIdentity::earlier(path, index) gives back the index an earlier call recorded
 * for the same drawing, or nullopt when the drawing is new. One table of cases covers paths that
 * reach the first drawing by another spelling or link, and paths that must stay apart from it. A
 * second test checks that a save's freed inode, taken up by a new file, does not make that file
 * look like the saved drawing. A third checks that paths naming nothing are compared by their
 * spelling.
 */
#include "run/drawingidentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, so callers can write into folders that do not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Puts new bytes at path as a save does: a new file renamed over the old one, whose inode is
// then free for the next new file.
void saveOver(const QString &path, const QByteArray &bytes)
{
    // The temporary file sits in the same folder, so the rename stays on one file system and swaps
    // in the new inode at once.
    const QString temporary = path + u".tmp"_s;
    write(temporary, bytes);
    ASSERT_EQ(
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
}

void hardLink(const QString &from, const QString &to)
{
    // Gives the same inode a second name; link fails if the second name already exists.
    ASSERT_EQ(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
}

} // namespace

TEST(DrawingIdentity, TellsTheSecondNameOfADrawingAndNothingElse)
{
    const struct
    {
        const char *name;
        // Makes what the case needs in folder and gives the second path; the first is
        // folder/a.vsdx.
        std::function<QString(const QString &folder)> second;
        // True when the second path must give back index 0, the first drawing's.
        bool same;
    } cases[] = {
        { "the same path", [](const QString &folder) { return folder + u"/a.vsdx"_s; }, true },
        { "a dot folder and a double slash",
            [](const QString &folder) { return folder + u"/.//a.vsdx"_s; }, true },
        { "a way down and up again",
            [](const QString &folder) {
                // The kernel resolves "sub/.." only if sub exists, so it is made before the path
                // is used.
                QDir(folder).mkpath(u"sub"_s);
                return folder + u"/sub/../a.vsdx"_s;
            },
            true },
        { "a symbolic link to it",
            [](const QString &folder) {
                QFile::link(folder + u"/a.vsdx"_s, folder + u"/link.vsdx"_s);
                return folder + u"/link.vsdx"_s;
            },
            true },
        { "a folder above it reached through a link",
            [](const QString &folder) {
                // Links the whole folder under a sibling name, "drawings-link", so only a folder
                // above the file differs.
                QFile::link(folder, folder + u"-link"_s);
                return folder + u"-link/a.vsdx"_s;
            },
            true },
        { "a hard link",
            [](const QString &folder) {
                hardLink(folder + u"/a.vsdx"_s, folder + u"/hard.vsdx"_s);
                return folder + u"/hard.vsdx"_s;
            },
            true },
        { "a hard link whose other name was saved over since",
            [](const QString &folder) {
                // Built as in the plain hard-link case; the loop below saves over a.vsdx after it
                // is recorded, picking this case out by its name.
                hardLink(folder + u"/a.vsdx"_s, folder + u"/hard.vsdx"_s);
                return folder + u"/hard.vsdx"_s;
            },
            true },
        { "another file with the same bytes",
            [](const QString &folder) {
                // Same bytes but a different inode, so identity must not rest on content.
                write(folder + u"/b.vsdx"_s, "drawing");
                return folder + u"/b.vsdx"_s;
            },
            false },
        { "a sibling whose name extends the first's",
            [](const QString &folder) {
                // "a.vsdx2" starts with "a.vsdx", so a prefix comparison of paths would wrongly
                // match it.
                write(folder + u"/a.vsdx2"_s, "drawing");
                return folder + u"/a.vsdx2"_s;
            },
            false },
        { "a path that names nothing",
            [](const QString &folder) { return folder + u"/none.vsdx"_s; }, false },
    };
    for (const auto &c : cases) {
        // Each case gets its own temporary folder, so links and files from one case cannot reach
        // the next.
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"drawings"_s);
        write(folder + u"/a.vsdx"_s, "drawing");
        const QString second = c.second(folder);

        DrawingIdentity identity;
        // The first path is recorded as index 0; nothing earlier exists, so nullopt.
        EXPECT_EQ(identity.earlier(folder + u"/a.vsdx"_s, 0), std::nullopt) << c.name;
        // The save gives a.vsdx a new inode, while hard.vsdx keeps the old one, so the match must
        // come from what was recorded at index 0.
        if (std::string(c.name).find("saved over") != std::string::npos)
            saveOver(folder + u"/a.vsdx"_s, "changed");
        EXPECT_EQ(identity.earlier(second, 1), c.same ? std::optional<int>(0) : std::nullopt)
            << c.name;
    }
}

TEST(DrawingIdentity, NewFilesAreNeverTakenForDrawingsWhoseInodesASaveFreed)
{
    QTemporaryDir dir;
    // Many files make it likely that the inodes freed in the second loop are reused by the new
    // files.
    constexpr int count = 200;
    DrawingIdentity identity;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(u"old%1.vsdx"_s.arg(i));
        write(path, "drawing");
        ASSERT_EQ(identity.earlier(path, i), std::nullopt);
    }
    // Each save frees the inode of the file it replaces; the new files made after take them.
    for (int i = 0; i < count; ++i) {
        saveOver(dir.filePath(u"old%1.vsdx"_s.arg(i)), "saved");
        const QString path = dir.filePath(u"new%1.vsdx"_s.arg(i));
        write(path, "drawing");
        // Each new file may sit on an inode a recorded drawing once had; it must still count as
        // new.
        EXPECT_EQ(identity.earlier(path, count + i), std::nullopt) << path.toStdString();
    }
    // And the saved drawings are still the drawings they were.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(identity.earlier(dir.filePath(u"old%1.vsdx"_s.arg(i)), 2 * count + i), i);
}

TEST(DrawingIdentity, APathThatNamesNothingIsKnownByItsSpelling)
{
    DrawingIdentity identity;
    EXPECT_EQ(identity.earlier(u"/no/such/folder/a.vsdx"_s, 0), std::nullopt);
    // The "./" spelling names the same path as index 0, though neither exists.
    EXPECT_EQ(identity.earlier(u"/no/such/folder/./a.vsdx"_s, 1), 0);
    EXPECT_EQ(identity.earlier(u"/no/such/folder/b.vsdx"_s, 2), std::nullopt);
}
