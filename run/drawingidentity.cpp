#include "run/drawingidentity.h"

#include "core/nativename.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DrawingIdentity::~DrawingIdentity()
{
    for (const int descriptor : m_held)
        ::close(descriptor);
}

std::optional<int> DrawingIdentity::earlier(const QString &path, int place)
{
    // A path that names nothing yet is known by its spelling made absolute and clean.
    const QFileInfo info(path);
    QString real = info.canonicalFilePath();
    if (real.isEmpty())
        real = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray name = NativeName::encode(real);
    struct stat status = {};
    const bool exists = ::stat(name.constData(), &status) == 0;
    const std::pair<quint64, quint64> file { quint64(status.st_dev), quint64(status.st_ino) };
    if (exists) {
        if (const auto found = m_linkedFiles.constFind(file); found != m_linkedFiles.constEnd())
            return found.value();
    }
    const std::pair<size_t, size_t> key { qHash(real, size_t(0x6272696d)),
        qHash(real, size_t(0x77656c6c)) };
    if (const auto found = m_paths.constFind(key); found != m_paths.constEnd())
        return found.value();
    m_paths.insert(key, place);
    if (exists && status.st_nlink > 1) {
        // Held by a descriptor that reads nothing; where none can be had, the file's other
        // names still hold the inode.
        const int descriptor = ::open(name.constData(), O_PATH | O_CLOEXEC);
        if (descriptor >= 0)
            m_held.push_back(descriptor);
        m_linkedFiles.insert(file, place);
    }
    return std::nullopt;
}
