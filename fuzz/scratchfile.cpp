/*
 * Gives one file in a folder of the process's own, in /dev/shm when that is writable and the
 * system temp folder otherwise; write replaces its bytes, read returns them, and destruction
 * removes the folder with everything in it.
 */
#include "fuzz/scratchfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

ScratchFile::ScratchFile(const QString &name)
{
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
        ? QStringLiteral("/dev/shm")
        : QDir::tempPath();
    // The process ID keeps fuzzing processes that run side by side out of each other's folders;
    // mkpath also succeeds on a folder that already exists.
    m_folder = QStringLiteral("%1/brimwell-fuzz-%2").arg(base).arg(::getpid());
    if (!QDir().mkpath(m_folder)) {
        std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(m_folder));
        std::abort();
    }
    m_path = m_folder + QLatin1Char('/') + name;
}

ScratchFile::~ScratchFile()
{
    QDir(m_folder).removeRecursively();
}

void ScratchFile::write(const QByteArray &bytes) const
{
    QFile file(m_path);
    // A file left read-only or replaced by a save is removed first, as a new input starts over.
    QFile::remove(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(m_path));
        std::abort();
    }
}

QByteArray ScratchFile::read() const
{
    QFile file(m_path);
    // A missing or unreadable file reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
