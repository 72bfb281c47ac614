#include "cli/uniquefiles.h"

#include "core/nativename.h"

#include <map>
#include <utility>

#include <sys/stat.h>

QStringList uniqueFiles(const QStringList &paths,
    const std::function<void(const QString &path, const QString &earlier)> &repeated)
{
    QStringList unique;
    std::map<std::pair<dev_t, ino_t>, qsizetype> seen;
    for (const QString &path : paths) {
        struct stat status = {};
        if (::stat(NativeName::encode(path).constData(), &status) == 0) {
            const auto [found, added]
                = seen.emplace(std::make_pair(status.st_dev, status.st_ino), unique.size());
            if (!added) {
                repeated(path, unique[found->second]);
                continue;
            }
        }
        unique << path;
    }
    return unique;
}
