#pragma once

#include <QByteArray>
#include <QString>

// Hands the bytes to the document procedure as a binary drawing (.vsd), in a run that saves,
// through the built-in engine and its reader of binary drawings. Returns what went wrong (a
// compound file that changed on disk or was counted as replaced, matches that do not add up to
// what was told), or empty.
QString checkBinaryDrawing(const QByteArray &bytes);
