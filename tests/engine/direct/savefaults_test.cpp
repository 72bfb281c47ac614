#include "enginefixture.h"

#include "core/atomicfile.h"
#include "core/failure.h"
#include "core/originalfile.h"
#include "core/temporaryfiles.h"
#include "engine/direct/directapplicationfactory.h"
#include "filesizelimit.h"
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
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using DrawingFixture::Drawing;
using Format = EngineFixture::Format;

namespace {

const Drawing twoPages = { { { "<Shape ID='1' Type='Shape'><Text>Alpha\r\n</Text></Shape>" },
    { "<Shape ID='1' Type='Shape'><Text>Beta\r\n</Text></Shape>" } } };

const char *formatName(Format format)
{
    return format == Format::Package ? "package" : "xml";
}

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

// Sets the fault of the save path for the life of one test.
class InjectedFault
{
public:
    explicit InjectedFault(
        std::function<int(AtomicFile::Step step, qint64 offset, qint64 &length)> fault)
    {
        AtomicFile::fault = std::move(fault);
    }
    ~InjectedFault() { AtomicFile::fault = nullptr; }
    InjectedFault(const InjectedFault &) = delete;
    InjectedFault &operator=(const InjectedFault &) = delete;
};

// A write to the temporary file that fails at a chosen byte, or another step that fails.
struct WriteFault
{
    const char *name;
    AtomicFile::Step step;
    // Where the content write fails: this share of the new file's size, plus a number of bytes.
    double share;
    qint64 bytes;
    int error;
};

void PrintTo(const WriteFault &fault, std::ostream *out)
{
    *out << fault.name;
}

const WriteFault writeFaults[] = {
    { "the disk is full before the first byte", AtomicFile::Step::Content, 0, 0, ENOSPC },
    { "the disk fills after one byte", AtomicFile::Step::Content, 0, 1, ENOSPC },
    { "the disk fills half-way", AtomicFile::Step::Content, 0.5, 0, ENOSPC },
    { "the disk fills one byte before the end", AtomicFile::Step::Content, 1, -1, ENOSPC },
    { "a read-write error half-way", AtomicFile::Step::Content, 0.5, 0, EIO },
    { "no temporary file can be made", AtomicFile::Step::Create, 0, 0, EACCES },
    { "the flush to disk fails", AtomicFile::Step::Sync, 0, 0, EIO },
    { "the rename fails", AtomicFile::Step::Rename, 0, 0, EROFS },
};

class SaveWithFault : public testing::TestWithParam<std::tuple<Format, WriteFault>>
{
};

TEST_P(SaveWithFault, leavesTheFileByteForByteAsItWasAndASaveAfterItWorks)
{
    const auto [format, fault] = GetParam();
    EngineFixture fixture(format);
    fixture.write(twoPages);
    const QByteArray before = fixture.fileBytes();
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    qint64 failAt = -1;
    qint64 written = 0;
    {
        const InjectedFault injected([&](AtomicFile::Step step, qint64 offset, qint64 &length) {
            if (step != fault.step)
                return 0;
            if (step != AtomicFile::Step::Content)
                return fault.error;
            if (failAt < 0)
                failAt = qint64(double(length) * fault.share) + fault.bytes;
            if (offset >= failAt)
                return fault.error;
            length = std::min(length, failAt - offset);
            written = offset + length;
            return 0;
        });
        EXPECT_EQ(description([&] { fixture.save(); }),
            "\"" + fileName(fixture) + "\" could not be saved: "
                + qt_error_string(fault.error).toStdString() + ". The file has not been changed.");
    }
    if (fault.step == AtomicFile::Step::Content) {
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
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_where.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }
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
    if (format == Format::Package) {
        DrawingFixture::Entries entries = DrawingFixture::packageEntries(twoPages);
        entries.emplace_back(QStringLiteral("visio/media/noise.bin"), randomBytes(80 * 1024));
        return DrawingFixture::zip(entries);
    }
    QByteArray drawing = DrawingFixture::xmlDrawing(twoPages);
    const QByteArray noise = randomBytes(60 * 1024).toBase64();
    drawing.insert(drawing.indexOf("?>") + 2, "<!-- " + noise + " -->");
    return drawing;
}

TEST_P(SaveUnderFaults, aFullFileSystemLeavesTheFileAsItWas)
{
    EngineFixture fixture(GetParam());
    const QString folder = fixture.folder() + QStringLiteral("/small");
    SmallFileSystem small(folder, "128k");
    if (!small.mounted())
        GTEST_SKIP() << "a small file system could not be mounted here ("
                     << std::strerror(small.error()) << "); it takes the superuser";
    const QString name = QStringLiteral("small/drawing.")
        + QLatin1String(GetParam() == Format::Package ? "vsdx" : "vdx");
    fixture.writeBytes(bulkyDrawing(GetParam()), name);
    const QByteArray before = fixture.fileBytes();
    ASSERT_GT(before.size(), 64 * 1024);
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    EXPECT_EQ(description([&] { fixture.save(); }),
        "\"" + fileName(fixture) + "\" could not be saved: " + qt_error_string(ENOSPC).toStdString()
            + ". The file has not been changed.");
    EXPECT_EQ(fixture.fileBytes(), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList { QFileInfo(fixture.path()).fileName() });

    // With room again, the same document saves.
    ASSERT_TRUE(small.resize("1m"));
    fixture.save();
    EXPECT_TRUE(fixture.pageBytes().contains("<Text>Gamma\r\n</Text>"));
    fixture.close();
}

// What another program does to the drawing while it is open, and what the save then says.
struct Interference
{
    const char *name;
    std::function<void(const QString &path)> apply;
    bool changedByTheOther;
};

void PrintTo(const Interference &interference, std::ostream *out)
{
    *out << interference.name;
}

const QByteArray othersBytes = "written by another program";

const Interference interferences[] = {
    { "another program renames its own file over it",
        [](const QString &path) {
            DrawingFixture::writeFile(path + QStringLiteral(".other"), othersBytes);
            ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".other")).constData(),
                          QFile::encodeName(path).constData()),
                0);
        },
        true },
    { "another program rewrites it in place",
        [](const QString &path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(othersBytes);
        },
        true },
    { "another program removes it", [](const QString &path) { ASSERT_TRUE(QFile::remove(path)); },
        true },
    { "it is made read-only",
        [](const QString &path) { ::chmod(QFile::encodeName(path).constData(), 0444); }, false },
};

class SaveAfterInterference : public testing::TestWithParam<std::tuple<Format, Interference>>
{
};

TEST_P(SaveAfterInterference, failsAndLeavesWhatTheOtherProgramDid)
{
    const auto [format, interference] = GetParam();
    EngineFixture fixture(format);
    fixture.write(twoPages);
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    interference.apply(fixture.path());
    const bool existsAfter = QFileInfo::exists(fixture.path());
    const QByteArray after = existsAfter ? fixture.fileBytes() : QByteArray();

    const std::string said = description([&] { fixture.save(); });
    const std::string reason = interference.changedByTheOther
        ? "another program changed, replaced or removed it while it was being edited. It has "
          "been left as that program left it."
        : "the file is read-only. The file has not been changed.";
    EXPECT_EQ(said, "\"" + fileName(fixture) + "\" could not be saved: " + reason);
    EXPECT_EQ(QFileInfo::exists(fixture.path()), existsAfter);
    EXPECT_EQ(existsAfter ? fixture.fileBytes() : QByteArray(), after);
    EXPECT_TRUE(fixture.strayFiles().isEmpty()) << fixture.strayFiles().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Interferences, SaveAfterInterference,
    testing::Combine(
        testing::Values(Format::Package, Format::Xml), testing::ValuesIn(interferences)),
    [](const testing::TestParamInfo<std::tuple<Format, Interference>> &info) {
        return std::string(formatName(std::get<0>(info.param))) + "_"
            + TestNames::fromSentence(std::get<1>(info.param).name);
    });

// Runs chattr on a file; false where the file system or the caller's rights do not allow it.
bool chattr(const char *change, const QString &path)
{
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
    if (!chattr("+i", fixture.path()))
        GTEST_SKIP() << "the file could not be made immutable here (chattr +i takes the "
                        "superuser and a file system that has the attribute)";
    const std::string said = description([&] { fixture.save(); });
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
    fixture.save();
    // The file this save wrote is now the one the next save expects.
    text.setText(QStringLiteral("Delta"));
    fixture.save();
    EXPECT_TRUE(fixture.pageBytes().contains("<Text>Delta\r\n</Text>"));
    DrawingFixture::writeFile(fixture.path(), othersBytes);
    text.setText(QStringLiteral("Epsilon"));
    EXPECT_THROW(fixture.save(), Failure);
    EXPECT_EQ(fixture.fileBytes(), othersBytes);
}

// Holds the lock another Brimwell process would hold while it edits the file.
class HeldLock
{
public:
    explicit HeldLock(const QString &path)
        : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        m_locked = m_descriptor >= 0 && ::flock(m_descriptor, LOCK_EX) == 0;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    bool locked() const { return m_locked; }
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

// Sets how long opening waits for a lock, for the life of one test.
class LockWait
{
public:
    explicit LockWait(std::chrono::milliseconds wait)
        : m_old(OriginalFile::lockWait)
    {
        OriginalFile::lockWait = wait;
    }
    ~LockWait() { OriginalFile::lockWait = m_old; }

private:
    std::chrono::milliseconds m_old;
};

TEST_P(SaveUnderFaults, aDrawingAnotherRunKeepsLockedIsNotOpened)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    const HeldLock other(fixture.path());
    ASSERT_TRUE(other.locked());
    const LockWait wait(std::chrono::milliseconds(300));
    EXPECT_EQ(description([&] { fixture.open(); }),
        "\"" + fileName(fixture)
            + "\" cannot be opened: another program is editing it, and it stayed locked for 0.3 "
              "seconds.");
}

TEST_P(SaveUnderFaults, openingWaitsForAnotherRunAndReadsTheFileItSaved)
{
    EngineFixture fixture(GetParam());
    fixture.write(twoPages);
    HeldLock other(fixture.path());
    ASSERT_TRUE(other.locked());
    EngineFixture otherRun(GetParam());
    otherRun.write({ { { "<Shape ID='1' Type='Shape'><Text>Saved by the other run\r\n</Text>"
                         "</Shape>" } } });
    // The other run renames its new file over the drawing and then lets go of the old one.
    std::thread finishing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::rename(QFile::encodeName(otherRun.path()).constData(),
            QFile::encodeName(fixture.path()).constData());
        other.release();
    });
    const QString text = fixture.shape({ 1 }).characters().text();
    finishing.join();
    EXPECT_EQ(text, QStringLiteral("Saved by the other run"));
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveUnderFaults, testing::Values(Format::Package, Format::Xml),
    [](const testing::TestParamInfo<Format> &info) { return formatName(info.param); });

// A signal that arrives at a step of the save, in a process that removes its temporary files
// when a signal ends it.
struct Interruption
{
    const char *name;
    int signal;
    AtomicFile::Step step;
};

void PrintTo(const Interruption &interruption, std::ostream *out)
{
    *out << interruption.name;
}

const Interruption interruptions[] = {
    { "Ctrl-C half-way through the content", SIGINT, AtomicFile::Step::Content },
    { "SIGTERM before the flush to disk", SIGTERM, AtomicFile::Step::Sync },
    { "SIGHUP just before the rename", SIGHUP, AtomicFile::Step::Rename },
    { "SIGTERM half-way through the content", SIGTERM, AtomicFile::Step::Content },
};

class InterruptedSave : public testing::TestWithParam<std::tuple<Format, Interruption>>
{
};

TEST_P(InterruptedSave, endsByTheSignalLeavingTheFileAsItWasAndNoTemporaryFile)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto [format, interruption] = GetParam();
    EngineFixture fixture(format);
    fixture.write(twoPages);
    const QByteArray before = fixture.fileBytes();
    fixture.shape({ 1 }).characters().setText(QStringLiteral("Gamma"));
    const Interruption arriving = interruption;
    EXPECT_EXIT(
        {
            TemporaryFiles::removeOnSignals();
            AtomicFile::fault = [arriving](AtomicFile::Step step, qint64 offset, qint64 &length) {
                if (step == AtomicFile::Step::Content && offset == 0)
                    length /= 2;
                if (step == arriving.step && (step != AtomicFile::Step::Content || offset > 0)) {
                    ::raise(arriving.signal);
                    for (;;)
                        ::pause();
                }
                return 0;
            };
            fixture.save();
        },
        testing::KilledBySignal(arriving.signal), "");
    EXPECT_EQ(fixture.fileBytes(), before);
    EXPECT_TRUE(fixture.strayFiles().isEmpty()) << fixture.strayFiles().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedSave,
    testing::Combine(
        testing::Values(Format::Package, Format::Xml), testing::ValuesIn(interruptions)),
    [](const testing::TestParamInfo<std::tuple<Format, Interruption>> &info) {
        return std::string(formatName(std::get<0>(info.param))) + "_"
            + TestNames::fromSentence(std::get<1>(info.param).name);
    });

} // namespace
