/*
 * Identifies files by the device and inode that stat reports, remembering the place where each
 * pair was first seen.
 */
#include "cli/uniquefiles.h"

#include "core/nativename.h"

#include <sys/stat.h>

std::optional<int> UniqueFiles::earlier(const QString &path, int place)
{
    struct stat status = {};
    // stat follows symbolic links, so a link and its target give one pair, and a failed stat
    // records nothing.
    if (::stat(NativeName::encode(path).constData(), &status) != 0)
        return std::nullopt;
    const std::pair<quint64, quint64> file { quint64(status.st_dev), quint64(status.st_ino) };
    if (const auto found = m_seen.constFind(file); found != m_seen.constEnd())
        return found.value();
    m_seen.insert(file, place);
    return std::nullopt;
}
