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

std::optional<QString> PathListReader::next()
{
    QByteArray entry;
    for (;;) {
        const int character = std::getc(m_file);
        if (character == EOF) {
            if (std::ferror(m_file))
                throw Failure(QStringLiteral("cannot read the list of files ") + m_path
                    + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
            if (entry.isEmpty())
                return std::nullopt;
        } else if (char(character) != m_separator) {
            entry.append(char(character));
            continue;
        }
        if (m_separator == '\n' && entry.endsWith('\r'))
            entry.chop(1);
        if (!entry.isEmpty())
            return NativeName::decode(entry);
        if (character == EOF)
            return std::nullopt;
    }
}
