#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// File names as the file system holds them: bytes, mostly but not always UTF-8. A name that is
// not valid UTF-8 (a Latin-1 "é" copied from an old disk, say) must still reach the file it
// names; Qt's own conversion replaces such bytes with U+FFFD and the file can no longer be
// opened. Here each byte of an invalid sequence becomes the lone surrogate U+DC80..U+DCFF
// (as Python's "surrogateescape" does), which no valid UTF-8 decodes to, so every name
// survives the trip through a QString unchanged.
namespace NativeName {

// The text of a name or path read from the file system or the command line.
QString decode(const QByteArray &bytes);

// The bytes to hand to the file system for a name or path; decode(bytes) gives them back
// exactly.
QByteArray encode(const QString &name);

// The byte the character at index of a decoded name stands for when it is not UTF-8, else -1.
int escapedByte(QStringView name, qsizetype index);

} // namespace NativeName
