#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The paths with every file left out that an earlier path already names: the same device and
// inode, whether reached by another spelling, through a folder, a symbolic link or a hard link.
// repeated is told each path left out and the earlier path it repeats. Paths that name nothing
// stay, to fail when they are processed.
QStringList uniqueFiles(const QStringList &paths,
    const std::function<void(const QString &path, const QString &earlier)> &repeated);
