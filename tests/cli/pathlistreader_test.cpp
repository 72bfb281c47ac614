/*
 * Checks that PathListReader splits a list file into paths exactly as the cases expect. Each
 * case's bytes are written unchanged to a temporary file, read back entry by entry through next(),
 * and compared with the expected list. An entry flagged tooLong gets a prefix, so the flag is
 * compared along with the path. A second test expects the reader's constructor to throw a Failure
 * naming the file when the list does not exist.
 */
#include "cli/pathlistreader.h"
#include "core/failure.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drains the reader until next() gives no entry. An entry marked tooLong comes back as "too long:
// " plus its path, so one string list carries both the path and the flag. Locals are destroyed in
// reverse order, so the reader is gone before the temporary folder and its file are removed.
QStringList readAll(const QByteArray &bytes, bool nulSeparated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    PathListReader reader(path, nulSeparated);
    QStringList paths;
    while (const std::optional<PathListReader::Entry> next = reader.next())
        paths << (next->tooLong ? QStringLiteral("too long: ") + next->path : next->path);
    return paths;
}

} // namespace

TEST(PathListReader, ReadsListsOfLinesAndOfNulEndedNames)
{
    // 4095 bytes is expected to pass as a path. The 4096-byte case and the 1 MiB case both expect
    // a tooLong entry whose path is exactly these 4095 bytes, that is, the overlong entry cut to
    // its first 4095 bytes.
    const QByteArray longest(4095, 'p');
    const QByteArray tooLong = "too long: " + longest;
    // Each case holds the raw list bytes, whether entries are NUL-ended, and the expected paths in
    // order. Blank lines and empty NUL entries are dropped, and a CR before LF is stripped in line
    // mode. A CR or LF inside a NUL-ended name stays part of the name.
    const struct
    {
        QByteArray bytes;
        bool nul;
        std::vector<const char *> paths; // UTF-8
    } cases[] = {
        { "a.vsdx\nb c.vsdx\n", false, { "a.vsdx", "b c.vsdx" } },
        { "a.vsdx\nb.vsdx", false, { "a.vsdx", "b.vsdx" } },
        { "a.vsdx\r\nb.vsdx\r\n", false, { "a.vsdx", "b.vsdx" } },
        { "\n\na.vsdx\n\n", false, { "a.vsdx" } },
        { "", false, {} },
        { QByteArray("one\nline.vsdx\0two  .vsdx\0", 25), true,
            { "one\nline.vsdx", "two  .vsdx" } },
        { QByteArray("a.vsdx\0\0b.vsdx", 14), true, { "a.vsdx", "b.vsdx" } },
        { QByteArray("r\r.vsdx\0", 8), true, { "r\r.vsdx" } },
        // The longest path the system opens, with and without a carriage return after it.
        { QByteArray(4095, 'p') + "\na.vsdx", false, { longest.constData(), "a.vsdx" } },
        { QByteArray(4095, 'p') + "\r\na.vsdx", false, { longest.constData(), "a.vsdx" } },
        { QByteArray(4096, 'p') + "\na.vsdx", false, { tooLong.constData(), "a.vsdx" } },
        { QByteArray(1 << 20, 'p') + '\0' + "a.vsdx", true, { tooLong.constData(), "a.vsdx" } },
        { "Pl\xC3\xA4ne/\xC3\xBC.vsdx\n", false, { "Pl\xC3\xA4ne/\xC3\xBC.vsdx" } },
    };
    for (const auto &c : cases) {
        QStringList expected;
        for (const char *path : c.paths)
            expected << QString::fromUtf8(path);
        // The raw bytes are streamed with a failure so that the failing case can be told apart.
        EXPECT_EQ(readAll(c.bytes, c.nul), expected) << c.bytes.toStdString();
    }
}

TEST(PathListReader, AMissingListIsAFailureThatNamesIt)
{
    try {
        // The constructor itself must throw; reaching FAIL means a missing list went unnoticed
        // until later, or not at all.
        PathListReader reader(QStringLiteral("/nonexistent/list.txt"), false);
        FAIL() << "no failure";
    } catch (const Failure &failure) {
        EXPECT_TRUE(failure.description().contains(QLatin1String("/nonexistent/list.txt")))
            << failure.description().toStdString();
    }
}
