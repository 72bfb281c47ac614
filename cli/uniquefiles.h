#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <utility>

// Tells the files of a run that an earlier path already named: the same device and inode,
// whether reached by another spelling, through a folder, a symbolic link or a hard link. Only
// those two numbers and the file's place in the run are kept, so a run through many thousands
// of drawings holds a few bytes for each and none of their paths.
class UniqueFiles
{
public:
    // The place of the earlier path that named the same file, or none, and then the file counts
    // as named at place. A path that names nothing is always new, to fail when processed.
    std::optional<int> earlier(const QString &path, int place);

private:
    QHash<std::pair<quint64, quint64>, int> m_seen;
};
