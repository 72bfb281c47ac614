#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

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

// Case-insensitive wildcard match ("*" any run, "?" one character); "*" and "*.*" match
// every name.
bool WildcardMatch(const QString &pattern, const QString &name);

// Names of the files (hidden ones included, folders not) in a folder that match the
// pattern, sorted case-insensitively so runs are repeatable.
QStringList GetFilesInFolder(const QString &folder, const QString &pattern);

// One folder's files that match a pattern, each with its attribute value, held as the file
// system's bytes in one buffer (a folder of ten thousand drawings costs little more than their
// names), and optionally its subfolders; both sorted as GetFilesInFolder sorts.
class FolderNames
{
public:
    // A folder in the folder read.
    struct Subfolder
    {
        QString name;
        bool link = false; // a symbolic link to a folder
    };

    FolderNames() = default;
    // Reads the folder; with subfolders, also gives the folders in it, symbolic links to
    // folders included.
    FolderNames(const QString &folder, const QString &pattern,
        std::vector<Subfolder> *subfolders = nullptr);

    size_t count() const { return m_files.size(); }
    QString name(size_t index) const;
    int attributes(size_t index) const { return m_files[index].attributes; }

    // What kept the folder, or some of its entries, from being read (an errno value); 0 when it
    // was read whole.
    int error() const { return m_error; }

private:
    struct File
    {
        quint32 offset; // in m_bytes
        quint32 length;
        int attributes;
    };
    QByteArrayView bytesOf(const File &file) const
    {
        return QByteArrayView(m_bytes).sliced(file.offset, file.length);
    }

    QByteArray m_bytes;
    std::vector<File> m_files;
    int m_error = 0;
};

} // namespace AddFolder

namespace Main {

// Collapses doubled separators in a path composed from a folder and a name; a leading run
// of separators becomes exactly one.
QString CleanPath(const QString &path);

} // namespace Main
