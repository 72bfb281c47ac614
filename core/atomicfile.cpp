#include "core/atomicfile.h"

#include "core/failure.h"
#include "core/filehooks.h"
#include "core/nativename.h"
#include "core/originalfile.h"
#include "core/temporaryfiles.h"

#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace AtomicFile {

namespace {

// Removes the temporary file unless the write went through.
class TemporaryFile
{
public:
    ~TemporaryFile()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        if (!m_name.isEmpty())
            TemporaryFiles::remove(m_name);
    }
    // The file has been renamed over its target; the descriptor is taken as well.
    int release()
    {
        TemporaryFiles::forget(m_name);
        m_name.clear();
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return descriptor;
    }

    QByteArray m_name;
    int m_descriptor = -1;
};

QString userName(uid_t user)
{
    std::vector<char> buffer(16384);
    struct passwd entry = {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(user);
}

QString groupName(gid_t group)
{
    std::vector<char> buffer(16384);
    struct group entry = {};
    struct group *found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(group);
}

// The file as it was, kept under another name before it is replaced; removed again unless the
// replacement goes through.
class Backup
{
public:
    explicit Backup(FileHooks &hooks)
        : m_hooks(hooks)
    { }
    ~Backup()
    {
        if (m_path.isEmpty())
            return;
        ::unlink(m_path.constData());
        // The original's second name came and went with this save.
        if (m_linked)
            m_linked->linksChanged();
    }
    void keep() { m_path.clear(); }

    // Links or copies the file open at source, the original's when there is one, to path.
    // Returns 0, or the errno value of the failure; EEXIST when path is taken.
    // linkFault, when not 0, is the error the link fails with (for tests).
    int make(int source, OriginalFile *original, const QByteArray &path, int linkFault)
    {
        // The open file itself is linked, so that the backup is what was read even if a
        // program that takes no lock renamed another file to the path meanwhile.
        const QByteArray opened = "/proc/self/fd/" + QByteArray::number(source);
        const int linked = linkFault
            ? -1
            : ::linkat(AT_FDCWD, opened.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW);
        const int error = linkFault ? linkFault : errno;
        if (linked == 0) {
            m_path = path;
            m_linked = original;
            return 0;
        }
        if (error == EEXIST)
            return EEXIST;
        return copy(source, path);
    }

private:
    // A whole copy under a temporary name, flushed, then given the backup's name only if no
    // file has it.
    int copy(int source, const QByteArray &path)
    {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder
            = slash < 0 ? QByteArrayLiteral(".") : path.left(std::max<qsizetype>(slash, 1));
        struct stat status = {};
        if (::fstat(source, &status) != 0)
            return errno;
        QByteArray name;
        const int descriptor = TemporaryFiles::create(folder, path.mid(slash + 1), name);
        if (descriptor < 0)
            return errno;
        int error = 0;
        char buffer[65536];
        for (off_t offset = 0; !error;) {
            const ssize_t count = ::pread(source, buffer, sizeof buffer, offset);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                error = count < 0 ? errno : 0;
                break;
            }
            for (ssize_t done = 0; done < count && !error;) {
                const ssize_t put = ::write(descriptor, buffer + done, size_t(count - done));
                if (put < 0 && errno != EINTR)
                    error = errno;
                else if (put > 0)
                    done += put;
            }
            offset += count;
        }
        if (!error && ::fchmod(descriptor, status.st_mode & 07777) != 0)
            error = errno;
        if (!error)
            error = m_hooks.sync(descriptor);
        if (::close(descriptor) != 0 && !error)
            error = errno;
        if (!error)
            error = m_hooks.rename(name, path, true);
        if (error) {
            TemporaryFiles::remove(name);
            return error;
        }
        TemporaryFiles::forget(name);
        m_path = path;
        return 0;
    }

    FileHooks &m_hooks;
    QByteArray m_path;
    OriginalFile *m_linked = nullptr;
};

} // namespace

void write(const QString &path, const QByteArray &bytes, OriginalFile *original,
    const QString &backupPath, FileHooks *hooks, AtPath atPath, bool rehearse)
{
    FileHooks system;
    FileHooks &calls = hooks ? *hooks : system;
    auto injected = [&calls](FileHooks::Step step) {
        qint64 length = 0;
        return calls.fault(step, 0, length);
    };
    const QString shownName = QFileInfo(path).fileName();
    QByteArray target = NativeName::encode(path);
    struct stat existing = {};
    bool exists = ::lstat(target.constData(), &existing) == 0;
    auto fail = [&](const QString &reason, FailureKind kind = FailureKind::Other) {
        throw Failure(
            QStringLiteral("\"%1\" could not be saved: %2.%3")
                .arg(shownName, reason,
                    exists ? QStringLiteral(" The file has not been changed.") : QString()),
            kind);
    };
    auto failWithError = [&](int error) {
        fail(qt_error_string(error));
    };
    // Another program's work stays as it left it, whatever that was.
    auto failChanged = [&] {
        throw Failure(QStringLiteral("\"%1\" could not be saved: another program changed, "
                                     "replaced or removed it while it was being edited. It has "
                                     "been left as that program left it.")
                          .arg(shownName),
            FailureKind::ChangedMeanwhile);
    };

    auto failPresent = [&] {
        throw Failure(QStringLiteral("\"%1\" was not written: a file of that name is already "
                                     "there, and it is not replaced")
                          .arg(shownName),
            FailureKind::Exists);
    };
    if (exists && atPath == AtPath::KeepAnything)
        failPresent();
    if (exists && S_ISLNK(existing.st_mode) && atPath == AtPath::ReplacePlainFile)
        throw Failure(QStringLiteral("\"%1\" was not written: a symbolic link of that name is "
                                     "there, and no file is written through one")
                          .arg(shownName),
            FailureKind::Exists);
    if (exists && S_ISLNK(existing.st_mode)) {
        char *resolved = ::realpath(target.constData(), nullptr);
        if (!resolved)
            failWithError(errno);
        target = resolved;
        std::free(resolved);
        exists = ::stat(target.constData(), &existing) == 0;
    }
    if (exists && !S_ISREG(existing.st_mode))
        fail(QStringLiteral("it is not a regular file"));
    // A file nobody may write is read-only for the superuser too; otherwise the caller's own
    // right decides, whether it comes from the owner's, the group's or the others' bits.
    if (exists && (existing.st_mode & 0222) == 0)
        fail(QStringLiteral("the file is read-only"), FailureKind::ReadOnly);
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
        if (errno == EACCES)
            fail(QStringLiteral("the file is read-only for you"), FailureKind::ReadOnly);
        failWithError(errno);
    }
    // After the checks above, so that a file made read-only meanwhile is told as such.
    if (original && !original->isAt(target))
        failChanged();

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder
        = slash < 0 ? QByteArrayLiteral(".") : target.left(std::max<qsizetype>(slash, 1));
    const QByteArray base = slash < 0 ? target : target.mid(slash + 1);

    // A save would make the folder first.
    struct stat folderStatus = {};
    if (rehearse && ::stat(folder.constData(), &folderStatus) != 0 && errno == ENOENT)
        return;

    if (!rehearse)
        TemporaryFiles::removeStale(folder);
    TemporaryFile temporary;
    if (const int error = injected(FileHooks::Step::Create))
        failWithError(error);
    temporary.m_descriptor = TemporaryFiles::create(folder, base, temporary.m_name);
    if (temporary.m_descriptor < 0)
        failWithError(errno);

    if (exists) {
        // Ownership first: changing it clears the set-user-ID and set-group-ID bits.
        struct stat made = {};
        if (::fstat(temporary.m_descriptor, &made) != 0)
            failWithError(errno);
        if ((made.st_uid != existing.st_uid || made.st_gid != existing.st_gid)
            && ::fchown(temporary.m_descriptor, existing.st_uid, existing.st_gid) != 0) {
            if (errno != EPERM)
                failWithError(errno);
            if (made.st_uid != existing.st_uid)
                fail(QStringLiteral("it belongs to another user (%1), and saving it would make "
                                    "it yours")
                         .arg(userName(existing.st_uid)));
            fail(QStringLiteral("its group (%1) is not one of yours, and saving it would change "
                                "its group")
                     .arg(groupName(existing.st_gid)));
        }
        if (::fchmod(temporary.m_descriptor, existing.st_mode & 07777) != 0)
            failWithError(errno);
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        qint64 length = bytes.size() - written;
        if (const int error = calls.fault(FileHooks::Step::Content, written, length))
            failWithError(error);
        const ssize_t count
            = ::write(temporary.m_descriptor, bytes.constData() + written, size_t(length));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failWithError(errno);
        }
        written += count;
    }
    if (!rehearse) {
        if (const int error = injected(FileHooks::Step::Sync))
            failWithError(error);
        if (const int error = calls.sync(temporary.m_descriptor))
            failWithError(error);
    }
    if (original) {
        // The temporary file is locked from its making, so that another run waits for this
        // one to finish with the new file as it waited for the old. A program that takes no
        // lock can still replace the file between this check and the rename, a window of one
        // system call that no call on Linux closes (a rename cannot be made conditional on
        // what it replaces).
        if (!original->isAt(target))
            failChanged();
    } else {
        // Some file systems report a failed write only when the file is closed.
        const int descriptor = temporary.m_descriptor;
        temporary.m_descriptor = -1;
        if (::close(descriptor) != 0)
            failWithError(errno);
    }
    Backup backup(calls);
    if (!backupPath.isEmpty() && exists && rehearse) {
        const QByteArray backupName = NativeName::encode(backupPath);
        const qsizetype backupSlash = backupName.lastIndexOf('/');
        const QByteArray backupFolder = backupSlash < 0
            ? QByteArrayLiteral(".")
            : backupName.left(std::max<qsizetype>(backupSlash, 1));
        struct stat taken = {};
        if (::lstat(backupName.constData(), &taken) == 0)
            fail(QStringLiteral("its backup \"%1\" already exists, and a backup is never "
                                "replaced")
                     .arg(QFileInfo(backupPath).fileName()));
        if (errno != ENOENT || ::access(backupFolder.constData(), W_OK | X_OK) != 0)
            fail(QStringLiteral("its backup \"%1\" could not be made (%2)")
                     .arg(QFileInfo(backupPath).fileName(), qt_error_string(errno)));
    } else if (!backupPath.isEmpty() && exists) {
        const QByteArray backupName = NativeName::encode(backupPath);
        const int source
            = original ? original->descriptor() : ::open(target.constData(), O_RDONLY | O_CLOEXEC);
        const int error = source < 0
            ? errno
            : backup.make(source, original, backupName, injected(FileHooks::Step::Backup));
        if (!original && source >= 0)
            ::close(source);
        if (error == EEXIST)
            fail(QStringLiteral("its backup \"%1\" already exists, and a backup is never "
                                "replaced")
                     .arg(QFileInfo(backupPath).fileName()));
        if (error)
            fail(QStringLiteral("its backup \"%1\" could not be made (%2)")
                     .arg(QFileInfo(backupPath).fileName(), qt_error_string(error)));
    }
    // The new file was made and is removed again: the target stays as it is.
    if (rehearse)
        return;
    if (const int error = injected(FileHooks::Step::Rename))
        failWithError(error);
    if (const int error = calls.rename(temporary.m_name, target, atPath == AtPath::KeepAnything)) {
        if (error == EEXIST && atPath == AtPath::KeepAnything)
            failPresent();
        failWithError(error);
    }
    const int descriptor = temporary.release();
    backup.keep();
    if (original)
        original->replacedBy(descriptor);

    // The rename itself must reach the disk too.
    const int directory = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        calls.sync(directory);
        ::close(directory);
    }
}

} // namespace AtomicFile
