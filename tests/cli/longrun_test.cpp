#include "independentreader.h"
#include "testdrawings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <unistd.h>
#include <vector>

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

// The open descriptors of a process, split into those on files and folders below tree (the
// drawings, their new files, their folders) and all others (its standard streams and what the
// runtime keeps). A descriptor closed while it is looked at counts as neither.
struct Descriptors
{
    int inTree = 0;
    int own = 0;
};

Descriptors openDescriptors(qint64 process, const QString &tree)
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(process);
    Descriptors result;
    for (const QString &entry :
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length
            = ::readlink(QFile::encodeName(folder + QLatin1Char('/') + entry).constData(), target,
                sizeof target);
        if (length <= 0)
            continue;
        const QString path = QFile::decodeName(QByteArray(target, int(length)));
        if (path == tree || path.startsWith(tree + QLatin1Char('/')))
            ++result.inTree;
        else
            ++result.own;
    }
    return result;
}

int median(std::vector<int> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// What was seen while a thousand drawings were processed.
struct Window
{
    qint64 resident = 0;
    int inTree = 0; // the most descriptors on the tree at one time
    std::vector<int> own;

    void add(qint64 kilobytes, const Descriptors &descriptors)
    {
        if (kilobytes <= 0)
            return;
        resident = std::max(resident, kilobytes);
        inTree = std::max(inTree, descriptors.inTree);
        own.push_back(descriptors.own);
    }
};

} // namespace

TEST(CliLongRun, tenThousandDrawingsAreAllProcessedWithFlatMemoryAndNoDescriptorLeak)
{
    constexpr int folders = 100;
    constexpr int perFolder = 100;
    constexpr int total = folders * perFolder;
    constexpr int jobs = 2;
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

    const QString tree = QFileInfo(dir.path()).canonicalFilePath();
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
        { QStringLiteral("--jobs"), QString::number(jobs), QStringLiteral("--find"),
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
        const Descriptors descriptors = openDescriptors(id, tree);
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
        QStringLiteral("%1 drawings, %1 changed, %2 replacements, 0 drawings with failures")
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
              << " kB over the last; descriptors on the tree at most " << first.inTree << " and "
              << last.inTree << ", others " << median(first.own) << " and " << median(last.own)
              << " (medians of " << first.own.size() << " and " << last.own.size() << " samples)\n";
    ASSERT_FALSE(first.own.empty());
    ASSERT_FALSE(last.own.empty());
    // Flat: what the last thousand needed, the first already did, give or take the allocator's
    // rounding.
    EXPECT_LE(last.resident, first.resident + std::max<qint64>(4096, first.resident / 20));
    // Each worker holds at most its drawing, the drawing's new file and, while the rename is
    // synced or stale files are cleared, their folder; the walk holds the folder it lists. A
    // descriptor left open per drawing passes that bound within a few hundred drawings.
    constexpr int treeBound = jobs * 3 + 1;
    EXPECT_LE(first.inTree, treeBound);
    EXPECT_LE(last.inTree, treeBound);
    // The program's own descriptors do not grow over the run. Medians, because two samples
    // can each catch one that is open for a moment.
    EXPECT_LE(median(last.own), median(first.own));
}
