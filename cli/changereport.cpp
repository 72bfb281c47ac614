/*
 * Writes a change report, one record per changed text, as CSV or as JSON Lines. The constructor
 * opens the file and, for CSV, writes and flushes the header at once. Each call to add then
 * appends one encoded row. Any failed write or flush throws a Failure that gives the path and the
 * system's reason. formatOf chooses the format from the file name alone, before a report is
 * opened.
 */
#include "cli/changereport.h"

#include "core/failure.h"
#include "core/nativename.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cerrno>
#include <cstring>

namespace {

// A field is quoted only when it holds a comma, a quote or a line break, and inner quotes are
// doubled, so a"b,c becomes "a""b,c". Any other text goes out as plain UTF-8.
QByteArray csvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n')
        && !bytes.contains('\r'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

// Reads errno as it stands, so it describes the most recent failed C library call, in the local
// encoding.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

// Letter case is ignored, so REPORT.CSV is CSV. The endings .json, .jsonl and .ndjson all mean
// JSON Lines, and any other ending gives no format.
std::optional<ChangeReport::Format> ChangeReport::formatOf(const QString &path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".csv")))
        return Format::Csv;
    if (lower.endsWith(QLatin1String(".jsonl")) || lower.endsWith(QLatin1String(".ndjson"))
        || lower.endsWith(QLatin1String(".json")))
        return Format::JsonLines;
    return std::nullopt;
}

ChangeReport::ChangeReport(const QString &path, Format format)
    : m_path(path)
    , m_format(format)
{
    // Binary mode keeps the \r\n row endings of CSV byte for byte, and "wb" empties a file that is
    // already there.
    m_file = std::fopen(NativeName::encode(path).constData(), "wb");
    if (!m_file)
        throw Failure(QStringLiteral("cannot write the report ") + path + QStringLiteral(": ")
            + systemError());
    // The header is flushed at once, so a run that adds no rows still leaves a CSV report that
    // holds its header.
    if (m_format == Format::Csv) {
        write(csvHeader());
        flush();
    }
}

ChangeReport::~ChangeReport()
{
    std::fclose(m_file);
}

QByteArray ChangeReport::jsonLine(const ChangeRow &row)
{
    // An empty shape id is written as JSON null rather than 0, and any other as the number toInt
    // makes of it.
    const QJsonObject record {
        { QStringLiteral("file"), row.file },
        { QStringLiteral("page"), row.page },
        { QStringLiteral("shape_id"),
            row.shapeId.isEmpty() ? QJsonValue() : QJsonValue(row.shapeId.toInt()) },
        { QStringLiteral("shape_name"), row.shapeName },
        { QStringLiteral("place"), row.place },
        { QStringLiteral("cell"), row.cell },
        { QStringLiteral("before"), row.before },
        { QStringLiteral("after"), row.after },
        { QStringLiteral("inherited"), row.inherited },
        { QStringLiteral("left_alone"), row.leftAlone },
    };
    // Compact output keeps each record on one line, and the newline then ends it, as JSON Lines
    // needs.
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray ChangeReport::csvHeader()
{
    return "file,page,shape_id,shape_name,place,cell,before,after,inherited,left_alone\r\n";
}

QByteArray ChangeReport::csvLine(const ChangeRow &row)
{
    // The two booleans are written as the bare words true and false, without quotes, whatever the
    // other fields hold.
    return csvField(row.file) + ',' + csvField(row.page) + ',' + csvField(row.shapeId) + ','
        + csvField(row.shapeName) + ',' + csvField(row.place) + ',' + csvField(row.cell) + ','
        + csvField(row.before) + ',' + csvField(row.after) + ','
        + (row.inherited ? "true" : "false") + ',' + (row.leftAlone ? "true" : "false") + "\r\n";
}

void ChangeReport::add(const ChangeRow &row)
{
    write(m_format == Format::Csv ? csvLine(row) : jsonLine(row));
}

void ChangeReport::write(const QByteArray &bytes)
{
    // A short write counts as a failure, so a full disk throws instead of leaving a shortened
    // report behind.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_file) != size_t(bytes.size()))
        throw Failure(QStringLiteral("cannot write the report ") + m_path + QStringLiteral(": ")
            + systemError());
}

void ChangeReport::flush()
{
    if (std::fflush(m_file) != 0)
        throw Failure(QStringLiteral("cannot write the report ") + m_path + QStringLiteral(": ")
            + systemError());
}
