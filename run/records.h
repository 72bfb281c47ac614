#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The two list formats both programs write: CSV as RFC 4180 has it (CR LF line ends, a field
// quoted only where it must be) and JSON Lines (one compact object a line).
namespace Records {

QByteArray csvField(const QString &text);
// The fields as one CSV record, CR LF ended.
QByteArray csvLine(const QStringList &fields);
QByteArray jsonLine(const QJsonObject &object);

// The records of a CSV text as csvLine writes them, and as a spreadsheet saves them: fields
// quoted or not, quoted ones over several lines, CR LF or LF line ends; empty lines hold no
// record. Throws a Failure when a quote is left open or text follows a closing quote, naming
// the line (from 1) the record starts on.
QList<QStringList> csvRecords(const QByteArray &bytes);

// True for the extensions of JSON Lines: ".jsonl", ".ndjson" and ".json".
bool isJsonLinesName(const QString &path);

} // namespace Records
