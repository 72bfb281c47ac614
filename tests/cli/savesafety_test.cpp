/*
 * Runs the built brimwell-cli as a child process and checks what its saves leave on disk. A
 * drawing named twice in one run must be processed once, by file rather than by path text, and the
 * second name reported as skipped. A folder given twice must not confuse drawings whose saves
 * replace their files. Two runs at once on one folder must not lose a change either reports, and a
 * save must keep owner, group and mode or refuse and leave the file byte for byte as it was.
 * startCli, finish and runCli launch the program, optionally as another user through setpriv, and
 * gather its exit code and both outputs.
 */
#include "independentreader.h"
#include "testdrawings.h"
#include "testnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct CliRun
{
    // Holds -1 until finish fills in the code the process ended with.
    int exitCode = -1;
    QString out;
    QString err;
};

// Returns without waiting, so two runs can overlap; the caller owns the process and must pass it
// to finish, which deletes it. With asUser, setpriv gets those options, then the program path and
// its arguments.
QProcess *startCli(const QStringList &arguments, const QStringList &asUser = {})
{
    auto *process = new QProcess;
    if (asUser.isEmpty())
        process->start(QStringLiteral(BRIMWELL_CLI), arguments);
    else
        process->start(QStringLiteral("setpriv"),
            asUser + QStringList { QStringLiteral(BRIMWELL_CLI) } + arguments);
    // Closing stdin gives the child end of input at once, so it never blocks reading from the
    // test.
    process->closeWriteChannel();
    return process;
}

CliRun finish(QProcess *process)
{
    // Waits up to 300000 ms; on a timeout the expectation fails but the output read so far is
    // still returned.
    EXPECT_TRUE(process->waitForFinished(300000));
    CliRun run { process->exitCode(), QString::fromLocal8Bit(process->readAllStandardOutput()),
        QString::fromLocal8Bit(process->readAllStandardError()) };
    delete process;
    return run;
}

CliRun runCli(const QStringList &arguments, const QStringList &asUser = {})
{
    return finish(startCli(arguments, asUser));
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // An unopenable file gives an empty array, so a comparison against earlier bytes fails instead
    // of aborting the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList linesOf(const QString &output)
{
    // Empty parts are dropped, so the newline ending the last line adds no empty entry.
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::string shown(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

QString copyFixture(const char *name, const QString &target)
{
    return TestDrawings::copy(TestDrawings::fixture(QLatin1String(name)), target);
}

// The texts of background-page.vsdx after "pump" became "pump and fan" once, in any case.
const QStringList pumpAndFanOnce = { QStringLiteral("pump and fan station \u2013 Süd"),
    QStringLiteral("pump and fan P-101"), QStringLiteral("Tank T-1, fed by the pump and fan"),
    QStringLiteral("pump and fan station \u2013 Süd"),
    QStringLiteral("Service the pump and fan every 90 days"),
    QStringLiteral("pump and fan station \u2013 Süd") };

// How the same drawing gets named a second time in one run.
struct SecondName
{
    // Printed by PrintTo, so a failing instance is shown by this sentence.
    const char *name;
    // The paths given for the drawing at path, in its folder.
    std::function<QStringList(const QString &folder, const QString &path)> paths;
};

void PrintTo(const SecondName &secondName, std::ostream *out)
{
    *out << secondName.name;
}

const SecondName secondNames[] = {
    { "as a file and through its folder",
        [](const QString &folder, const QString &path) {
            // The first path in the list is the one the run should process; the second is the one
            // it should skip.
            return QStringList { path, folder };
        } },
    { "through its folder and as a file",
        [](const QString &folder, const QString &path) {
            return QStringList { folder, path };
        } },
    { "with a dot folder in the path",
        [](const QString &folder, const QString &path) {
            // "drawings/./a.vsdx" is a different string for the same file, so comparing path text
            // alone would take it for a second drawing.
            return QStringList { path,
                folder + QStringLiteral("/./") + QFileInfo(path).fileName() };
        } },
    { "through a symbolic link",
        [](const QString &folder, const QString &path) {
            // "folder/../link.vsdx" puts the link beside the drawings folder, not in it, so
            // scanning the folder does not meet it a third time.
            const QString link = folder + QStringLiteral("/../link.vsdx");
            EXPECT_TRUE(QFile::link(path, link));
            return QStringList { path, link };
        } },
    { "through a hard link",
        [](const QString &folder, const QString &path) {
            // A hard link is a second name for the same inode, with no link to resolve; ::link
            // returns 0 on success.
            const QString link = folder + QStringLiteral("/../hard.vsdx");
            EXPECT_EQ(
                ::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()),
                0);
            return QStringList { path, link };
        } },
};

class NamedTwice : public testing::TestWithParam<SecondName>
{
};

TEST_P(NamedTwice, isProcessedOnceInItsFirstPlaceAndCountedOnce)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("drawings"));
    const QString drawing = copyFixture("background-page.vsdx", folder + QStringLiteral("/a.vsdx"));
    const QStringList paths = GetParam().paths(folder, drawing);
    // A folder in the list reaches the drawing through its scan, so the expected name is then the
    // drawing's own path.
    const QString first = paths[0] == folder ? drawing : paths[0];
    const QString second = paths[1] == folder ? drawing : paths[1];

    const CliRun run = runCli(
        QStringList { QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("--find"),
            QStringLiteral("pump"), QStringLiteral("--replace"), QStringLiteral("pump and fan") }
        + paths);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Only the first name prints a result, 4 replacements, and the closing line counts one
    // drawing; the second name shows up only on stderr.
    EXPECT_EQ(linesOf(run.out),
        QStringList({ first + QStringLiteral(": 4 replacements"),
            QStringLiteral("1 drawing, 1 changed, 4 replacements, 0 drawings with failures") }))
        << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("brimwell-cli: ") + second
        + QStringLiteral(": skipped, the same file as drawing 1 of this run\n")))
        << run.err.toStdString();
    // The text read back must hold "pump and fan" once in each place; processing the drawing a
    // second time would have made it "pump and fan and fan".
    EXPECT_EQ(IndependentReader::textLines(drawing), pumpAndFanOnce)
        << shown(IndependentReader::textLines(drawing));
}

INSTANTIATE_TEST_SUITE_P(
    CliSameDrawing, NamedTwice, testing::ValuesIn(secondNames), TestNames::BySentence());

TEST(CliFolderGivenTwice, eachDrawingIsProcessedOnceThoughItsSavesFreeInodesForNewFiles)
{
    // Every save writes a new file and frees the old one's inode, which the next save's new
    // file is likely to take: a run that knew drawings by their inodes took later drawings
    // for earlier ones, and processed the first ones again when it met them the second time.
    constexpr int count = 120;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("t"));
    QStringList drawings;
    for (int i = 0; i < count; ++i) {
        // Zero-padded names, d000 to d119, keep name order equal to number order, which the
        // drawing numbers checked below rely on: d000 is drawing 1.
        drawings << copyFixture("background-page.vsdx",
            folder + QStringLiteral("/d%1.vsdx").arg(i, 3, 10, QLatin1Char('0')));
    }

    // With the folder given twice, the closing line must still read 120 drawings, 120 changed and
    // 480 replacements, 4 for each drawing.
    const CliRun run = runCli({ QStringLiteral("--jobs"), QStringLiteral("1"),
        QStringLiteral("--find"), QStringLiteral("pump"), QStringLiteral("--replace"),
        QStringLiteral("pump and fan"), folder, folder });

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = linesOf(run.out);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(),
        QStringLiteral("%1 drawings, %1 changed, %2 replacements, 0 drawings with failures")
            .arg(count)
            .arg(count * 4));
    // Each drawing's second meeting must cite its own first-pass number, i + 1, and its text must
    // show the replacement made once.
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(run.err.contains(QStringLiteral("brimwell-cli: %2: skipped, the same file as "
                                                    "drawing %1 of this run\n")
                                         .arg(i + 1)
                                         .arg(drawings[i])))
            << drawings[i].toStdString();
        EXPECT_EQ(IndependentReader::textLines(drawings[i]), pumpAndFanOnce)
            << drawings[i].toStdString();
    }
}

TEST(CliTwoRunsAtOnce, everyDrawingHoldsBothChangesOrTheRunThatLostReportsIt)
{
    constexpr int drawingsPerFormat = 30;
    // Rounds repeat the whole race, since one overlap of two runs may not hit every timing.
    constexpr int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir dir;
        QStringList drawings;
        for (int i = 0; i < drawingsPerFormat; ++i) {
            // Each index gets a .vsdx and a .vdx copy, 60 drawings for each run to change.
            for (const char *name : { "background-page.vsdx", "background-page.vdx" }) {
                drawings << copyFixture(
                    name, dir.filePath(QStringLiteral("%1-%2").arg(i).arg(QLatin1String(name))));
            }
        }
        const QStringList common = { QStringLiteral("--jobs"), QStringLiteral("2") };
        QProcess *tank = startCli(common
            + QStringList { QStringLiteral("--find"), QStringLiteral("Tank"),
                QStringLiteral("--replace"), QStringLiteral("Vessel"), dir.path() });
        QProcess *service = startCli(common
            + QStringList { QStringLiteral("--find"), QStringLiteral("Service"),
                QStringLiteral("--replace"), QStringLiteral("Inspect"), dir.path() });
        // Both processes were started before either is waited on, so they run at the same time.
        const CliRun tankRun = finish(tank);
        const CliRun serviceRun = finish(service);

        for (const QString &drawing : drawings) {
            const QString text = IndependentReader::text(drawing);
            // A run changed a drawing only if its output reports "path: 1 " for it; otherwise the
            // drawing counts as one that run failed.
            const bool tankFailed = !tankRun.out.contains(drawing + QStringLiteral(": 1 "));
            const bool serviceFailed = !serviceRun.out.contains(drawing + QStringLiteral(": 1 "));
            EXPECT_TRUE(text.contains(QStringLiteral("Vessel T-1")) || tankFailed)
                << "round " << round << ": " << drawing.toStdString() << " lost a reported change";
            EXPECT_TRUE(text.contains(QStringLiteral("Inspect the pump")) || serviceFailed)
                << "round " << round << ": " << drawing.toStdString() << " lost a reported change";
            // Paired with the checks above, these also rule out a change on disk that its run did
            // not report.
            EXPECT_EQ(text.contains(QStringLiteral("Vessel T-1")), !tankFailed)
                << "round " << round << ": " << drawing.toStdString();
            EXPECT_EQ(text.contains(QStringLiteral("Inspect the pump")), !serviceFailed)
                << "round " << round << ": " << drawing.toStdString();
        }
        // Each save frees an inode that the other run's next new file may take: no drawing is
        // taken for another.
        EXPECT_FALSE(tankRun.err.contains(QStringLiteral("the same file as")))
            << tankRun.err.toStdString();
        EXPECT_FALSE(serviceRun.err.contains(QStringLiteral("the same file as")))
            << serviceRun.err.toStdString();
        // The runs take turns on each drawing, so neither had to give one up.
        EXPECT_EQ(tankRun.exitCode, 0) << tankRun.err.toStdString();
        EXPECT_EQ(serviceRun.exitCode, 0) << serviceRun.err.toStdString();
        // Once both runs end, nothing matching ".*.tmp" may be left in the folder.
        EXPECT_TRUE(QDir(dir.path())
                        .entryList({ QStringLiteral(".*.tmp") }, QDir::Files | QDir::Hidden)
                        .isEmpty());
    }
}

// A drawing's mode and owners, and who runs brimwell-cli on it.
struct Permissions
{
    const char *name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    // The options of setpriv that make the caller; empty for the superuser.
    QStringList caller;
    // What the run says about the drawing, empty when it saves it.
    const char *refusal;
};

void PrintTo(const Permissions &permissions, std::ostream *out)
{
    *out << permissions.name;
}

constexpr uid_t nobody = 65534;
constexpr gid_t users = 100;
// The setpriv options set real and effective user and group to 65534 and clear every supplementary
// group; the next set keeps group 100 only.
const QStringList asNobody = { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
    QStringLiteral("--clear-groups") };
const QStringList asNobodyAmongUsers = { QStringLiteral("--reuid=65534"),
    QStringLiteral("--regid=65534"), QStringLiteral("--groups=100") };

// In the second case, nobody may write the file through group users, yet the save is refused
// because the saved file would belong to nobody, not root; the last case has no caller, so the
// superuser runs it.
const Permissions permissionCases[] = {
    { "another user's drawing the caller may not write", 0, 0, 0644, asNobody,
        "the file is read-only for you" },
    { "another user's drawing the caller may write through its group", 0, users, 0664,
        asNobodyAmongUsers,
        "it belongs to another user (root), and saving it would make it yours" },
    { "the caller's drawing in another group of the caller's", nobody, users, 0664,
        asNobodyAmongUsers, nullptr },
    { "the caller's drawing in a group the caller is not in", nobody, 0, 0664, asNobody,
        "its group (root) is not one of yours, and saving it would change its group" },
    { "the caller's drawing that nobody may write", nobody, nobody, 0444, asNobody,
        "the file is read-only" },
    { "another user's drawing saved by the superuser", nobody, users, 0640, {}, nullptr },
};

class AsACaller : public testing::TestWithParam<Permissions>
{
};

TEST_P(AsACaller, aDrawingIsSavedWithItsOwnerGroupAndModeOrRefusedUnchanged)
{
    const Permissions &permissions = GetParam();
    // Only the superuser can chown the drawing to other owners, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "setting up another user's drawing takes the superuser";
    // Runs "true" through setpriv once to check that switching users works here before relying on
    // it.
    if (!permissions.caller.isEmpty()
        && QProcess::execute(
               QStringLiteral("setpriv"), asNobody + QStringList { QStringLiteral("true") })
            != 0)
        GTEST_SKIP() << "setpriv cannot run a program as another user here";
    QTemporaryDir dir;
    // Mode 0777 lets a caller other than the superuser create new files in the folder when saving.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString drawing
        = copyFixture("background-page.vsdx", dir.filePath(QStringLiteral("a.vsdx")));
    const QByteArray path = QFile::encodeName(drawing);
    ASSERT_EQ(::chown(path.constData(), permissions.owner, permissions.group), 0);
    ASSERT_EQ(::chmod(path.constData(), permissions.mode), 0);
    // Kept to show that a refusal leaves the file byte for byte as it was.
    const QByteArray before = bytesOf(drawing);

    const CliRun run
        = runCli({ QStringLiteral("--find"), QStringLiteral("pump"), QStringLiteral("--replace"),
                     QStringLiteral("pump and fan"), drawing },
            permissions.caller);
    struct stat after = {};
    ASSERT_EQ(::stat(path.constData(), &after), 0);
    EXPECT_EQ(after.st_uid, permissions.owner);
    EXPECT_EQ(after.st_gid, permissions.group);
    // Owner, group and permission bits must match whether the drawing was saved or refused; the
    // 07777 mask drops the file type bits from st_mode.
    EXPECT_EQ(after.st_mode & 07777, permissions.mode);
    if (permissions.refusal) {
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        // The refusal names the drawing by its file name in quotes and ends by saying the file has
        // not been changed.
        EXPECT_TRUE(run.err.contains(QStringLiteral("\"a.vsdx\" could not be saved: ")
            + QLatin1String(permissions.refusal)
            + QStringLiteral(". The file has not been changed.")))
            << run.err.toStdString();
        EXPECT_EQ(bytesOf(drawing), before);
        // A refused drawing still gets a result line on stdout, starting with 0 replacements.
        EXPECT_TRUE(
            linesOf(run.out).value(0).startsWith(drawing + QStringLiteral(": 0 replacements")))
            << run.out.toStdString();
    } else {
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(IndependentReader::textLines(drawing), pumpAndFanOnce);
    }
    // Only a.vsdx may remain, hidden files included, whether the save went ahead or was refused.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("a.vsdx") });
}

INSTANTIATE_TEST_SUITE_P(
    CliPermissions, AsACaller, testing::ValuesIn(permissionCases), TestNames::BySentence());

} // namespace
