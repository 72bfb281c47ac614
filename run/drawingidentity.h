#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// Tells the drawings of a run that an earlier path already named, so that each is processed
// once. A drawing is the real path it had when it was found (another spelling, a link to it or
// a folder above it reached through a link all come to the same one). A file that has other
// names (hard links) is also known by its device and inode, held open until the run ends so
// that no other file can be given that inode meanwhile. The inodes of files with one name are
// not kept: a save, this run's or another program's, frees them for new files to take.
class DrawingIdentity
{
public:
    DrawingIdentity() = default;
    ~DrawingIdentity();
    DrawingIdentity(const DrawingIdentity &) = delete;
    DrawingIdentity &operator=(const DrawingIdentity &) = delete;

    // The place of the earlier path that named the same drawing, or none, and then path counts
    // as named at place. A path that names nothing is known by its spelling, made absolute.
    std::optional<int> earlier(const QString &path, int place);

private:
    // A real path is kept as two hashes of it, so a run through many thousands of drawings
    // holds a few bytes for each and none of their paths.
    QHash<std::pair<size_t, size_t>, int> m_paths;
    QHash<std::pair<quint64, quint64>, int> m_linkedFiles;
    std::vector<int> m_held;
};
