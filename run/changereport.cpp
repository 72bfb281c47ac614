/*
 * Writes change rows to a report as JSON Lines or CSV and reads such reports back into rows. The
 * path constructor opens the file by descriptor, checks what it is before emptying it and wraps it
 * in a stdio stream; the other constructor borrows a stream. For CSV, both write and flush the
 * header first; add then writes one line per row and flush pushes them out. read picks the format
 * by extension, drops a byte order mark, parses and rejects rows naming an unknown place.
 */
#include "run/changereport.h"

#include "core/failure.h"
#include "core/nativename.h"
#include "run/records.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    // Reads errno as it stands, so it must be called before anything else can change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool knownPlace(const QString &name)
{
    for (int index = 0; index < textPlaceCount; ++index) {
        if (textPlaceName(TextPlace(index)) == name)
            return true;
    }
    return false;
}

// A row from its fields by name; a field left out reads as empty.
ChangeRow rowOf(const std::function<QString(const QString &)> &field)
{
    // A flag is true only for the exact text "true"; any other value, empty included, is false.
    const auto flag = [&](const char *name) {
        return field(QString::fromLatin1(name)) == QLatin1String("true");
    };
    ChangeRow row;
    row.file = field(QStringLiteral("file"));
    row.page = field(QStringLiteral("page"));
    row.shapeId = field(QStringLiteral("shape_id"));
    row.shapeName = field(QStringLiteral("shape_name"));
    row.place = field(QStringLiteral("place"));
    row.cell = field(QStringLiteral("cell"));
    row.before = field(QStringLiteral("before"));
    row.after = field(QStringLiteral("after"));
    row.inherited = flag("inherited");
    row.leftAlone = flag("left_alone");
    // toInt gives 0 for an empty or non-numeric field.
    row.leftToCompute = field(QStringLiteral("left_to_compute")).toInt();
    row.binary = field(QStringLiteral("kind")) == QLatin1String("binary_match");
    return row;
}

const QStringList &requiredColumns()
{
    // shape_id, shape_name, the flags, left_to_compute and kind may be left out; their fields then
    // read as empty.
    static const QStringList columns { QStringLiteral("file"), QStringLiteral("page"),
        QStringLiteral("place"), QStringLiteral("cell"), QStringLiteral("before"),
        QStringLiteral("after") };
    return columns;
}

std::vector<ChangeRow> csvRows(const QByteArray &bytes)
{
    const QList<QStringList> records = Records::csvRecords(bytes);
    if (records.isEmpty())
        throw Failure(QStringLiteral("it has no header line"));
    const QStringList &header = records.first();
    for (const QString &column : requiredColumns()) {
        if (!header.contains(column))
            throw Failure(QStringLiteral("the header has no column \"%1\"").arg(column));
    }
    std::vector<ChangeRow> rows;
    for (qsizetype index = 1; index < records.size(); ++index) {
        const QStringList &record = records[index];
        rows.push_back(
            rowOf([&](const QString &name) { return record.value(header.indexOf(name)); }));
    }
    return rows;
}

std::vector<ChangeRow> jsonLinesRows(const QByteArray &bytes)
{
    std::vector<ChangeRow> rows;
    // Lines are numbered from 1 in failures, blank ones included, so the numbers match the file; a
    // carriage return left at a line's end is JSON whitespace.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (lines[index].trimmed().isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(lines[index], &error);
        const auto fail = [&](const QString &reason) {
            throw Failure(QStringLiteral("line %1: %2").arg(index + 1).arg(reason));
        };
        if (!document.isObject())
            fail(error.error != QJsonParseError::NoError ? error.errorString()
                                                         : QStringLiteral("not an object"));
        const QJsonObject object = document.object();
        for (const QString &column : requiredColumns()) {
            if (!object.contains(column))
                fail(QStringLiteral("no \"%1\"").arg(column));
        }
        rows.push_back(rowOf([&](const QString &name) {
            const QJsonValue value = object.value(name);
            // Fields are turned back into the text rowOf reads: booleans as true or false, numbers
            // as integers, so a left_to_compute of 3 gives "3"; null and other types give empty,
            // as the null shape_id jsonLine writes does.
            if (value.isBool())
                return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            if (value.isDouble())
                return QString::number(value.toInteger());
            return value.toString();
        }));
    }
    return rows;
}

} // namespace

std::optional<ChangeReport::Format> ChangeReport::formatOf(const QString &path)
{
    if (path.toLower().endsWith(QLatin1String(".csv")))
        return Format::Csv;
    if (Records::isJsonLinesName(path))
        return Format::JsonLines;
    return std::nullopt;
}

std::vector<ChangeRow> ChangeReport::read(const QString &path)
{
    const auto fail = [&path](const QString &reason) {
        throw Failure(
            QStringLiteral("cannot read the report ") + path + QStringLiteral(": ") + reason);
    };
    const std::optional<Format> format = formatOf(path);
    if (!format)
        fail(QStringLiteral("reports are .jsonl or .csv files"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(file.errorString());
    QByteArray bytes = file.readAll();
    // readAll alone cannot tell a read error from an empty file, so the device's error is checked
    // after it.
    if (file.error() != QFileDevice::NoError)
        fail(file.errorString());
    // A spreadsheet may have saved it with a byte order mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    std::vector<ChangeRow> rows;
    try {
        rows = *format == Format::Csv ? csvRows(bytes) : jsonLinesRows(bytes);
    } catch (const Failure &failure) {
        fail(failure.description());
    }
    for (size_t index = 0; index < rows.size(); ++index) {
        // Binary matches are kept whatever place they name; other rows must name a known place,
        // and rows are counted from 1 among the data rows, the CSV header not counted.
        if (!rows[index].binary && !knownPlace(rows[index].place))
            fail(QStringLiteral("row %1 names no place Brimwell knows: \"%2\"")
                     .arg(index + 1)
                     .arg(rows[index].place));
    }
    return rows;
}

ChangeReport::ChangeReport(const QString &path, Format format)
    : m_path(path)
    , m_format(format)
{
    auto fail = [&path](const QString &reason) {
        throw Failure(
            QStringLiteral("cannot write the report ") + path + QStringLiteral(": ") + reason);
    };
    // Not through a link, and not over a file that has other names: a report named like one of
    // them would otherwise replace a drawing. Emptied only once it is known to be the report's
    // own file. A pipe or a device (a program reading the report as it comes) is written as it is.
    const int descriptor = ::open(NativeName::encode(path).constData(),
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    // O_NOFOLLOW makes a final symbolic link fail with ELOOP, and O_CREAT without O_TRUNC leaves
    // an existing file's bytes alone until the checks below pass.
    if (descriptor < 0) {
        if (errno == ELOOP)
            fail(QStringLiteral("it is a symbolic link, and a report is never written through "
                                "one"));
        fail(systemError());
    }
    struct stat status = {};
    QString refusal;
    // Truncation is the last test and only a regular file with one name reaches it; a pipe or
    // character device passes without being emptied.
    if (::fstat(descriptor, &status) != 0)
        refusal = systemError();
    else if (S_ISREG(status.st_mode) && status.st_nlink > 1)
        refusal = QStringLiteral("the file has other names (hard links), and is not replaced");
    else if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode))
        refusal = QStringLiteral("it is not a file");
    else if (S_ISREG(status.st_mode) && ::ftruncate(descriptor, 0) != 0)
        refusal = systemError();
    // fdopen takes over the descriptor only when it succeeds; on any refusal the descriptor is
    // closed here instead.
    if (refusal.isEmpty() && !(m_file = ::fdopen(descriptor, "wb")))
        refusal = systemError();
    if (!refusal.isEmpty()) {
        ::close(descriptor);
        fail(refusal);
    }
    // The header is flushed at once, so even a run that adds no rows leaves a file with its
    // header.
    if (m_format == Format::Csv) {
        write(csvHeader());
        flush();
    }
}

ChangeReport::ChangeReport(std::FILE *stream, const QString &name, Format format)
    : m_path(name)
    , m_format(format)
    , m_file(stream)
    , m_ownsFile(false)
{
    if (m_format == Format::Csv) {
        write(csvHeader());
        flush();
    }
}

ChangeReport::~ChangeReport()
{
    if (m_ownsFile)
        std::fclose(m_file);
}

QByteArray ChangeReport::jsonLine(const ChangeRow &row)
{
    // The keys are the column names read expects, so a written report reads back; an empty shapeId
    // is written as null, any other as its integer value.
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
        { QStringLiteral("left_to_compute"), row.leftToCompute },
        { QStringLiteral("kind"), row.kind() },
    };
    return Records::jsonLine(record);
}

QByteArray ChangeReport::csvHeader()
{
    // The column order matches the fields of csvLine; lines end in CRLF.
    return "file,page,shape_id,shape_name,place,cell,before,after,inherited,left_alone,"
           "left_to_compute,kind\r\n";
}

QByteArray ChangeReport::csvLine(const ChangeRow &row)
{
    const auto flag = [](bool value) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    };
    // Flags are written as true or false and leftToCompute in decimal, the forms rowOf reads back.
    return Records::csvLine({ row.file, row.page, row.shapeId, row.shapeName, row.place, row.cell,
        row.before, row.after, flag(row.inherited), flag(row.leftAlone),
        QString::number(row.leftToCompute), row.kind() });
}

void ChangeReport::add(const ChangeRow &row)
{
    write(m_format == Format::Csv ? csvLine(row) : jsonLine(row));
}

void ChangeReport::write(const QByteArray &bytes)
{
    // A short write throws; since fwrite buffers, a failure may only show at a later flush.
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
