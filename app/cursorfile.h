#pragma once

#include <QCursor>
#include <QString>

// A mouse pointer read from a Windows cursor file (.cur), with the hot spot the file gives.
// Throws a Failure when the file cannot be read as a cursor or icon.
QCursor loadCursorFile(const QString &path);
