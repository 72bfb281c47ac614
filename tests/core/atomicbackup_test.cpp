#include "core/atomicfile.h"
#include "core/failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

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

// Clears the injected fault however the test ends.
struct FaultGuard
{
    ~FaultGuard() { AtomicFile::fault = nullptr; }
};

} // namespace

TEST(AtomicFileBackup, KeepsTheOldFileBesideTheNewOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.vsdx"));
    const QString backup = path + QStringLiteral(".orig");
    writeFile(path, "old");
    AtomicFile::write(path, "new", nullptr, backup);
    EXPECT_EQ(bytesOf(path), "new");
    EXPECT_EQ(bytesOf(backup), "old");
}

TEST(AtomicFileBackup, AnExistingBackupIsNeverReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.vsdx"));
    const QString backup = path + QStringLiteral(".orig");
    writeFile(path, "old");
    writeFile(backup, "older");
    try {
        AtomicFile::write(path, "new", nullptr, backup);
        FAIL() << "no failure";
    } catch (const Failure &failure) {
        EXPECT_TRUE(failure.description().contains(QLatin1String("a.vsdx.orig")));
    }
    EXPECT_EQ(bytesOf(path), "old");
    EXPECT_EQ(bytesOf(backup), "older");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Where no hard link can be made the backup is a copy; a backup made for a save that then
// fails is taken back, so the next run is not refused for it.
TEST(AtomicFileBackup, IsACopyWhereLinksFailAndGoesWhenTheSaveFails)
{
    for (const bool failRename : { false, true }) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.vsdx"));
        const QString backup = path + QStringLiteral(".orig");
        writeFile(path, QByteArray(200000, 'x'));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        FaultGuard guard;
        AtomicFile::fault = [&](AtomicFile::Step step, qint64, qint64 &) {
            if (step == AtomicFile::Step::Backup)
                return EPERM; // as on a file system without hard links
            if (step == AtomicFile::Step::Rename && failRename)
                return EIO;
            return 0;
        };
        if (failRename) {
            EXPECT_THROW(AtomicFile::write(path, "new", nullptr, backup), Failure);
            EXPECT_EQ(bytesOf(path), QByteArray(200000, 'x'));
            EXPECT_FALSE(QFile::exists(backup));
        } else {
            AtomicFile::write(path, "new", nullptr, backup);
            EXPECT_EQ(bytesOf(backup), QByteArray(200000, 'x'));
            EXPECT_EQ(bytesOf(path), "new");
            // A copy, not a second name of the old file.
            struct stat status = {};
            ASSERT_EQ(::stat(QFile::encodeName(backup).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0640u);
            EXPECT_EQ(status.st_nlink, 1u);
        }
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), failRename ? 1 : 2);
    }
}

TEST(AtomicFileBackup, ALinkedBackupGoesWhenTheSaveFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.vsdx"));
    const QString backup = path + QStringLiteral(".orig");
    writeFile(path, "old");
    FaultGuard guard;
    AtomicFile::fault = [](AtomicFile::Step step, qint64, qint64 &) {
        return step == AtomicFile::Step::Rename ? EIO : 0;
    };
    EXPECT_THROW(AtomicFile::write(path, "new", nullptr, backup), Failure);
    EXPECT_EQ(bytesOf(path), "old");
    EXPECT_FALSE(QFile::exists(backup));
}
