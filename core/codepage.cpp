/*
 * Converts between 8-bit text and Unicode one unit at a time. Bytes below 0x80 and from 0xA0 up
 * map to the code point of the same value. The 32 codes from 0x80 to 0x9F go through the high
 * table in both directions.
 */
#include "core/codepage.h"

#include <array>

namespace {

// 0x80..0x9F; the five unassigned codes map to the C1 controls, as Windows does.
constexpr std::array<char16_t, 32> high = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

char16_t unicodeOf(unsigned char code)
{
    return code >= 0x80 && code <= 0x9F ? high[code - 0x80] : char16_t(code);
}

} // namespace

namespace CodePage {

QString toUnicode(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(unicodeOf(static_cast<unsigned char>(bytes[i])));
    return text;
}

int codeOf(QChar character)
{
    const char16_t unicode = character.unicode();
    // The identity ranges are returned directly. Anything else is searched in the 32-entry table,
    // and a character found nowhere yields '?'.
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF))
        return unicode;
    for (int i = 0; i < int(high.size()); ++i) {
        if (high[i] == unicode)
            return 0x80 + i;
    }
    return '?';
}

QByteArray fromUnicode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character the code page cannot hold: one "?".
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        // After a pair, i points at its low surrogate, so the pair adds one '?'. A lone surrogate
        // is replaced by U+FFFD, which is in neither range nor the table, so it also becomes '?'.
        bytes.append(char(codeOf(text[i].isSurrogate() ? QChar(u'\xFFFD') : text[i])));
    }
    return bytes;
}

} // namespace CodePage
