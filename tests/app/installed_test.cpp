// The programs installed with `cmake --install` into a fresh prefix: the commands in bin/, the
// window program started through its command finding the samples, pointers and skin beside
// itself, and the desktop entry and manual page in their places.
#include "app/cursorfile.h"
#include "app/samplefiles.h"
#include "app/styling.h"
#include "core/scramble.h"
#include "core/settingsstore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Runs a command to its end; a command that fails or hangs fails the test.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(process.readAll());
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " failed:\n"
        << output.toStdString();
    return output;
}

// Starts the window program with a fresh settings folder and waits until its start-up has
// recorded the samples; returns the record, empty when none came.
QString recordOfAStart(const QString &command, const QString &settingsFolder)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsFolder);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), settingsFolder);
    program.setProcessEnvironment(environment);
    program.start(command, {});
    EXPECT_TRUE(program.waitForStarted(10000)) << command.toStdString();
    const QString ini = QDir(settingsFolder).filePath(QStringLiteral("Halvery.ini"));
    QString record;
    for (QDeadlineTimer deadline(120000); !deadline.hasExpired() && record.isEmpty();) {
        QThread::msleep(100);
        record = SettingsStore(ini).read(QStringLiteral("Snapshot"), QString());
        if (program.state() == QProcess::NotRunning)
            break;
    }
    EXPECT_EQ(program.state(), QProcess::Running) << "the program ended by itself";
    program.kill();
    program.waitForFinished(10000);
    return record;
}

TEST(InstalledPrograms, StartFromBinAndFindWhatLiesBesideThem)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    run(QStringLiteral(BRIMWELL_CMAKE_COMMAND),
        { QStringLiteral("--install"), QStringLiteral(BRIMWELL_BUILD_DIR),
            QStringLiteral("--prefix"), prefix.path() });
    const QDir top(prefix.path());
    const QString folder = top.filePath(QStringLiteral("lib/brimwell"));

    // The commands are links into the one folder that holds the programs and their files.
    for (const char *name : { "brimwell", "brimwell-cli" }) {
        const QFileInfo command(top.filePath(QStringLiteral("bin/") + QLatin1String(name)));
        EXPECT_TRUE(command.isSymLink()) << name;
        EXPECT_EQ(command.canonicalFilePath(),
            QFileInfo(QDir(folder).filePath(QLatin1String(name))).canonicalFilePath());
    }
    EXPECT_EQ(
        run(top.filePath(QStringLiteral("bin/brimwell-cli")), { QStringLiteral("--version") }),
        QStringLiteral("brimwell-cli " BRIMWELL_VERSION "\n"));

    // About one start in a hundred opens the maker's home page first; without a browser that
    // start shows an error box and waits for an answer, so such a start is tried once more.
    QString record;
    for (int attempt = 0; attempt < 2 && record.isEmpty(); ++attempt) {
        QTemporaryDir settings;
        record = recordOfAStart(top.filePath(QStringLiteral("bin/brimwell")), settings.path());
    }
    const QString samples = QDir(folder).filePath(QStringLiteral("Samples/"));
    EXPECT_EQ(Globals::UnscrambleText(record, QString::fromLatin1(Main::sampleListKey), {}),
        samples + QStringLiteral("Process flow.vsdx|") + samples + QStringLiteral("Site plan.vsdx|")
            + samples + QStringLiteral("Welcome.vdx"));

    // The pointers and the skin beside the program load as the window loads them.
    EXPECT_NO_THROW(loadCursorFile(QDir(folder).filePath(QStringLiteral("HAND-M.CUR"))));
    EXPECT_NO_THROW(loadCursorFile(QDir(folder).filePath(QStringLiteral("drag.ico"))));
    QWidget window;
    EXPECT_NO_THROW(Main::ApplySkin(window, folder));
    EXPECT_FALSE(window.styleSheet().isEmpty());

    const QString desktopEntry
        = top.filePath(QStringLiteral("share/applications/brimwell.desktop"));
    EXPECT_EQ(run(QStringLiteral("desktop-file-validate"), { desktopEntry }), QString());
    EXPECT_TRUE(QFileInfo::exists(
        top.filePath(QStringLiteral("share/icons/hicolor/64x64/apps/brimwell.png"))));
    EXPECT_TRUE(QFileInfo::exists(top.filePath(QStringLiteral("share/man/man1/brimwell-cli.1"))));
}

} // namespace
