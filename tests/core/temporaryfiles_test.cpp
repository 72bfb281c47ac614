/*
 * Tests TemporaryFiles, which creates the hidden per-process files that a save writes into and
 * clears stale ones from a folder. Each name carries the writer's process id, and writerOf reads
 * it only from names of the exact shape. In the cases below, a left file is removed only when its
 * named process has ended and nobody holds it locked; a cleaner other than the superuser removes
 * only its own files. AtomicFile::write is shown to run that cleanup in its target's folder. Cases
 * that involve other users fork helpers that switch to fixed user ids, and they are skipped unless
 * the tests run as the superuser.
 */
#include "core/atomicfile.h"
#include "core/temporaryfiles.h"
#include "testnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One case for writerOf: a label that names the test, the bare file name, and the process id
// expected from it, or none when the name must not be taken as one of this program's temporary
// files.
struct NameCase
{
    const char *name;
    QByteArray fileName;
    std::optional<pid_t> writer;
};

// Lets googletest print a case by its label instead of its bytes.
void PrintTo(const NameCase &nameCase, std::ostream *out)
{
    *out << nameCase.name;
}

// The cases pin the accepted shape: a leading dot, a non-empty original name, the marker, a
// decimal process id with no leading zero that is small enough to be one, a dash, a non-empty
// random part of lowercase letters and digits, and .tmp at the very end. The third case shows that
// the last marker decides: the id read is 99, not 1.
const NameCase names[] = {
    { "a temporary file of process 4321", ".a.vsdx.brimwell-4321-k3j2h9.tmp", 4321 },
    { "a name with dots and dashes", ".my.site-plan.vdx.brimwell-17-0.tmp", 17 },
    { "a name that holds the marker itself", ".x.brimwell-1-a.tmp.brimwell-99-z.tmp", 99 },
    { "the drawing itself", "a.vsdx", std::nullopt },
    { "no leading dot", "a.vsdx.brimwell-4321-k3j2h9.tmp", std::nullopt },
    { "no process id", ".a.vsdx.brimwell-k3j2h9.tmp", std::nullopt },
    { "the older name without process or ending", ".a.vsdx.brimwell-k3j2h9", std::nullopt },
    { "something after the ending", ".a.vsdx.brimwell-4321-k3j2h9.tmp.bak", std::nullopt },
    { "capitals in the random part", ".a.vsdx.brimwell-4321-K3J2H9.tmp", std::nullopt },
    { "a process id with a leading zero", ".a.vsdx.brimwell-0321-k3.tmp", std::nullopt },
    { "a process id beyond any", ".a.vsdx.brimwell-99999999999-k3.tmp", std::nullopt },
    { "an empty random part", ".a.vsdx.brimwell-4321-.tmp", std::nullopt },
    { "no name before the marker", "..brimwell-4321-k3.tmp", std::nullopt },
    { "another program's temporary file", ".a.vsdx.swp", std::nullopt },
};

class TemporaryFileName : public testing::TestWithParam<NameCase>
{
};

TEST_P(TemporaryFileName, tellsItsWriterOnlyWhenItIsOurs)
{
    // The optional is compared whole, so a name that should be refused must give std::nullopt and
    // not some id.
    EXPECT_EQ(TemporaryFiles::writerOf(GetParam().fileName), GetParam().writer);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryFileName, testing::ValuesIn(names), TestNames::BySentence());

// The id of a process that has ended.
pid_t endedProcess()
{
    // Spawns /bin/true and reaps it, so the returned id names no running process unless the system
    // reuses it; a failed spawn records a test failure.
    pid_t child = 0;
    char program[] = "/bin/true";
    char *arguments[] = { program, nullptr };
    EXPECT_EQ(::posix_spawn(&child, program, nullptr, nullptr, arguments, environ), 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// The last part of the path in the file system's byte encoding, the form that writerOf takes.
QByteArray nameOf(const QString &path)
{
    return QFile::encodeName(QFileInfo(path).fileName());
}

// create returns an open descriptor and fills name with the full path it made; the caller closes
// the descriptor, and remove deletes the file by that path.
TEST(TemporaryFiles, aCreatedFileIsNamedAfterThisProcessAndRemoved)
{
    QTemporaryDir folder;
    QByteArray name;
    const int descriptor
        = TemporaryFiles::create(QFile::encodeName(folder.path()), "plan.vsdx", name);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(name)));
    // The id in the new name must be this process's own.
    EXPECT_EQ(TemporaryFiles::writerOf(nameOf(QFile::decodeName(name))), ::getpid());
    EXPECT_TRUE(nameOf(QFile::decodeName(name)).startsWith(".plan.vsdx.brimwell-"));
    TemporaryFiles::remove(name);
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(name)));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Only names of the exact shape whose id belongs to an ended process are removed; a running
// writer's file, near-miss names, a link and a folder stay.
TEST(TemporaryFiles, aSaveRemovesOnlyTheTemporaryFilesOfEndedProcessesInItsFolder)
{
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    // One id of a reaped process, and this process's own, which is alive while the test runs.
    const QByteArray ended = QByteArray::number(endedProcess());
    const QByteArray running = QByteArray::number(::getpid());
    const QString target = folder.filePath(QStringLiteral("plan.vsdx"));
    writeFile(target, "old drawing");

    const QStringList removed = {
        QStringLiteral(".plan.vsdx.brimwell-%1-k3j2h9.tmp").arg(QLatin1String(ended)),
        QStringLiteral(".other.vdx.brimwell-%1-x.tmp").arg(QLatin1String(ended)),
    };
    // Each kept name differs from a removable one in a single way: a live writer, a suffix after
    // .tmp, the form with no id and no ending, or no leading dot; notes.txt does not look like a
    // temporary file at all.
    const QStringList kept = {
        QStringLiteral(".plan.vsdx.brimwell-%1-k3j2h9.tmp").arg(QLatin1String(running)),
        QStringLiteral(".plan.vsdx.brimwell-%1-k3j2h9.tmp.bak").arg(QLatin1String(ended)),
        QStringLiteral(".plan.vsdx.brimwell-k3j2h9"),
        QStringLiteral("plan.vsdx.brimwell-%1-k3j2h9.tmp").arg(QLatin1String(ended)),
        QStringLiteral("notes.txt"),
    };
    // Every name exists before the save, so anything missing afterwards was removed by it.
    for (const QString &name : removed + kept)
        writeFile(folder.filePath(name), "left behind");
    // A link named as ours is never followed nor removed, nor is a folder.
    const QString linked = elsewhere.filePath(QStringLiteral("precious.vsdx"));
    writeFile(linked, "precious");
    const QString link = QStringLiteral(".link.vsdx.brimwell-%1-q.tmp").arg(QLatin1String(ended));
    // The link points into another folder, and its target must keep its bytes, so the cleanup may
    // not follow it.
    ASSERT_TRUE(QFile::link(linked, folder.filePath(link)));
    const QString subfolder
        = QStringLiteral(".sub.vsdx.brimwell-%1-q.tmp").arg(QLatin1String(ended));
    ASSERT_TRUE(QDir(folder.path()).mkdir(subfolder));

    // Writing the target is what sets off the cleanup in its folder; this test never calls
    // removeStale itself.
    AtomicFile::write(target, "new drawing");

    // The target, the link and the subfolder are the only entries expected besides the kept names.
    QStringList expected = kept + QStringList { QStringLiteral("plan.vsdx"), link, subfolder };
    expected.sort();
    // Hidden is needed to list the names that start with a dot, and both lists are sorted so that
    // directory order does not matter.
    QStringList found
        = QDir(folder.path())
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    found.sort();
    // Joining each list into one string gives a readable difference on failure.
    EXPECT_EQ(found.join(u' ').toStdString(), expected.join(u' ').toStdString());
    QFile precious(linked);
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), QByteArray("precious"));
}

// A file a save is writing stays locked, so that a cleaner that cannot see the writer's process
// (another machine sharing the folder) still leaves it alone.
TEST(TemporaryFiles, aFileBeingWrittenStaysForACleanerThatCannotSeeItsWriter)
{
    QTemporaryDir folder;
    QByteArray name;
    const int descriptor
        = TemporaryFiles::create(QFile::encodeName(folder.path()), "plan.vsdx", name);
    ASSERT_GE(descriptor, 0);
    // As the name reads where this process's id names no process.
    const QString unseen
        = folder.filePath(QStringLiteral(".plan.vsdx.brimwell-%1-k3j2h9.tmp").arg(endedProcess()));
    // After the rename, the name's process id names an ended process, so only the lock held
    // through descriptor still marks the file as in use.
    ASSERT_EQ(::rename(name.constData(), QFile::encodeName(unseen).constData()), 0);
    TemporaryFiles::forget(name);
    TemporaryFiles::removeStale(QFile::encodeName(folder.path()));
    // The file must survive because descriptor stays open until after this check.
    EXPECT_TRUE(QFileInfo::exists(unseen));
    ::close(descriptor);
}

// The users a folder's files and processes belong to besides the superuser.
constexpr uid_t ordinaryUser = 65533;
constexpr uid_t anotherUser = 65534;

// A process of its own that runs as user, holding the lock on a file when given one, until the
// object goes. It is ready when constructed.
class OtherProcess
{
public:
    // Forks a child that switches to the given group and user ids, opens and exclusively locks the
    // file if one is given, writes one byte to the pipe and then sleeps. The parent blocks on that
    // byte, so ready() is true only once the child is set up. A child that exits early closes the
    // pipe, the read gets end of file, and ready() stays false.
    explicit OtherProcess(uid_t user, const QByteArray &lockedFile = {})
    {
        int ready[2];
        // Without a pipe, m_id stays -1, the object is never ready and the destructor does
        // nothing.
        if (::pipe(ready) != 0)
            return;
        m_id = ::fork();
        if (m_id == 0) {
            ::close(ready[0]);
            // The group is changed first, because once setuid has given up the superuser, setgid
            // is no longer permitted.
            if (::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(1);
            if (!lockedFile.isEmpty()) {
                const int descriptor = ::open(lockedFile.constData(), O_RDWR);
                if (descriptor < 0 || ::flock(descriptor, LOCK_EX) != 0)
                    ::_exit(1);
            }
            const char byte = 'r';
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(1);
            // The child never returns, so its lock, held through the open descriptor, lasts until
            // the destructor kills it.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent closes its write end first, so the read cannot wait forever on a child that
        // died.
        m_ready = m_id > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    // SIGKILL cannot be caught or ignored, and waitpid reaps the child so that it does not linger
    // as a zombie.
    ~OtherProcess()
    {
        if (m_id <= 0)
            return;
        ::kill(m_id, SIGKILL);
        ::waitpid(m_id, nullptr, 0);
    }
    // A copy would kill and wait for the same child a second time.
    OtherProcess(const OtherProcess &) = delete;
    OtherProcess &operator=(const OtherProcess &) = delete;

    bool ready() const { return m_ready; }
    pid_t id() const { return m_id; }

private:
    // -1 when the pipe or the fork failed; the value 0 that fork gives the child is never seen
    // outside, because the child never leaves the constructor.
    pid_t m_id = -1;
    bool m_ready = false;
};

// Who looks through the folder for files left behind.
enum class Cleaner { Superuser, OrdinaryUser };

void PrintTo(Cleaner cleaner, std::ostream *out)
{
    *out << (cleaner == Cleaner::Superuser ? "the superuser" : "an ordinary user");
}

// Whether the process id in the file's name belongs to a reaped process or to a live helper
// running as the file's owner.
enum class Writer { Ended, RunsAsTheFilesOwner };

// A temporary file left in a folder, and whether a save there removes it.
struct LeftFile
{
    const char *name;
    bool anotherUsersFile;
    Writer writer;
    // Held locked by a process that the id in its name does not name: a writer on another
    // machine that shares the folder, or in another process namespace.
    bool lockedByAnUnseenWriter;
    // The expected outcome for each of the two kinds of cleaner.
    bool removedBySuperuser;
    bool removedByOrdinaryUser;
};

void PrintTo(const LeftFile &file, std::ostream *out)
{
    *out << file.name;
}

// Read across, the table says the superuser removes any file whose named writer ended and that
// nobody holds locked; an ordinary user removes only its own such file; a live writer or a lock
// keeps the file from both.
const LeftFile leftFiles[] = {
    { "the cleaner's own file whose writer ended", false, Writer::Ended, false, true, true },
    { "the cleaner's own file whose writer runs", false, Writer::RunsAsTheFilesOwner, false, false,
        false },
    { "the cleaner's own file held locked by a writer it cannot see", false, Writer::Ended, true,
        false, false },
    { "another user's file whose writer ended", true, Writer::Ended, false, true, false },
    { "another user's file whose writer runs", true, Writer::RunsAsTheFilesOwner, false, false,
        false },
    { "another user's file held locked by a writer it cannot see", true, Writer::Ended, true, false,
        false },
};

class StaleFiles : public testing::TestWithParam<std::tuple<LeftFile, Cleaner>>
{
};

TEST_P(StaleFiles, areRemovedOnlyWhenTheirWriterIsGoneAndTheCleanerMay)
{
    const auto [left, cleaner] = GetParam();
    // Other owners, chown and setuid all need the superuser, so each case is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "files and processes of other users take the superuser to make";
    const uid_t cleanerUser = cleaner == Cleaner::Superuser ? 0 : ordinaryUser;
    // For another user's file cleaned by an ordinary user, owner is 65534 and cleanerUser is
    // 65533; for the superuser's own file both are 0.
    const uid_t owner = left.anotherUsersFile ? anotherUser : cleanerUser;
    QTemporaryDir folder;
    // The folder without the sticky bit and the file writable by all, so that only the rule
    // keeps another user's file.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);

    std::optional<OtherProcess> writer;
    if (left.writer == Writer::RunsAsTheFilesOwner) {
        // emplace builds the helper in place, since OtherProcess can be neither copied nor moved.
        writer.emplace(owner);
        ASSERT_TRUE(writer->ready());
    }
    // The name carries the live helper's id, or else the id of a reaped process.
    const pid_t named = writer ? writer->id() : endedProcess();
    const QString path
        = folder.filePath(QStringLiteral(".plan.vsdx.brimwell-%1-k3j2h9.tmp").arg(named));
    writeFile(path, "left behind");
    const QByteArray name = QFile::encodeName(path);
    // Ownership and mode are set after writing, so the file belongs to owner while any user may
    // open and write it.
    ASSERT_EQ(::chown(name.constData(), owner, owner), 0);
    ASSERT_EQ(::chmod(name.constData(), 0666), 0);
    std::optional<OtherProcess> unseenWriter;
    if (left.lockedByAnUnseenWriter) {
        // This helper holds the lock but is not the process that the name names, which has ended.
        unseenWriter.emplace(owner, name);
        ASSERT_TRUE(unseenWriter->ready());
    }

    if (cleaner == Cleaner::Superuser) {
        TemporaryFiles::removeStale(QFile::encodeName(folder.path()));
    } else {
        // An ordinary cleaner runs in a forked child that switches to ordinaryUser. The child
        // exits with 0 after cleaning, or with 1 if it could not switch, and that fails the
        // assertion below.
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(ordinaryUser) != 0 || ::setuid(ordinaryUser) != 0)
                ::_exit(1);
            TemporaryFiles::removeStale(QFile::encodeName(folder.path()));
            ::_exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Picks the expected outcome for this cleaner from the case's two columns.
    const bool removed
        = cleaner == Cleaner::Superuser ? left.removedBySuperuser : left.removedByOrdinaryUser;
    EXPECT_EQ(QFileInfo::exists(path), !removed);
}

// Each of the six left files is tried with both cleaners, twelve cases in all, each named from the
// file's label and a suffix for the cleaner.
INSTANTIATE_TEST_SUITE_P(Left, StaleFiles,
    testing::Combine(
        testing::ValuesIn(leftFiles), testing::Values(Cleaner::Superuser, Cleaner::OrdinaryUser)),
    [](const testing::TestParamInfo<std::tuple<LeftFile, Cleaner>> &info) {
        return TestNames::fromSentence(std::get<0>(info.param).name)
            + (std::get<1>(info.param) == Cleaner::Superuser ? "_bySuperuser" : "_byOrdinaryUser");
    });

} // namespace
