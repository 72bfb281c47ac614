#pragma once

#include "run/changerow.h"

#include <QString>

#include <cstdio>
#include <optional>
#include <vector>

// The --report file: one record per changed text, as JSON Lines or as CSV (RFC 4180, with a
// header line), told by the file's extension. Every record reaches the disk before the next
// drawing is begun, so a run that ends early leaves the records of what it did.
class ChangeReport
{
public:
    enum class Format { JsonLines, Csv };

    // The format a report path asks for, or none when its extension is neither ".jsonl"
    // (".json", ".ndjson") nor ".csv".
    static std::optional<Format> formatOf(const QString &path);

    // Creates or empties the file. Throws a Failure naming it when it cannot.
    ChangeReport(const QString &path, Format format);
    // Writes to a stream it does not own, such as standard output; name names it in failures.
    ChangeReport(std::FILE *stream, const QString &name, Format format);
    ~ChangeReport();
    ChangeReport(const ChangeReport &) = delete;
    ChangeReport &operator=(const ChangeReport &) = delete;

    // Throws a Failure when the record cannot be written.
    void add(const ChangeRow &row);
    // Pushes what was added to the disk. Throws a Failure when it cannot.
    void flush();

    static QByteArray jsonLine(const ChangeRow &row);
    static QByteArray csvLine(const ChangeRow &row);
    static QByteArray csvHeader();

    // The rows of a report as this class writes it, rows taken out or not, by the format its
    // extension names. Columns are found by their names in a CSV file's header and may come
    // in any order; file, page, place, cell, before and after must be there. Throws a Failure
    // naming the file, and the line at fault.
    static std::vector<ChangeRow> read(const QString &path);

private:
    void write(const QByteArray &bytes);

    QString m_path;
    Format m_format;
    std::FILE *m_file = nullptr;
    bool m_ownsFile = true;
};
