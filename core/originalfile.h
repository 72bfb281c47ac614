#pragma once

#include <QString>

#include <chrono>
#include <sys/stat.h>

// A file opened to be edited and then replaced by its edited version. It stays open and locked
// against other Brimwell processes until it is replaced or closed, so that two runs on the same
// file take turns instead of one undoing the other, and it tells whether the file at its path
// is still the one that was read.
class OriginalFile
{
public:
    // Opens path for reading, waiting while another process holds its lock. Throws a Failure
    // whose description is the reason alone when it cannot be opened or stays locked.
    explicit OriginalFile(const QString &path);
    ~OriginalFile();
    OriginalFile(const OriginalFile &) = delete;
    OriginalFile &operator=(const OriginalFile &) = delete;

    int descriptor() const { return m_descriptor; }
    qint64 size() const { return qint64(m_status.st_size); }
    // True when path names this file unchanged since it was read: the same device and inode,
    // the same size and modification time.
    bool isAt(const QByteArray &path) const;
    // The new file, open at descriptor and locked, that has replaced this one at its path
    // becomes the original; the old one is closed and its lock released.
    void replacedBy(int descriptor);

    // How long opening waits for the lock of another process before it gives up.
    static inline std::chrono::milliseconds lockWait = std::chrono::minutes(2);

private:
    int m_descriptor = -1;
    struct stat m_status = {};
};
