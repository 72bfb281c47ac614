#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Prompter;

// Folder browsing and scanning. Paths use the native "/" separator; folder paths in a
// folder list end with one.
namespace AddFolder {

// File attribute bits as the scan rules speak of them. Here: hidden = name starts with ".",
// archive = every regular file, read-only = the owner may not write, reparse point = a
// symbolic link; system is never set.
enum Attribute {
    ReadOnly = 1,
    Hidden = 2,
    System = 4,
    Directory = 16,
    Archive = 32,
    ReparsePoint = 1024,
};

// The attribute value of a file or folder, or -1 when it cannot be read.
int FileAttributes(const QString &path);

// True for an existing file (not a folder) whose metadata can be read.
bool IsExistingFile(const QString &path);

// True when the path's attributes can be read and name a folder.
bool IsFolder(const QString &path);

// True when a folder name holds a character the 8-bit code page cannot hold, a control
// character, or "?": such a folder is skipped with its whole subtree.
bool HasBadNameChars(const QString &name);

// Case-insensitive wildcard match ("*" any run, "?" one character); "*" and "*.*" match
// every name.
bool WildcardMatch(const QString &pattern, const QString &name);

// Names of the files (hidden ones included, folders not) in a folder that match the
// pattern, sorted case-insensitively so runs are repeatable.
QStringList GetFilesInFolder(const QString &folder, const QString &pattern);

// The names GetFilesInFolder gives, held as the file system's bytes in one buffer: a folder of
// ten thousand drawings costs little more than their names.
class FolderNames
{
public:
    FolderNames() = default;
    FolderNames(const QString &folder, const QString &pattern);

    size_t count() const { return m_spans.size(); }
    QString name(size_t index) const;

private:
    using Span = std::pair<quint32, quint32>; // offset and length in m_bytes
    QByteArrayView bytesOf(const Span &span) const
    {
        return QByteArrayView(m_bytes).sliced(span.first, span.second);
    }

    QByteArray m_bytes;
    std::vector<Span> m_spans;
};

// Which symbolic links to folders a scan enters.
enum class FolderLinks {
    // None: a link to "/" would walk the whole machine.
    Never,
    // Those whose target's real path lies inside the real path of a folder the scan was
    // given. Each real folder is then entered once, where the scan first meets it, so a link
    // back up the tree makes no loop and nothing is listed twice.
    InsideTree,
};

// Appends the subfolders of the listed folders to the list, level by level (breadth-first);
// folders that cannot be listed for lack of rights or because they vanished are dropped, and
// a symbolic link to a folder is entered only as links says. Calls yield once per folder and
// subfolder so a window stays responsive; once stopped answers true the scan ends where it is.
void GetSubDirectories2016(QStringList &folderList, bool recursive, Prompter &prompter,
    const std::function<void()> &yield, const std::function<bool()> &stopped = {},
    FolderLinks links = FolderLinks::Never);

} // namespace AddFolder

namespace Main {

// Collapses doubled separators in a path composed from a folder and a name; a leading run
// of separators becomes exactly one.
QString CleanPath(const QString &path);

} // namespace Main

namespace AddFolder {

// The path a scan adds for one listed name of a folder (its path ends with "/"), cleaned;
// none for a "~" name, a name that is no longer a file, or a hidden writable file.
std::optional<QString> fileToAdd(const QString &folder, const QString &name);

// The files of a folder and its whole tree whose names match the pattern, folder by folder
// in scan order, skipping "~" names and hidden writable files, each path cleaned; one at a
// time. The folders are found when the walk is made (through the prompter, calling yield);
// each folder's names when the walk comes to it, so only one folder's names are held.
class FolderTreeWalk
{
public:
    FolderTreeWalk(const QString &folder, const QString &pattern, Prompter &prompter,
        const std::function<void()> &yield, FolderLinks links = FolderLinks::Never);

    // The next file, or none at the end of the tree.
    std::optional<QString> next();

private:
    QStringList m_folders;
    QString m_pattern;
    qsizetype m_folder = -1;
    FolderNames m_names;
    size_t m_name = 0;
};

// The files a FolderTreeWalk gives, all at once.
QStringList filesInFolderTree(const QString &folder, const QString &pattern, Prompter &prompter,
    const std::function<void()> &yield, FolderLinks links = FolderLinks::Never);

} // namespace AddFolder
