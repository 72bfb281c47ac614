#include "core/atomicfile.h"
#include "core/temporaryfiles.h"
#include "testnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct NameCase
{
    const char *name;
    QByteArray fileName;
    std::optional<pid_t> writer;
};

void PrintTo(const NameCase &nameCase, std::ostream *out)
{
    *out << nameCase.name;
}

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
    EXPECT_EQ(TemporaryFiles::writerOf(GetParam().fileName), GetParam().writer);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryFileName, testing::ValuesIn(names), TestNames::BySentence());

// The id of a process that has ended.
pid_t endedProcess()
{
    pid_t child = 0;
    char program[] = "/bin/true";
    char *arguments[] = { program, nullptr };
    EXPECT_EQ(::posix_spawn(&child, program, nullptr, nullptr, arguments, environ), 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

QByteArray nameOf(const QString &path)
{
    return QFile::encodeName(QFileInfo(path).fileName());
}

TEST(TemporaryFiles, aCreatedFileIsNamedAfterThisProcessAndRemoved)
{
    QTemporaryDir folder;
    QByteArray name;
    const int descriptor
        = TemporaryFiles::create(QFile::encodeName(folder.path()), "plan.vsdx", name);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(name)));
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

TEST(TemporaryFiles, aSaveRemovesOnlyTheTemporaryFilesOfEndedProcessesInItsFolder)
{
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QByteArray ended = QByteArray::number(endedProcess());
    const QByteArray running = QByteArray::number(::getpid());
    const QString target = folder.filePath(QStringLiteral("plan.vsdx"));
    writeFile(target, "old drawing");

    const QStringList removed = {
        QStringLiteral(".plan.vsdx.brimwell-%1-k3j2h9.tmp").arg(QLatin1String(ended)),
        QStringLiteral(".other.vdx.brimwell-%1-x.tmp").arg(QLatin1String(ended)),
    };
    const QStringList kept = {
        QStringLiteral(".plan.vsdx.brimwell-%1-k3j2h9.tmp").arg(QLatin1String(running)),
        QStringLiteral(".plan.vsdx.brimwell-%1-k3j2h9.tmp.bak").arg(QLatin1String(ended)),
        QStringLiteral(".plan.vsdx.brimwell-k3j2h9"),
        QStringLiteral("plan.vsdx.brimwell-%1-k3j2h9.tmp").arg(QLatin1String(ended)),
        QStringLiteral("notes.txt"),
    };
    for (const QString &name : removed + kept)
        writeFile(folder.filePath(name), "left behind");
    // A link named as ours is never followed nor removed, nor is a folder.
    const QString linked = elsewhere.filePath(QStringLiteral("precious.vsdx"));
    writeFile(linked, "precious");
    const QString link = QStringLiteral(".link.vsdx.brimwell-%1-q.tmp").arg(QLatin1String(ended));
    ASSERT_TRUE(QFile::link(linked, folder.filePath(link)));
    const QString subfolder
        = QStringLiteral(".sub.vsdx.brimwell-%1-q.tmp").arg(QLatin1String(ended));
    ASSERT_TRUE(QDir(folder.path()).mkdir(subfolder));

    AtomicFile::write(target, "new drawing");

    QStringList expected = kept + QStringList { QStringLiteral("plan.vsdx"), link, subfolder };
    expected.sort();
    QStringList found
        = QDir(folder.path())
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    found.sort();
    EXPECT_EQ(found.join(u' ').toStdString(), expected.join(u' ').toStdString());
    QFile precious(linked);
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), QByteArray("precious"));
}

} // namespace
