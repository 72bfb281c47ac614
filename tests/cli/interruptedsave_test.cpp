#include "drawingfixture.h"
#include "independentreader.h"
#include "testdrawings.h"
#include "testnames.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A brimwell-cli started without Qt's help, so that any signal can be sent to it and how it
// ended can be told.
pid_t spawnCli(const QStringList &arguments)
{
    std::vector<QByteArray> storage { QByteArrayLiteral(BRIMWELL_CLI) };
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    EXPECT_EQ(::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The names in folder of the temporary files the process writes or left behind; any
// process's when process is 0.
QStringList temporaryFiles(const QString &folder, pid_t process = 0)
{
    const QByteArray mark = process ? ".brimwell-" + QByteArray::number(process) + '-'
                                    : QByteArrayLiteral(".brimwell-");
    QStringList found;
    if (DIR *listing = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *entry = ::readdir(listing)) {
            if (QByteArrayView(entry->d_name).contains(mark))
                found << QFile::decodeName(entry->d_name);
        }
        ::closedir(listing);
    }
    return found;
}

// A drawing of about 4 MB that mostly does not compress, so that its save takes a while.
QByteArray largeDrawing()
{
    DrawingFixture::Entries entries = DrawingFixture::unzip(
        bytesOf(TestDrawings::fixture(QStringLiteral("background-page.vsdx"))));
    QByteArray noise(4 * 1024 * 1024, Qt::Uninitialized);
    for (char &c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    entries.emplace_back(QStringLiteral("visio/media/noise.bin"), noise);
    return DrawingFixture::zip(entries);
}

// One round of a run that a signal ends part-way.
struct Round
{
    pid_t process = 0;
    int status = 0;
    // The run's temporary file was there just before the signal was sent.
    bool savingWhenSignalled = false;
};

// Puts the old drawing back, runs brimwell-cli over it to change one text and sends it the
// signal after a random delay: counted from its start, or from the moment its temporary file
// appears, within the given span.
Round signalledRound(const QString &drawing, const QByteArray &before, int signal, bool fromTheSave,
    std::chrono::microseconds span)
{
    DrawingFixture::writeFile(drawing, before);
    const pid_t child = spawnCli({ QStringLiteral("--find"), QStringLiteral("Tank"),
        QStringLiteral("--replace"), QStringLiteral("Vessel"), drawing });
    const QString folder = QFileInfo(drawing).path();
    Round round;
    round.process = child;
    int status = 0;
    if (fromTheSave) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (temporaryFiles(folder, child).isEmpty()) {
            if (::waitpid(child, &status, WNOHANG) == child
                || std::chrono::steady_clock::now() > deadline) {
                round.status = status;
                return round;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    std::this_thread::sleep_for(
        std::chrono::microseconds(QRandomGenerator::global()->bounded(qint64(span.count()) + 1)));
    round.savingWhenSignalled = !temporaryFiles(folder, child).isEmpty();
    ::kill(child, signal);
    ::waitpid(child, &status, 0);
    round.status = status;
    return round;
}

// The old drawing, the new one a whole run makes of it, how long such a run takes and how long
// its temporary file is there.
struct Calibration
{
    QByteArray before;
    QByteArray after;
    std::chrono::microseconds run;
    std::chrono::microseconds save;
};

Calibration calibrate(const QString &drawing)
{
    Calibration result;
    result.before = bytesOf(drawing);
    const QString folder = QFileInfo(drawing).path();
    QElapsedTimer timer;
    timer.start();
    const pid_t child = spawnCli({ QStringLiteral("--find"), QStringLiteral("Tank"),
        QStringLiteral("--replace"), QStringLiteral("Vessel"), drawing });
    qint64 saveStart = -1;
    qint64 saveEnd = -1;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) != child) {
        const bool saving = !temporaryFiles(folder, child).isEmpty();
        if (saveStart < 0 && saving)
            saveStart = timer.nsecsElapsed();
        else if (saveStart >= 0 && saveEnd < 0 && !saving)
            saveEnd = timer.nsecsElapsed();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const qint64 end = timer.nsecsElapsed();
    if (saveEnd < 0)
        saveEnd = end;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // On a loaded machine the look every 200 microseconds can miss the whole save: the rounds
    // then spread their signals over the whole run.
    if (saveStart < 0)
        saveStart = 0;
    result.after = bytesOf(drawing);
    EXPECT_NE(result.after, result.before);
    EXPECT_TRUE(IndependentReader::text(drawing).contains(QStringLiteral("Vessel T-1")));
    result.run = std::chrono::microseconds(end / 1000);
    result.save = std::chrono::microseconds((saveEnd - saveStart) / 1000);
    return result;
}

struct Ending
{
    const char *name;
    int signal;
};

void PrintTo(const Ending &ending, std::ostream *out)
{
    *out << ending.name;
}

const Ending endings[] = {
    { "Ctrl-C", SIGINT },
    { "SIGTERM", SIGTERM },
    { "SIGHUP", SIGHUP },
};

class Interrupted : public testing::TestWithParam<Ending>
{
};

TEST_P(Interrupted, theDrawingIsOldOrNewAndNoTemporaryFileIsLeft)
{
    const int signal = GetParam().signal;
    QTemporaryDir dir;
    const QString drawing = dir.filePath(QStringLiteral("large.vsdx"));
    DrawingFixture::writeFile(drawing, largeDrawing());
    const Calibration calibration = calibrate(drawing);
    // Twelve rounds, and more while none has yet ended a save part-way: on a loaded machine the
    // random delays can all miss the save.
    constexpr int rounds = 12;
    constexpr int mostRounds = 48;
    int interruptedSaves = 0;
    int i = 0;
    for (; i < rounds || (interruptedSaves == 0 && i < mostRounds); ++i) {
        const bool fromTheSave = i % 4 != 0;
        const Round round = signalledRound(drawing, calibration.before, signal, fromTheSave,
            fromTheSave ? calibration.save : calibration.run);
        const QByteArray now = bytesOf(drawing);
        EXPECT_TRUE(now == calibration.before || now == calibration.after) << "round " << i;
        EXPECT_TRUE(temporaryFiles(dir.path()).isEmpty())
            << "round " << i << ": " << temporaryFiles(dir.path()).join(u' ').toStdString();
        // Ended by the signal as it would end a program without a handler (a shell shows 128
        // plus its number), unless the run was over before it came.
        const bool endedBySignal = WIFSIGNALED(round.status) && WTERMSIG(round.status) == signal;
        EXPECT_TRUE(endedBySignal || (WIFEXITED(round.status) && WEXITSTATUS(round.status) == 0))
            << "round " << i << ": status " << round.status;
        if (round.savingWhenSignalled && endedBySignal)
            ++interruptedSaves;
    }
    std::cout << interruptedSaves << " of " << i << " rounds ended a save part-way\n";
    // What each round checked holds; but without a save ended part-way the rounds never tried
    // what they are about, which is a matter of timing and no fault of the program.
    if (interruptedSaves == 0)
        GTEST_SKIP() << "no round ended a save part-way on this machine";
}

INSTANTIATE_TEST_SUITE_P(
    CliSignals, Interrupted, testing::ValuesIn(endings), TestNames::BySentence());

TEST(CliKilled, atRandomPointsTheDrawingIsAlwaysOldOrNewAndALaterRunRemovesWhatWasLeft)
{
    QTemporaryDir dir;
    const QString drawing = dir.filePath(QStringLiteral("large.vsdx"));
    DrawingFixture::writeFile(drawing, largeDrawing());
    const Calibration calibration = calibrate(drawing);
    int leftBehind = 0;
    int i = 0;
    for (; i < 100 || (leftBehind == 0 && i < 200); ++i) {
        const bool fromTheSave = i % 4 != 0;
        const Round round = signalledRound(drawing, calibration.before, SIGKILL, fromTheSave,
            fromTheSave ? calibration.save : calibration.run);
        const QByteArray now = bytesOf(drawing);
        ASSERT_TRUE(now == calibration.before || now == calibration.after) << "round " << i;
        if (!temporaryFiles(dir.path(), round.process).isEmpty())
            ++leftBehind;
    }
    // A run that saves into the folder removes what the killed ones left.
    DrawingFixture::writeFile(drawing, calibration.before);
    QProcess last;
    last.start(QStringLiteral(BRIMWELL_CLI),
        { QStringLiteral("--find"), QStringLiteral("Tank"), QStringLiteral("--replace"),
            QStringLiteral("Vessel"), drawing });
    ASSERT_TRUE(last.waitForFinished(120000));
    EXPECT_EQ(last.exitCode(), 0) << last.readAllStandardError().toStdString();
    EXPECT_EQ(bytesOf(drawing), calibration.after);
    EXPECT_TRUE(temporaryFiles(dir.path()).isEmpty())
        << temporaryFiles(dir.path()).join(u' ').toStdString();
    std::cout << leftBehind << " of " << i << " rounds were killed while saving\n";
    // Otherwise no kill came during a save, which is a matter of timing: nothing above was tried.
    if (leftBehind == 0)
        GTEST_SKIP() << "no round was killed while saving on this machine";
}

} // namespace
