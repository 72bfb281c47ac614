#include "clirun.h"
#include "testdrawings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct timespec changeTime(const QString &path)
{
    struct stat status = {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_ctim;
}

// A save refused for what it meets while writing, not in the drawing's texts.
struct Refusal
{
    const char *name;
    // Makes the case around the drawing at path in folder; gives the options it needs.
    std::function<QStringList(const QString &folder, const QString &path)> setUp;
    // What the real run says of it.
    QString said;
};

const Refusal refusals[] = {
    { "a backup that already exists",
        [](const QString &, const QString &path) {
            TestDrawings::copy(path, path + u".orig"_s);
            return QStringList { u"--backup"_s, u".orig"_s };
        },
        u"its backup \"a.vsdx.orig\" already exists, and a backup is never replaced"_s },
    { "a file already at the output path",
        [](const QString &folder, const QString &path) {
            TestDrawings::copy(path, folder + u"/out/a.vsdx"_s);
            return QStringList { u"--output"_s, folder + u"/out"_s };
        },
        u"\"a.vsdx\" was not written: a file of that name is already there, and it is not "
        u"replaced"_s },
    { "a read-only drawing",
        [](const QString &, const QString &path) {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
            return QStringList {};
        },
        u"\"a.vsdx\" could not be saved: the file is read-only."_s },
};

} // namespace

// The dry run is the run without its last step: a drawing the run refuses, the dry run refuses
// with the same words, and it leaves the file and its inode change time as they were.
TEST(CliDryRun, RefusesWhatTheRunRefusesWithTheSameMessage)
{
    for (const Refusal &c : refusals) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"in"_s);
        const QString path = TestDrawings::copy(
            TestDrawings::fixture(u"background-page.vsdx"_s), folder + u"/a.vsdx"_s);
        const QStringList options = c.setUp(dir.path(), path)
            + QStringList { u"--find"_s, u"pump"_s, u"--replace"_s, u"fan"_s, path };
        const QByteArray before = bytesOf(path);
        const struct timespec changedBefore = changeTime(path);

        const CliRun dry = runCli(QStringList { u"--dry-run"_s } + options);
        EXPECT_EQ(bytesOf(path), before);
        const struct timespec changedAfter = changeTime(path);
        EXPECT_TRUE(changedAfter.tv_sec == changedBefore.tv_sec
            && changedAfter.tv_nsec == changedBefore.tv_nsec);
        // The new file it wrote beside the drawing is gone again.
        EXPECT_TRUE(QDir(folder).entryList({ u".*.tmp"_s }, QDir::Files | QDir::Hidden).isEmpty());
        const CliRun real = runCli(options);

        EXPECT_TRUE(real.err.contains(c.said)) << real.err.toStdString();
        EXPECT_EQ(real.exitCode, 1);
        EXPECT_EQ(dry.exitCode, real.exitCode);
        EXPECT_EQ(dry.err, real.err);
        QString dryOut = dry.out;
        dryOut.replace(u" (dry run: nothing saved)"_s, QString());
        dryOut.replace(u" to change, "_s, u" changed, "_s);
        EXPECT_EQ(dryOut, real.out);
        EXPECT_TRUE(real.out.startsWith(path + u": 0 replacements, 1 failure\n"_s))
            << real.out.toStdString();
        EXPECT_EQ(bytesOf(path), before);
    }
}

// What the dry run lets through, the run saves.
TEST(CliDryRun, ApprovesWhatTheRunSavesAndLeavesNoFileBehind)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"in"_s);
    const QString path
        = TestDrawings::copy(TestDrawings::fixture(u"background-page.vdx"_s), folder + u"/a.vdx"_s);
    const QStringList options
        = { u"--backup"_s, u".orig"_s, u"--find"_s, u"pump"_s, u"--replace"_s, u"fan"_s, path };
    const QByteArray before = bytesOf(path);

    const CliRun dry = runCli(QStringList { u"--dry-run"_s } + options);
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { u"a.vdx"_s });
    const CliRun real = runCli(options);
    EXPECT_EQ(real.exitCode, 0) << real.err.toStdString();
    QString dryOut = dry.out;
    dryOut.replace(u" (dry run: nothing saved)"_s, QString());
    dryOut.replace(u" to change, "_s, u" changed, "_s);
    EXPECT_EQ(dryOut, real.out);
    EXPECT_EQ(bytesOf(path + u".orig"_s), before);
}
