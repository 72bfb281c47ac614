#include "core/temporaryfiles.h"

#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TemporaryFiles {

namespace {

const QByteArray marker = QByteArrayLiteral(".brimwell-");
const QByteArray suffix = QByteArrayLiteral(".tmp");

struct Registry
{
    std::mutex mutex;
    std::vector<QByteArray> files;
    std::set<std::tuple<QByteArray, dev_t, ino_t>> cleanedFolders;
};

// Never destroyed: a signal may still need it while static objects are torn down at exit.
Registry &registry()
{
    static Registry *instance = new Registry;
    return *instance;
}

// The write end of the pipe that wakes the thread removing the files. A signal handler may do
// next to nothing, so it only passes the signal's number on; the removal runs in an ordinary
// thread, where taking the registry's lock is allowed.
std::atomic<int> signalPipe = -1;

extern "C" void passSignalOn(int signal)
{
    const int savedError = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    const int descriptor = signalPipe.load();
    if (descriptor >= 0) {
        // A full pipe already holds a signal to act on.
        const ssize_t written = ::write(descriptor, &number, 1);
        static_cast<void>(written);
    }
    errno = savedError;
}

void removeFilesWhenSignalled(int readEnd)
{
    unsigned char number = 0;
    for (;;) {
        const ssize_t count = ::read(readEnd, &number, 1);
        if (count == 1)
            break;
        if (count < 0 && errno == EINTR)
            continue;
        return;
    }
    Registry &files = registry();
    // Held until the process ends, so that no thread makes a new file after this.
    files.mutex.lock();
    for (const QByteArray &name : files.files)
        ::unlink(name.constData());
    ::signal(number, SIG_DFL);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, number);
    pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    ::raise(number);
    ::_exit(128 + number);
}

} // namespace

int create(const QByteArray &folder, const QByteArray &base, QByteArray &name)
{
    Registry &files = registry();
    const std::lock_guard lock(files.mutex);
    const QByteArray prefix
        = folder + "/." + base.left(180) + marker + QByteArray::number(::getpid()) + '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate
            = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + suffix;
        const int descriptor = ::open(
            candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor >= 0) {
            // Nothing else holds a file this new but, for a moment, another process looking
            // whether its writer is gone.
            while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) { }
            files.files.push_back(candidate);
            name = candidate;
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

void remove(const QByteArray &name)
{
    Registry &files = registry();
    const std::lock_guard lock(files.mutex);
    ::unlink(name.constData());
    std::erase(files.files, name);
}

void forget(const QByteArray &name)
{
    Registry &files = registry();
    const std::lock_guard lock(files.mutex);
    std::erase(files.files, name);
}

void removeOnSignals()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        // A handler must never wait, even if signals came faster than they are taken.
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        signalPipe = ends[1];
        std::thread(removeFilesWhenSignalled, ends[0]).detach();
        for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
            struct sigaction current = {};
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
                continue;
            struct sigaction handler = {};
            handler.sa_handler = passSignalOn;
            sigemptyset(&handler.sa_mask);
            handler.sa_flags = SA_RESTART;
            ::sigaction(signal, &handler, nullptr);
        }
    });
}

std::optional<pid_t> writerOf(const QByteArray &name)
{
    if (!name.startsWith('.') || !name.endsWith(suffix))
        return std::nullopt;
    const QByteArray stem = name.chopped(suffix.size());
    const qsizetype at = stem.lastIndexOf(marker);
    // A dot and at least one character of the target's name come first.
    if (at < 2)
        return std::nullopt;
    const QByteArray tail = stem.mid(at + marker.size());
    const qsizetype dash = tail.indexOf('-');
    const qsizetype randomLength = tail.size() - dash - 1;
    if (dash < 1 || dash > 10 || randomLength < 1 || randomLength > 13)
        return std::nullopt;
    const QByteArray process = tail.left(dash);
    for (const char c : process) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    for (const char c : tail.mid(dash + 1)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return std::nullopt;
    }
    const qlonglong id = process.toLongLong();
    if (process.startsWith('0') || id <= 0 || id > INT_MAX)
        return std::nullopt;
    return pid_t(id);
}

void removeStale(const QByteArray &folder)
{
    const int directory = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return;
    struct stat status = {};
    bool seen = ::fstat(directory, &status) != 0;
    if (!seen) {
        Registry &files = registry();
        const std::lock_guard lock(files.mutex);
        seen = !files.cleanedFolders.emplace(folder, status.st_dev, status.st_ino).second;
    }
    DIR *listing = seen ? nullptr : ::fdopendir(directory);
    if (!listing) {
        ::close(directory);
        return;
    }
    const uid_t user = ::geteuid();
    while (const dirent *entry = ::readdir(listing)) {
        const std::optional<pid_t> writer = writerOf(QByteArray(entry->d_name));
        // A process that still runs, even one of another user, is still writing its file.
        if (!writer || ::kill(*writer, 0) == 0 || errno != ESRCH)
            continue;
        struct stat file = {};
        if (::fstatat(directory, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(file.st_mode) || (user != 0 && file.st_uid != user))
            continue;
        // Opened for writing: where flock is carried out as a record lock (NFS), an exclusive
        // one takes a descriptor open for writing. A file that cannot be opened stays.
        const int opened = ::openat(
            directory, entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (opened < 0)
            continue;
        struct stat held = {};
        const bool same = ::fstat(opened, &held) == 0 && held.st_dev == file.st_dev
            && held.st_ino == file.st_ino;
        // Held by a writer this process cannot see; a file system without such locks fails
        // otherwise, and then the process id alone decides.
        const bool locked
            = ::flock(opened, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR);
        if (same && !locked)
            ::unlinkat(directory, entry->d_name, 0);
        ::close(opened);
    }
    ::closedir(listing);
}

} // namespace TemporaryFiles
