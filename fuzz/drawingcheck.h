#pragma once

#include <QByteArray>
#include <QString>

// Opens the bytes as a drawing file with the extension, replaces a common letter in every text
// at every group level, saves it in place and reads the result back. Returns what went wrong
// (a written file that cannot be read back, a replacement that did not hold), or empty.
QString checkDrawing(const QByteArray &bytes, const QString &extension);
