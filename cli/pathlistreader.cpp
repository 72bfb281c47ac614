/*
 * Hands out one path at a time from a list file or standard input, reading byte by byte with getc
 * so that memory stays at about one path. The constructor opens the file, and the destructor
 * closes only a file it opened itself. next splits on the separator, drops a carriage return
 * before a newline, skips empty entries and marks entries longer than longestPath as too long.
 */
#include "cli/pathlistreader.h"

#include "core/failure.h"
#include "core/nativename.h"

#include <cerrno>
#include <cstring>

PathListReader::PathListReader(const QString &path, bool nulSeparated)
    : m_path(path)
    , m_separator(nulSeparated ? '\0' : '\n')
{
    if (path == QLatin1String("-")) {
        m_file = stdin;
        return;
    }
    m_file = std::fopen(NativeName::encode(path).constData(), "rb");
    if (!m_file)
        throw Failure(QStringLiteral("cannot read the list of files ") + path + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(errno)));
    m_ownsFile = true;
}

PathListReader::~PathListReader()
{
    if (m_ownsFile)
        std::fclose(m_file);
}

std::optional<PathListReader::Entry> PathListReader::next()
{
    QByteArray entry;
    bool tooLong = false;
    for (;;) {
        const int character = std::getc(m_file);
        if (character == EOF) {
            if (std::ferror(m_file))
                throw Failure(QStringLiteral("cannot read the list of files ") + m_path
                    + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
            // At the end of the file a non-empty partial entry falls through, so a last path with
            // no separator is still returned.
            if (entry.isEmpty())
                return std::nullopt;
        } else if (char(character) != m_separator) {
            // One more than the longest path, so that a carriage return after one still fits.
            if (entry.size() <= longestPath)
                entry.append(char(character));
            else
                tooLong = true;
            continue;
        }
        // A carriage return is dropped only when nothing was cut off, since the last byte of a cut
        // entry is not the line's end.
        if (m_separator == '\n' && entry.endsWith('\r') && !tooLong)
            entry.chop(1);
        // For example, 4096 bytes kept with no carriage return to drop are cut to 4095 and marked
        // too long.
        if (entry.size() > longestPath) {
            tooLong = true;
            entry.truncate(longestPath);
        }
        if (!entry.isEmpty())
            return Entry { NativeName::decode(entry), tooLong };
        // An empty entry in mid-list loops on to the next one; at the end of the file it ends the
        // list.
        if (character == EOF)
            return std::nullopt;
    }
}
