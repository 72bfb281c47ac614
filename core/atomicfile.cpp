#include "core/atomicfile.h"

#include "core/failure.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
            ::unlink(m_name.constData());
    }
    void release() { m_name.clear(); }

    QByteArray m_name;
    int m_descriptor = -1;
};

} // namespace

void write(const QString &path, const QByteArray &bytes)
{
    const QString shownName = QFileInfo(path).fileName();
    QByteArray target = QFile::encodeName(path);
    struct stat existing = {};
    bool exists = ::lstat(target.constData(), &existing) == 0;
    auto fail = [&](const QString &reason) {
        throw Failure(
            QStringLiteral("\"%1\" could not be saved: %2.%3")
                .arg(shownName, reason,
                    exists ? QStringLiteral(" The file has not been changed.") : QString()));
    };
    auto failWithError = [&](int error) {
        fail(qt_error_string(error));
    };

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
    if (exists && !(existing.st_mode & S_IWUSR))
        fail(QStringLiteral("the file is read-only"));

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder
        = slash < 0 ? QByteArrayLiteral(".") : target.left(std::max<qsizetype>(slash, 1));
    const QByteArray base = slash < 0 ? target : target.mid(slash + 1);

    TemporaryFile temporary;
    for (int attempt = 0; attempt < 100 && temporary.m_descriptor < 0; ++attempt) {
        const QByteArray name = folder + "/." + base.left(180) + ".brimwell-"
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int descriptor
            = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            temporary.m_name = name;
            temporary.m_descriptor = descriptor;
        } else if (errno != EEXIST) {
            failWithError(errno);
        }
    }
    if (temporary.m_descriptor < 0)
        fail(QStringLiteral("no temporary file could be created beside it"));

    if (exists) {
        if (::fchmod(temporary.m_descriptor, existing.st_mode & 07777) != 0)
            failWithError(errno);
        if (::geteuid() == 0
            && ::fchown(temporary.m_descriptor, existing.st_uid, existing.st_gid) != 0)
            failWithError(errno);
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(
            temporary.m_descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failWithError(errno);
        }
        written += count;
    }
    if (::fsync(temporary.m_descriptor) != 0)
        failWithError(errno);
    const int descriptor = temporary.m_descriptor;
    temporary.m_descriptor = -1;
    if (::close(descriptor) != 0)
        failWithError(errno);
    if (::rename(temporary.m_name.constData(), target.constData()) != 0)
        failWithError(errno);
    temporary.release();

    // The rename itself must reach the disk too.
    const int directory = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

} // namespace AtomicFile
