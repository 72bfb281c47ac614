#pragma once

#include <QByteArray>
#include <QString>

// Reads the input as a sets file, as Load Sets and brimwell-cli --sets do: decoded by its first
// bytes, then split into pairs. The first byte picks the separator. Returns what went wrong,
// or empty.
QString checkSetsFile(const QByteArray &input);
