#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <optional>

// Reads a list of paths as other programs write it: one a line, or ended by NUL bytes
// (find -print0, xargs -0). Paths are read one at a time, so a list of any length costs one
// path's memory. In a list of lines a final carriage return is dropped (lists written on
// Windows); empty entries are skipped. A path longer than the system allows is given as such,
// without holding more of it than that.
class PathListReader
{
public:
    // The longest path the system opens, in bytes.
    static constexpr qsizetype longestPath = 4095;

    struct Entry
    {
        // The path; of a path too long, its first longestPath bytes.
        QString path;
        bool tooLong = false;
    };

    // "-" reads standard input. Throws a Failure naming the file when it cannot be opened.
    PathListReader(const QString &path, bool nulSeparated);
    ~PathListReader();
    PathListReader(const PathListReader &) = delete;
    PathListReader &operator=(const PathListReader &) = delete;

    // The next path, or none at the end. Throws a Failure when the list cannot be read on.
    std::optional<Entry> next();

private:
    QString m_path;
    std::FILE *m_file = nullptr;
    bool m_ownsFile = false;
    char m_separator;
};
