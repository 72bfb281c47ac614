#include "independentreader.h"
#include "testdrawings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The resident memory of a process in kilobytes, from /proc; 0 once it has ended.
qint64 residentKilobytes(qint64 process)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

int openDescriptors(qint64 process)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(process))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// The largest values seen while a thousand drawings were processed.
struct Window
{
    qint64 resident = 0;
    int descriptors = 0;
    int samples = 0;

    void add(qint64 kilobytes, int count)
    {
        if (kilobytes <= 0)
            return;
        resident = std::max(resident, kilobytes);
        descriptors = std::max(descriptors, count);
        ++samples;
    }
};

} // namespace

TEST(CliLongRun, tenThousandDrawingsAreAllProcessedWithFlatMemoryAndNoDescriptorLeak)
{
    constexpr int folders = 100;
    constexpr int perFolder = 100;
    constexpr int total = folders * perFolder;
    QTemporaryDir dir;
    const QByteArray original
        = bytesOf(TestDrawings::fixture(QStringLiteral("locked-text-cell.vsdx")));
    ASSERT_FALSE(original.isEmpty());
    for (int f = 0; f < folders; ++f) {
        const QString folder = dir.filePath(QStringLiteral("f%1").arg(f, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int d = 0; d < perFolder; ++d) {
            QFile file(folder + QStringLiteral("/d%1.vsdx").arg(d, 3, 10, QLatin1Char('0')));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(original);
        }
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Freed memory held back to catch use after free would look like growth.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS"))
            + QStringLiteral(":quarantine_size_mb=0"));
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(BRIMWELL_CLI),
        { QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("--find"),
            QStringLiteral("pump"), QStringLiteral("--replace"), QStringLiteral("fan"),
            dir.path() });
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForStarted());
    const qint64 id = process.processId();

    QByteArray out;
    int lines = 0;
    Window first;
    Window last;
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(20);
        const QByteArray more = process.readAllStandardOutput();
        lines += int(more.count('\n'));
        out += more;
        // Drawings 1 to 1000, and the last thousand.
        const qint64 resident = residentKilobytes(id);
        const int descriptors = openDescriptors(id);
        if (lines > 0 && lines <= 1000)
            first.add(resident, descriptors);
        else if (lines >= total - 1000 && lines < total)
            last.add(resident, descriptors);
    }
    process.waitForFinished();
    out += process.readAllStandardOutput();
    const qint64 elapsed = timer.elapsed();
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();

    const QStringList outLines
        = QString::fromLocal8Bit(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(outLines.size(), total + 1) << err.toStdString();
    EXPECT_EQ(outLines.last(),
        QStringLiteral("%1 drawings, %2 replacements, 0 drawings with failures")
            .arg(total)
            .arg(2 * total));
    EXPECT_EQ(outLines.filter(QStringLiteral(": 2 replacements")).size(), total);

    // Every drawing was written, and written alike.
    const QString reference = dir.filePath(QStringLiteral("f000/d000.vsdx"));
    const QByteArray changed = bytesOf(reference);
    EXPECT_NE(changed, original);
    EXPECT_TRUE(IndependentReader::text(reference).contains(QStringLiteral("fan")));
    int alike = 0;
    for (int f = 0; f < folders; ++f) {
        const QString folder = dir.filePath(QStringLiteral("f%1").arg(f, 3, 10, QLatin1Char('0')));
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(names.size(), perFolder) << folder.toStdString();
        for (const QString &name : names)
            alike += bytesOf(folder + QLatin1Char('/') + name) == changed ? 1 : 0;
    }
    EXPECT_EQ(alike, total);

    std::cout << "10,000 drawings in " << elapsed / 1000.0 << " s; largest resident memory "
              << first.resident << " kB over the first thousand, " << last.resident
              << " kB over the last; open descriptors at most " << first.descriptors << " and "
              << last.descriptors << " (" << first.samples << " and " << last.samples
              << " samples)\n";
    ASSERT_GT(first.samples, 0);
    ASSERT_GT(last.samples, 0);
    // Flat: what the last thousand needed, the first already did, give or take the allocator's
    // rounding.
    EXPECT_LE(last.resident, first.resident + std::max<qint64>(4096, first.resident / 20));
    EXPECT_LE(last.descriptors, first.descriptors);
}
