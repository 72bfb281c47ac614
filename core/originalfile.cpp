#include "core/originalfile.h"

#include "core/failure.h"
#include "core/filehooks.h"
#include "core/nativename.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat &left, const struct stat &right)
{
    return left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}

bool sameTime(const struct timespec &left, const struct timespec &right)
{
    return left.tv_sec == right.tv_sec && left.tv_nsec == right.tv_nsec;
}

bool sameContent(const struct stat &left, const struct stat &right)
{
    return sameFile(left, right) && left.st_size == right.st_size
        && sameTime(left.st_mtim, right.st_mtim);
}

bool unchanged(const struct stat &left, const struct stat &right)
{
    return sameContent(left, right) && sameTime(left.st_ctim, right.st_ctim);
}

// Takes the lock on the open file, waiting until the deadline while another process holds it.
// False when it stayed locked; true also where the file system has no such locks, for the
// check before the rename still guards the file there.
bool lock(int descriptor, std::chrono::steady_clock::time_point deadline, FileHooks &hooks)
{
    std::chrono::milliseconds pause(2);
    for (bool waiting = false;;) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return true;
        if (!waiting)
            hooks.waitingForLock();
        waiting = true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

} // namespace

OriginalFile::OriginalFile(
    const QString &path, std::chrono::milliseconds lockWait, FileHooks *hooks)
{
    FileHooks system;
    FileHooks &calls = hooks ? *hooks : system;
    const QByteArray name = NativeName::encode(path);
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    for (;;) {
        const int descriptor
            = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (descriptor < 0)
            throw Failure(qt_error_string(errno));
        auto fail = [descriptor](const QString &reason, FailureKind kind = FailureKind::Other) {
            ::close(descriptor);
            throw Failure(reason, kind);
        };
        struct stat opened = {};
        if (::fstat(descriptor, &opened) != 0)
            fail(qt_error_string(errno));
        if (!S_ISREG(opened.st_mode))
            fail(QStringLiteral("it is not a file"));
        if (!lock(descriptor, deadline, calls))
            fail(QStringLiteral("another program is editing it, and it stayed locked for %1 %2")
                     .arg(lockWait.count() / 1000.0)
                     .arg(lockWait == std::chrono::seconds(1) ? QStringLiteral("second")
                                                              : QStringLiteral("seconds")),
                FailureKind::Locked);
        // The process that held the lock may have replaced the file meanwhile; then the name
        // leads to its new file, and that is the one to read.
        struct stat named = {};
        if (::stat(name.constData(), &named) != 0)
            fail(qt_error_string(errno));
        if (sameFile(named, opened)) {
            // Taken again now that no other run writes it: this is the file as it is read.
            if (::fstat(descriptor, &m_status) != 0)
                fail(qt_error_string(errno));
            m_descriptor = descriptor;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            fail(QStringLiteral("another program kept replacing it"));
        ::close(descriptor);
    }
}

OriginalFile::~OriginalFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool OriginalFile::isAt(const QByteArray &path) const
{
    struct stat named = {};
    return ::stat(path.constData(), &named) == 0 && unchanged(named, m_status);
}

void OriginalFile::linksChanged()
{
    struct stat status = {};
    if (::fstat(m_descriptor, &status) == 0 && sameContent(status, m_status))
        m_status = status;
}

void OriginalFile::replacedBy(int descriptor)
{
    struct stat status = {};
    ::fstat(descriptor, &status);
    ::close(m_descriptor);
    m_descriptor = descriptor;
    m_status = status;
}
