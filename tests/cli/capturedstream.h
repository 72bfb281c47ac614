#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A stream in memory, for what a printer writes to be read back.
class CapturedStream
{
public:
    CapturedStream() { m_file = open_memstream(&m_buffer, &m_size); }
    ~CapturedStream()
    {
        std::fclose(m_file);
        std::free(m_buffer);
    }
    CapturedStream(const CapturedStream &) = delete;
    CapturedStream &operator=(const CapturedStream &) = delete;

    std::FILE *file() const { return m_file; }
    QString text()
    {
        std::fflush(m_file);
        return QString::fromUtf8(m_buffer, qsizetype(m_size));
    }

private:
    std::FILE *m_file = nullptr;
    char *m_buffer = nullptr;
    size_t m_size = 0;
};
