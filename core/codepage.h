#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit code page that stands for the user's default one: Windows-1252.
namespace CodePage {

// Decodes 8-bit text; every byte maps to one character.
QString toUnicode(const QByteArray &bytes);

// Encodes to 8-bit text; a character the code page cannot hold becomes "?".
QByteArray fromUnicode(const QString &text);

// The 8-bit code of one character, or 63 ("?") when the code page cannot hold it.
int codeOf(QChar character);

} // namespace CodePage
