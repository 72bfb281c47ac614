#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The two list formats both programs write: CSV as RFC 4180 has it (CR LF line ends, a field
// quoted only where it must be) and JSON Lines (one compact object a line).
namespace Records {

QByteArray csvField(const QString &text);
// The fields as one CSV record, CR LF ended.
QByteArray csvLine(const QStringList &fields);
QByteArray jsonLine(const QJsonObject &object);

// True for the extensions of JSON Lines: ".jsonl", ".ndjson" and ".json".
bool isJsonLinesName(const QString &path);

} // namespace Records
