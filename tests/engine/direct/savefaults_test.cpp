/*
 * Tests that a save which fails part-way leaves the drawing byte for byte as it was and no
 * temporary file behind. Causes are a write error, a full or size-limited disk, an immutable file,
 * another program's change to the drawing, or a signal. Most tests install ScriptedFileHooks in
 * the fixture's settings; its onFault callback receives each save step (create, content, sync,
 * rename), may shorten a content write and answers 0 or the error number the step fails with.
 * Tests needing the superuser (a tmpfs mount, chattr) skip themselves otherwise. Lock tests hold
 * an flock on the drawing to stand for another run editing it.
 */
#include "enginefixture.h"

#include "core/failure.h"
#include "core/temporaryfiles.h"
#include "filesizelimit.h"
#include "scriptedfilehooks.h"
#include "testnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using DrawingFixture::Drawing;
using Format = EngineFixture::Format;

namespace {

// Two pages, each with one shape whose text is Alpha or Beta; tests change page 1's shape.
const Drawing twoPages = { { { "<Shape ID='1' Type='Shape'><Text>Alpha\r\n</Text></Shape>" },
    { "<Shape ID='1' Type='Shape'><Text>Beta\r\n</Text></Shape>" } } };

const char *formatName(Format format)
{
    return format == Format::Package ? "package" : "xml";
}

// Runs the statement and returns the description of the Failure it throws, or "(no failure)" when
// it returns normally; any other exception passes through.
std::string description(const std::function<void()> &statement)
{
    try {
        statement();
    } catch (const Failure &failure) {
        return failure.description().toStdString();
    }
    return "(no failure)";
}

// The drawing's name in the fixture's folder.
std::string fileName(const EngineFixture &fixture)
{
    return QFileInfo(fixture.path()).fileName().toStdString();
}

using Step = FileHooks::Step;

// A write to the temporary file that fails at a chosen byte, or another step that fails.
struct WriteFault
{
    const char *name;
    // The save step at which the fault strikes.
    Step step;
    // Where the content write fails: this share of the new file's size, plus a number of bytes.
    double share;
    // Added to the share; -1 with a share of 1 means one byte before the end.
    qint64 bytes;
    // The errno the failing step reports; the expected message is built from its text.
    int error;
};

void PrintTo(const WriteFault &fault, std::ostream *out)
{
    *out << fault.name;
}

// The Content cases fail inside the data write; the others fail their whole step with the given
// error.
const WriteFault writeFaults[] = {
    { "the disk is full before the first byte", Step::Content, 0, 0, ENOSPC },
    { "the disk fills after one byte", Step::Content, 0, 1, ENOSPC },
    { "the disk fills half-way", Step::Content, 0.5, 0, ENOSPC },
    { "the disk fills one byte before the end", Step::Content, 1, -1, ENOSPC },
    { "a read-write error half-way", Step::Content, 0.5, 0, EIO },
    { "no temporary file can be made", Step::Create, 0, 0, EACCES },
    { "the flush to disk fails", Step::Sync, 0, 0, EIO },
    { "the rename fails", Step::Rename, 0, 0, EROFS },
};

class SaveWithFault : public testing::TestWithParam<std::tuple<Format, WriteFault>>
{
};

TEST_P(SaveWithFault, leavesTheFileByteForByteAsItWasAndASaveAfterItWorks)
{
    const auto [format, fault] = GetParam();
    ScriptedFileHooks hooks;
    EngineFixture fixture(format);
    // The hooks are set before the drawing is written and opened.
    fixture.settings().hooks = &hooks;
    fixture.write(twoPages);
    const QByteArray before = fixture.fileBytes();
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    qint64 failAt = -1;
    qint64 written = 0;
    // Steps other than the faulty one go on. A step other than Content fails outright; Content is
    // let through up to failAt and fails at any write starting at or beyond it.
    hooks.onFault = [&](Step step, qint64 offset, qint64 &length) {
        if (step != fault.step)
            return 0;
        if (step != Step::Content)
            return fault.error;
        if (failAt < 0)
            failAt = qint64(double(length) * fault.share) + fault.bytes;
        if (offset >= failAt)
            return fault.error;
        // Shortens this write so it stops exactly at failAt; written records where the data ends.
        length = std::min(length, failAt - offset);
        written = offset + length;
        return 0;
    };
    EXPECT_EQ(description([&] { fixture.save(); }),
        "\"" + fileName(fixture) + "\" could not be saved: "
            + qt_error_string(fault.error).toStdString() + ". The file has not been changed.");
    // With the hook cleared, the same document must save normally afterwards.
    hooks.onFault = nullptr;
    if (fault.step == Step::Content) {
        // With failAt 0 the first write already fails and written stays 0, so this holds for that
        // case too.
        EXPECT_EQ(written, failAt) << "the write did not stop at the chosen byte";
    }
    EXPECT_EQ(fixture.fileBytes(), before);
    EXPECT_TRUE(fixture.strayFiles().isEmpty()) << fixture.strayFiles().join(u' ').toStdString();

    fixture.save();
    EXPECT_TRUE(fixture.pageBytes().contains("<Text>Gamma\r\n</Text>"));
    EXPECT_TRUE(fixture.strayFiles().isEmpty()) << fixture.strayFiles().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveWithFault,
    testing::Combine(testing::Values(Format::Package, Format::Xml), testing::ValuesIn(writeFaults)),
    [](const testing::TestParamInfo<std::tuple<Format, WriteFault>> &info) {
        // Names each instance format_fault, as package_ or xml_ followed by the fault's name.
        return std::string(formatName(std::get<0>(info.param))) + "_"
            + TestNames::fromSentence(std::get<1>(info.param).name);
    });

class SaveUnderFaults : public testing::TestWithParam<Format>
{
};

TEST_P(SaveUnderFaults, aFileSizeLimitHalfWayLeavesTheFileAsItWas)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    const QByteArray before = fixture.fileBytes();
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    {
        // The limit is half the current file's size, so writing the new file runs past it and
        // fails with EFBIG; the block ends the limit's object before the file is read back.
        const FileSizeLimit limit(rlim_t(before.size() / 2));
        EXPECT_EQ(description([&] { fixture.save(); }),
            "\"" + fileName(fixture) + "\" could not be saved: "
                + qt_error_string(EFBIG).toStdString() + ". The file has not been changed.");
    }
    EXPECT_EQ(fixture.fileBytes(), before);
    EXPECT_TRUE(fixture.strayFiles().isEmpty()) << fixture.strayFiles().join(u' ').toStdString();
}

// A small file system of its own, mounted for the life of one test; only the superuser can.
class SmallFileSystem
{
public:
    // Creates the folder and mounts a tmpfs of the given size there; mount fails without the
    // superuser, and errno is kept for the skip message.
    SmallFileSystem(const QString &where, const char *size)
        : m_where(QFile::encodeName(where))
    {
        QDir().mkpath(where);
        const QByteArray options = QByteArray("size=") + size;
        m_mounted
            = ::mount("brimwell-test", m_where.constData(), "tmpfs", 0, options.constData()) == 0;
        if (!m_mounted)
            m_error = errno;
    }
    // A lazy unmount detaches the file system even while files in it are still open.
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_where.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }
    // Remounts with a new size, keeping the contents; true on success.
    bool resize(const char *size)
    {
        const QByteArray options = QByteArray("size=") + size;
        return ::mount(
                   "brimwell-test", m_where.constData(), "tmpfs", MS_REMOUNT, options.constData())
            == 0;
    }

private:
    QByteArray m_where;
    bool m_mounted = false;
    int m_error = 0;
};

// Random bytes, so compression cannot shrink them.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// A drawing of about 80 KB that does not compress: the old file and a new one do not both fit
// in 128 KB.
QByteArray bulkyDrawing(Format format)
{
    // For a package the random bytes go in as an extra media entry, which the zip cannot compress.
    if (format == Format::Package) {
        DrawingFixture::Entries entries = DrawingFixture::packageEntries(twoPages);
        entries.emplace_back(QStringLiteral("visio/media/noise.bin"), randomBytes(80 * 1024));
        return DrawingFixture::zip(entries);
    }
    QByteArray drawing = DrawingFixture::xmlDrawing(twoPages);
    // 60 KB of random bytes base64-encode to 81920 characters, placed in a comment right after the
    // XML declaration's ?>.
    const QByteArray noise = randomBytes(60 * 1024).toBase64();
    drawing.insert(drawing.indexOf("?>") + 2, "<!-- " + noise + " -->");
    return drawing;
}

TEST_P(SaveUnderFaults, aFullFileSystemLeavesTheFileAsItWas)
{
    EngineFixture fixture(GetParam());
    const QString folder = fixture.folder() + QStringLiteral("/small");
    // 128k is less than the 64 KB-plus old file and a new copy together, so the new file cannot be
    // written in full.
    SmallFileSystem small(folder, "128k");
    if (!small.mounted())
        GTEST_SKIP() << "a small file system could not be mounted here ("
                     << std::strerror(small.error()) << "); it takes the superuser";
    const QString name = QStringLiteral("small/drawing.")
        + QLatin1String(GetParam() == Format::Package ? "vsdx" : "vdx");
    fixture.writeBytes(bulkyDrawing(GetParam()), name);
    const QByteArray before = fixture.fileBytes();
    // Checks the drawing is big enough for old and new copies not to fit.
    ASSERT_GT(before.size(), 64 * 1024);
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    EXPECT_EQ(description([&] { fixture.save(); }),
        "\"" + fileName(fixture) + "\" could not be saved: " + qt_error_string(ENOSPC).toStdString()
            + ". The file has not been changed.");
    EXPECT_EQ(fixture.fileBytes(), before);
    // Only the drawing may remain in the small file system: no temporary file, hidden or not.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList { QFileInfo(fixture.path()).fileName() });

    // With room again, the same document saves.
    ASSERT_TRUE(small.resize("1m"));
    fixture.save();
    EXPECT_TRUE(fixture.pageBytes().contains("<Text>Gamma\r\n</Text>"));
    fixture.close();
}

// Waits until a change made now gets a later inode change time than the file at path has, so
// that a change made next shows in the file's times however coarse the file system's clock.
void letTheClockPass(const QString &path)
{
    // The drawing's own times, the mark the probe must pass.
    struct stat file = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0);
    const QByteArray probe = QFile::encodeName(path + QStringLiteral(".clock"));
    for (bool passed = false; !passed;) {
        // Each pass opens or creates a probe file next to the drawing and sets its times to now,
        // which also sets its inode change time.
        const int descriptor = ::open(probe.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::futimens(descriptor, nullptr), 0);
        struct stat now = {};
        ASSERT_EQ(::fstat(descriptor, &now), 0);
        ::close(descriptor);
        // Done once the probe's ctime is strictly later than the drawing's, comparing seconds and
        // then nanoseconds.
        passed = now.st_ctim.tv_sec > file.st_ctim.tv_sec
            || (now.st_ctim.tv_sec == file.st_ctim.tv_sec
                && now.st_ctim.tv_nsec > file.st_ctim.tv_nsec);
    }
    ::unlink(probe.constData());
}

// Rewrites the file in place with other bytes of the same size.
void rewriteAtTheSameSize(const QString &path)
{
    // Truncates, then writes as many 'x' bytes as there were, so size is unchanged but content and
    // times differ.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    ASSERT_TRUE(file.resize(0));
    ASSERT_EQ(file.write(QByteArray(size, 'x')), size);
}

// What another program does to the drawing while it is open, and what the save then says.
struct Interference
{
    const char *name;
    // Changes the file at the given path as another program would.
    std::function<void(const QString &path)> apply;
    // False when a save that finds it as it begins says something else than that another
    // program changed the file. Found later, any of them is that.
    bool changedByTheOther;
};

void PrintTo(const Interference &interference, std::ostream *out)
{
    *out << interference.name;
}

// Content another program writes, different from any drawing.
const QByteArray othersBytes = "written by another program";

const Interference interferences[] = {
    { "another program renames its own file over it",
        [](const QString &path) {
            // A new file renamed over the path gives the drawing a new inode.
            DrawingFixture::writeFile(path + QStringLiteral(".other"), othersBytes);
            ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".other")).constData(),
                          QFile::encodeName(path).constData()),
                0);
        },
        true },
    { "another program rewrites it in place",
        [](const QString &path) {
            // Truncates in place, so the inode stays while size and content change.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(othersBytes);
        },
        true },
    { "another program rewrites it in place at the same size",
        [](const QString &path) {
            // Waiting first means the rewrite gets a later modification and change time than the
            // file had.
            letTheClockPass(path);
            rewriteAtTheSameSize(path);
        },
        true },
    // As cp -p or an unpacked archive leaves it: only the inode change time tells.
    { "another program rewrites it at the same size and puts its modification time back",
        [](const QString &path) {
            const QByteArray name = QFile::encodeName(path);
            struct stat before = {};
            ASSERT_EQ(::stat(name.constData(), &before), 0);
            letTheClockPass(path);
            rewriteAtTheSameSize(path);
            // After the rewrite, access and modification times are put back, so only the inode
            // change time shows the rewrite.
            const struct timespec times[2] = { before.st_atim, before.st_mtim };
            ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
        },
        true },
    { "another program removes it", [](const QString &path) { ASSERT_TRUE(QFile::remove(path)); },
        true },
    { "it is made read-only",
        [](const QString &path) {
            // The wait makes the mode change show as a later inode change time.
            letTheClockPass(path);
            ::chmod(QFile::encodeName(path).constData(), 0444);
        },
        false },
};

// When the other program does it: before the save, or at the save's last step before the
// rename, after its first look at the file.
enum class Moment { BeforeTheSave, WhileTheNewFileIsFlushed };

// Lets gtest print a Moment by its description.
void PrintTo(Moment moment, std::ostream *out)
{
    *out << (moment == Moment::BeforeTheSave ? "before the save" : "while the new file is flushed");
}

class SaveAfterInterference
    : public testing::TestWithParam<std::tuple<Format, Interference, Moment>>
{
};

TEST_P(SaveAfterInterference, failsAndLeavesWhatTheOtherProgramDid)
{
    const auto [format, interference, moment] = GetParam();
    ScriptedFileHooks hooks;
    EngineFixture fixture(format);
    fixture.settings().hooks = &hooks;
    fixture.write(twoPages);
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    bool existsAfter = false;
    QByteArray after;
    // Applies the interference, then records whether the file still exists and its bytes, which
    // the failed save must leave exactly so.
    auto interfere = [&] {
        interference.apply(fixture.path());
        existsAfter = QFileInfo::exists(fixture.path());
        after = existsAfter ? fixture.fileBytes() : QByteArray();
    };
    if (moment == Moment::BeforeTheSave)
        interfere();
    // At the sync step the interference happens after the save's first look at the file; every
    // step still goes on.
    hooks.onFault = [&](Step step, qint64, qint64 &) {
        if (step == Step::Sync && moment == Moment::WhileTheNewFileIsFlushed)
            interfere();
        return 0;
    };

    const std::string said = description([&] { fixture.save(); });
    // Read-only found before the save gets its own message; every other case, and any change found
    // later, is reported as another program's change.
    const std::string reason = interference.changedByTheOther || moment != Moment::BeforeTheSave
        ? "another program changed, replaced or removed it while it was being edited. It has "
          "been left as that program left it."
        : "the file is read-only. The file has not been changed.";
    EXPECT_EQ(said, "\"" + fileName(fixture) + "\" could not be saved: " + reason);
    // The file must be exactly as the interference left it: present or absent, with the same
    // bytes.
    EXPECT_EQ(QFileInfo::exists(fixture.path()), existsAfter);
    EXPECT_EQ(existsAfter ? fixture.fileBytes() : QByteArray(), after);
    EXPECT_TRUE(fixture.strayFiles().isEmpty()) << fixture.strayFiles().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Interferences, SaveAfterInterference,
    testing::Combine(testing::Values(Format::Package, Format::Xml),
        testing::ValuesIn(interferences),
        testing::Values(Moment::BeforeTheSave, Moment::WhileTheNewFileIsFlushed)),
    [](const testing::TestParamInfo<std::tuple<Format, Interference, Moment>> &info) {
        // Names each instance format_interference_moment.
        return std::string(formatName(std::get<0>(info.param))) + "_"
            + TestNames::fromSentence(std::get<1>(info.param).name)
            + (std::get<2>(info.param) == Moment::BeforeTheSave ? "_beforeTheSave"
                                                                : "_whileTheNewFileIsFlushed");
    });

// Runs chattr on a file; false where the file system or the caller's rights do not allow it.
bool chattr(const char *change, const QString &path)
{
    // The command's stderr is discarded; only a zero exit status counts as success.
    const QByteArray command
        = QByteArray("chattr ") + change + " '" + QFile::encodeName(path) + "' 2>/dev/null";
    return std::system(command.constData()) == 0;
}

TEST_P(SaveUnderFaults, aFileMadeImmutableMeanwhileIsLeftAsItWas)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    const QByteArray before = fixture.fileBytes();
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    // Made immutable after the edit and before the save; the test skips where chattr is not
    // allowed.
    if (!chattr("+i", fixture.path()))
        GTEST_SKIP() << "the file could not be made immutable here (chattr +i takes the "
                        "superuser and a file system that has the attribute)";
    const std::string said = description([&] { fixture.save(); });
    // Cleared right after the save, whatever it did, so the file can be read and cleaned up.
    chattr("-i", fixture.path());
    EXPECT_EQ(said,
        "\"" + fileName(fixture) + "\" could not be saved: " + qt_error_string(EPERM).toStdString()
            + ". The file has not been changed.");
    EXPECT_EQ(fixture.fileBytes(), before);
    EXPECT_TRUE(fixture.strayFiles().isEmpty()) << fixture.strayFiles().join(u' ').toStdString();
}

TEST_P(SaveUnderFaults, aSecondSaveAfterAnotherProgramChangedTheFileIsRefusedToo)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    Automation::Characters &text = fixture.shape({ 1 }).characters();
    text.setText(QStringLiteral("Gamma"));
    // A successful save makes the file it wrote the one the next save checks against, so the
    // second save succeeds.
    fixture.save();
    // The file this save wrote is now the one the next save expects.
    text.setText(QStringLiteral("Delta"));
    fixture.save();
    EXPECT_TRUE(fixture.pageBytes().contains("<Text>Delta\r\n</Text>"));
    // A later change by another program must make the third save fail and keep that program's
    // bytes.
    DrawingFixture::writeFile(fixture.path(), othersBytes);
    text.setText(QStringLiteral("Epsilon"));
    EXPECT_THROW(fixture.save(), Failure);
    EXPECT_EQ(fixture.fileBytes(), othersBytes);
}

// Holds the lock another Brimwell process would hold while it edits the file.
class HeldLock
{
public:
    // Opens read-only and takes an exclusive flock; locked stays false if either step fails.
    explicit HeldLock(const QString &path)
        : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        m_locked = m_descriptor >= 0 && ::flock(m_descriptor, LOCK_EX) == 0;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    bool locked() const { return m_locked; }
    // Closing the descriptor drops the flock; setting it to -1 makes a second call, such as the
    // destructor's, do nothing.
    void release()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }

private:
    int m_descriptor = -1;
    bool m_locked = false;
};

TEST_P(SaveUnderFaults, aDrawingAnotherRunKeepsLockedIsNotOpened)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    const HeldLock other(fixture.path());
    ASSERT_TRUE(other.locked());
    // With a 300 ms wait, the message reports the wait as 0.3 seconds.
    fixture.settings().lockWait = std::chrono::milliseconds(300);
    EXPECT_EQ(description([&] { fixture.open(); }),
        "\"" + fileName(fixture)
            + "\" cannot be opened: another program is editing it, and it stayed locked for 0.3 "
              "seconds.");
}

TEST_P(SaveUnderFaults, openingWaitsForAnotherRunAndReadsTheFileItSaved)
{
    ScriptedFileHooks hooks;
    EngineFixture fixture(GetParam());
    fixture.settings().hooks = &hooks;
    fixture.write(twoPages);
    HeldLock other(fixture.path());
    ASSERT_TRUE(other.locked());
    EngineFixture otherRun(GetParam());
    otherRun.write({ { { "<Shape ID='1' Type='Shape'><Text>Saved by the other run\r\n</Text>"
                         "</Shape>" } } });
    // Once the opening waits for it, the other run renames its new file over the drawing and
    // then lets go of the old one.
    std::promise<void> waiting;
    // The promise is fulfilled once, the first time the opening reports it is waiting for the
    // lock; a second set_value would throw, hence the waited flag.
    std::future<void> waitingSeen = waiting.get_future();
    bool waited = false;
    hooks.onWaitingForLock = [&] {
        if (!waited)
            waiting.set_value();
        waited = true;
    };
    // Once the opening waits, this thread renames the other run's file over the drawing, then
    // releases the old file's lock.
    std::thread finishing([&] {
        waitingSeen.wait();
        ::rename(QFile::encodeName(otherRun.path()).constData(),
            QFile::encodeName(fixture.path()).constData());
        other.release();
    });
    QString text;
    // Reading the shape opens the drawing, which must wait for the lock and then read the
    // renamed-in file.
    const std::string failure
        = description([&] { text = fixture.shape({ 1 }).characters().text(); });
    // An opening that never waited must not leave the other run waiting for ever.
    const bool openingWaited = waited;
    // Without this the thread would wait for ever and join would hang.
    if (!waited)
        waiting.set_value();
    finishing.join();
    EXPECT_TRUE(openingWaited) << "the drawing was opened without waiting for the other run";
    EXPECT_EQ(failure, "(no failure)");
    EXPECT_EQ(text, QStringLiteral("Saved by the other run"));
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveUnderFaults, testing::Values(Format::Package, Format::Xml),
    [](const testing::TestParamInfo<Format> &info) { return formatName(info.param); });

// A signal that arrives at a step of the save, in a process that removes its temporary files
// when a signal ends it.
struct Interruption
{
    // Name used for printing and for the test's name.
    const char *name;
    int signal;
    Step step;
};

void PrintTo(const Interruption &interruption, std::ostream *out)
{
    *out << interruption.name;
}

// The content cases raise on the second content call, after half the data is in the temporary
// file.
const Interruption interruptions[] = {
    { "Ctrl-C half-way through the content", SIGINT, Step::Content },
    { "SIGTERM before the flush to disk", SIGTERM, Step::Sync },
    { "SIGHUP just before the rename", SIGHUP, Step::Rename },
    { "SIGTERM half-way through the content", SIGTERM, Step::Content },
};

class InterruptedSave : public testing::TestWithParam<std::tuple<Format, Interruption>>
{
};

TEST_P(InterruptedSave, endsByTheSignalLeavingTheFileAsItWasAndNoTemporaryFile)
{
    // The fast style forks the death-test child without re-running the test binary.
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto [format, interruption] = GetParam();
    ScriptedFileHooks hooks;
    EngineFixture fixture(format);
    fixture.settings().hooks = &hooks;
    fixture.write(twoPages);
    const QByteArray before = fixture.fileBytes();
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    const Interruption arriving = interruption;
    // The save runs in a child process; removeOnSignals makes its signal handling remove temporary
    // files, and the child must end by the very signal raised.
    EXPECT_EXIT(
        {
            TemporaryFiles::removeOnSignals();
            hooks.onFault = [arriving](Step step, qint64 offset, qint64 &length) {
                // The first content write is halved, so later content calls start at offset > 0.
                if (step == Step::Content && offset == 0)
                    length /= 2;
                // For Content, raising waits for offset > 0 so part of the data is already
                // written; other steps raise at their first call. The pause loop keeps the save
                // from going past this step until the signal ends the process.
                if (step == arriving.step && (step != Step::Content || offset > 0)) {
                    ::raise(arriving.signal);
                    for (;;)
                        ::pause();
                }
                return 0;
            };
            fixture.save();
        },
        testing::KilledBySignal(arriving.signal), "");
    // In the parent, the drawing must be as it was and the child must have left no temporary file.
    EXPECT_EQ(fixture.fileBytes(), before);
    EXPECT_TRUE(fixture.strayFiles().isEmpty()) << fixture.strayFiles().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedSave,
    testing::Combine(
        testing::Values(Format::Package, Format::Xml), testing::ValuesIn(interruptions)),
    [](const testing::TestParamInfo<std::tuple<Format, Interruption>> &info) {
        // Names each instance format_interruption.
        return std::string(formatName(std::get<0>(info.param))) + "_"
            + TestNames::fromSentence(std::get<1>(info.param).name);
    });

} // namespace
