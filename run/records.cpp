/*
 * Writes the two list formats and reads CSV back into records. csvLine quotes each field through
 * csvField and ends the record with CR LF; jsonLine writes one compact object a line. csvRecords
 * walks the bytes one at a time, keeping whether it is within quotes, whether a field's quotes
 * have closed and whether the record holds anything yet, so that empty lines give no record.
 */
#include "run/records.h"

#include "core/failure.h"

#include <QByteArrayList>
#include <QJsonDocument>

namespace Records {

QByteArray csvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // Only a comma, a quote or a line break needs quotes; any other field goes out as its bytes.
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n')
        && !bytes.contains('\r'))
        return bytes;
    // Each quote is doubled inside the quotes: he said "hi" becomes "he said ""hi""".
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

QByteArray csvLine(const QStringList &fields)
{
    QByteArrayList quoted;
    for (const QString &field : fields)
        quoted << csvField(field);
    return quoted.join(',') + "\r\n";
}

QByteArray jsonLine(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QList<QStringList> csvRecords(const QByteArray &bytes)
{
    QList<QStringList> records;
    QStringList record;
    QByteArray field;
    bool quoted = false; // within quotes
    bool wasQuoted = false; // the field's quotes have closed
    bool empty = true; // the record has nothing yet, not even a comma
    // line counts every line end, those inside quoted fields too, so that recordLine names the
    // line a record starts on.
    int line = 1;
    int recordLine = 1;
    const auto endField = [&] {
        record << QString::fromUtf8(field);
        field.clear();
        wasQuoted = false;
    };
    const auto endRecord = [&] {
        // A record with nothing in it, not even a comma, is dropped: a blank line gives none,
        // while "a," gives the two fields "a" and "".
        if (!empty) {
            endField();
            records << record;
        }
        record.clear();
        empty = true;
        recordLine = line;
    };
    for (qsizetype index = 0; index < bytes.size(); ++index) {
        const char c = bytes.at(index);
        if (quoted) {
            if (c == '"' && index + 1 < bytes.size() && bytes.at(index + 1) == '"') {
                field += '"';
                ++index;
            } else if (c == '"') {
                quoted = false;
                wasQuoted = true;
            } else {
                line += c == '\n' ? 1 : 0;
                field += c;
            }
            continue;
        }
        if (c == ',') {
            endField();
            empty = false;
        } else if (c == '\r' || c == '\n') {
            // CR LF is one line end; a lone CR or LF ends the record as well.
            if (c == '\r' && index + 1 < bytes.size() && bytes.at(index + 1) == '\n')
                ++index;
            ++line;
            endRecord();
        } else if (wasQuoted) {
            throw Failure(QStringLiteral("line %1: text after a closing quote").arg(recordLine));
        } else if (c == '"' && field.isEmpty()) {
            quoted = true;
            empty = false;
        } else {
            field += c;
            empty = false;
        }
    }
    if (quoted)
        throw Failure(QStringLiteral("line %1: a quote is not closed").arg(recordLine));
    // Text after the last line end still makes a record.
    endRecord();
    return records;
}

bool isJsonLinesName(const QString &path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".jsonl")) || lower.endsWith(QLatin1String(".ndjson"))
        || lower.endsWith(QLatin1String(".json"));
}

} // namespace Records
