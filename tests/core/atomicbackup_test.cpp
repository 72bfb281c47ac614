#include "core/atomicfile.h"
#include "core/failure.h"
#include "core/originalfile.h"
#include "scriptedfilehooks.h"
#include "testnames.h"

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

using Step = FileHooks::Step;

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
        ScriptedFileHooks hooks;
        hooks.onFault = [&](Step step, qint64, qint64 &) {
            if (step == Step::Backup)
                return EPERM; // as on a file system without hard links
            if (step == Step::Rename && failRename)
                return EIO;
            return 0;
        };
        if (failRename) {
            EXPECT_THROW(AtomicFile::write(path, "new", nullptr, backup, &hooks), Failure);
            EXPECT_EQ(bytesOf(path), QByteArray(200000, 'x'));
            EXPECT_FALSE(QFile::exists(backup));
        } else {
            AtomicFile::write(path, "new", nullptr, backup, &hooks);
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
    ScriptedFileHooks hooks;
    hooks.onFault = [](Step step, qint64, qint64 &) {
        return step == Step::Rename ? EIO : 0;
    };
    EXPECT_THROW(AtomicFile::write(path, "new", nullptr, backup, &hooks), Failure);
    EXPECT_EQ(bytesOf(path), "old");
    EXPECT_FALSE(QFile::exists(backup));
}

// The backup's link and its removal change the old file's inode change time; that is no other
// program's change, and the next save goes through.
TEST(AtomicFileBackup, ASaveThatFailedAfterLinkingItsBackupCanBeMadeAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.vsdx"));
    const QString backup = path + QStringLiteral(".orig");
    writeFile(path, "old");
    OriginalFile original(path, std::chrono::milliseconds(0));
    ScriptedFileHooks hooks;
    hooks.onFault = [](Step step, qint64, qint64 &) {
        return step == Step::Rename ? EIO : 0;
    };
    EXPECT_THROW(AtomicFile::write(path, "new", &original, backup, &hooks), Failure);
    EXPECT_FALSE(QFile::exists(backup));
    hooks.onFault = nullptr;
    AtomicFile::write(path, "new", &original, backup, &hooks);
    EXPECT_EQ(bytesOf(path), "new");
    EXPECT_EQ(bytesOf(backup), "old");
}

namespace {

// A file at the backup's name that the save did not make: there before it, or made by another
// program just before the copy of the old file would take the name.
struct ForeignBackup
{
    const char *name;
    bool appearsBeforeTheCopysRename;
};

void PrintTo(const ForeignBackup &foreign, std::ostream *out)
{
    *out << foreign.name;
}

const ForeignBackup foreignBackups[] = {
    { "one there before the save", false },
    { "one another program makes just before the copy takes its name", true },
};

// Links that fail, as on a file system without them, and a file that appears at the backup's
// name just before a rename that must keep it.
class BackupRace : public ScriptedFileHooks
{
public:
    BackupRace(QString backup, bool appears)
        : m_backup(std::move(backup))
        , m_appears(appears)
    {
        onFault = [](Step step, qint64, qint64 &) {
            return step == Step::Backup ? EPERM : 0;
        };
    }
    int rename(const QByteArray &from, const QByteArray &to, bool keepExisting) override
    {
        if (m_appears && QFile::decodeName(to) == m_backup)
            writeFile(m_backup, "another program's");
        return FileHooks::rename(from, to, keepExisting);
    }

private:
    QString m_backup;
    bool m_appears;
};

class CopiedBackup : public testing::TestWithParam<ForeignBackup>
{
};

TEST_P(CopiedBackup, neverReplacesAFileAtItsName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.vsdx"));
    const QString backup = path + QStringLiteral(".orig");
    writeFile(path, "old");
    if (!GetParam().appearsBeforeTheCopysRename)
        writeFile(backup, "another program's");
    BackupRace hooks(backup, GetParam().appearsBeforeTheCopysRename);
    try {
        AtomicFile::write(path, "new", nullptr, backup, &hooks);
        FAIL() << "no failure";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.description().toStdString(),
            "\"a.vsdx\" could not be saved: its backup \"a.vsdx.orig\" already exists, and a "
            "backup is never replaced. The file has not been changed.");
    }
    EXPECT_EQ(bytesOf(path), "old");
    EXPECT_EQ(bytesOf(backup), "another program's");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Foreign, CopiedBackup, testing::ValuesIn(foreignBackups), TestNames::BySentence());

} // namespace
