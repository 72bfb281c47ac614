/*
 * Each hook runs as the plain system call: no step fails on purpose, failures come back as errno
 * values, and waiting for a lock goes unreported.
 */
#include "core/filehooks.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int FileHooks::fault(Step, qint64, qint64 &)
{
    return 0;
}

int FileHooks::sync(int descriptor)
{
    return ::fsync(descriptor) == 0 ? 0 : errno;
}

int FileHooks::rename(const QByteArray &from, const QByteArray &to, bool keepExisting)
{
    // RENAME_NOREPLACE makes one call refuse an existing target, with no gap between checking for
    // it and renaming.
    const int renamed = keepExisting
        ? ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE)
        : ::rename(from.constData(), to.constData());
    return renamed == 0 ? 0 : errno;
}

void FileHooks::waitingForLock() { }
