#pragma once

#include <QString>

#include <chrono>
#include <sys/stat.h>

class FileHooks;

// A file opened to be edited and then replaced by its edited version. It stays open and locked
// against other Brimwell processes until it is replaced or closed, so that two runs on the same
// file take turns instead of one undoing the other, and it tells whether the file at its path
// is still the one that was read.
class OriginalFile
{
public:
    // Opens path for reading, waiting up to lockWait while another process holds its lock, and
    // tells hooks when it starts to wait. Throws a Failure whose description is the reason alone
    // when it cannot be opened or stays locked.
    OriginalFile(
        const QString &path, std::chrono::milliseconds lockWait, FileHooks *hooks = nullptr);
    ~OriginalFile();
    OriginalFile(const OriginalFile &) = delete;
    OriginalFile &operator=(const OriginalFile &) = delete;

    int descriptor() const { return m_descriptor; }
    qint64 size() const { return qint64(m_status.st_size); }
    // True when path names this file unchanged since it was read: the same device and inode,
    // the same size, modification time and inode change time. The last is what a rewrite of
    // the same size that puts the modification time back still changes.
    bool isAt(const QByteArray &path) const;
    // Takes the file's status anew after this process gave it a second name and took it away
    // again, which changes its inode change time; unless its size or modification time changed
    // meanwhile, which is another program's doing.
    void linksChanged();
    // The new file, open at descriptor and locked, that has replaced this one at its path
    // becomes the original; the old one is closed and its lock released.
    void replacedBy(int descriptor);

private:
    int m_descriptor = -1;
    struct stat m_status = {};
};
