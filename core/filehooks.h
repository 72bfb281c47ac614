#pragma once

#include <QByteArray>

// The system calls of opening and saving a file that tests watch, make fail or act between,
// passed down to where they are made. This base is what the program uses: each call is the
// system's own, nothing fails and nothing is watched.
class FileHooks
{
public:
    // The steps of a save, in the order they are made.
    enum class Step { Create, Content, Sync, Backup, Rename };

    FileHooks() = default;
    virtual ~FileHooks() = default;
    FileHooks(const FileHooks &) = delete;
    FileHooks &operator=(const FileHooks &) = delete;

    // Asked before each step, for Content with the offset of the next block and its length,
    // which it may shorten. Returning an errno value makes the step fail with it; for Backup, it
    // makes the hard link fail with it, so that a copy is made as where a file system has no
    // links.
    virtual int fault(Step step, qint64 offset, qint64 &length);
    // Flushes the open file or folder to disk. Returns 0 or the errno value of the failure.
    virtual int sync(int descriptor);
    // Gives the file at from the name to; a file that has it is replaced, or with keepExisting
    // makes the rename fail with EEXIST. Returns 0 or the errno value of the failure.
    virtual int rename(const QByteArray &from, const QByteArray &to, bool keepExisting);
    // Told when opening a file starts to wait for another process to let go of its lock.
    virtual void waitingForLock();
};
