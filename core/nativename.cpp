/*
 * Converts file names between bytes and QString so that any byte sequence makes the round trip.
 * Valid UTF-8 decodes as usual, and each byte that starts no valid sequence becomes U+DC00 plus
 * that byte. encode reverses this: it finds lone escape surrogates, writes their bytes raw, and
 * turns the text between them into UTF-8. escapedByte uses the same test as encode.
 */
#include "core/nativename.h"

namespace {

// An escape is escapeBase plus the byte. Only bytes 0x80..0xFF are ever escaped, because any lower
// byte is ASCII and always decodes as itself.
constexpr char16_t escapeBase = 0xDC00;

// The low half of a character beyond U+FFFF may lie in the range of the escapes too: only a
// lone one is an escape.
bool isEscapeAt(QStringView name, qsizetype index)
{
    const char16_t unit = name[index].unicode();
    return unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF
        && !(index > 0 && name[index - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at bytes[at], or 0 when it is not one: overlong forms,
// surrogates and code points beyond U+10FFFF are not valid.
int sequenceLength(const QByteArray &bytes, qsizetype at, char32_t &codePoint)
{
    const auto byte = [&](qsizetype i) {
        return static_cast<unsigned char>(bytes[i]);
    };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    // Example: E0 80 80 decodes to 0, which is below the minimum 0x800, so it is rejected here.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

namespace NativeName {

QString decode(const QByteArray &bytes)
{
    // When nothing needs escaping, Qt's decoder gives the same text.
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        const int length = sequenceLength(bytes, at, codePoint);
        // Only one byte is consumed on failure, so a valid sequence right after a bad byte still
        // decodes; E0 80 80 becomes U+DCE0 U+DC80 U+DC80.
        if (length == 0) {
            name += QChar(char16_t(escapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            name += QChar(QChar::highSurrogate(codePoint));
            name += QChar(QChar::lowSurrogate(codePoint));
        } else {
            name += QChar(char16_t(codePoint));
        }
        at += length;
    }
    return name;
}

QByteArray encode(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isEscapeAt(name, i))
            continue;
        // The plain run before each escape goes through toUtf8, and the escape itself adds one raw
        // byte; for example, U+DCE9 gives 0xE9.
        bytes += QStringView(name).mid(plainFrom, i - plainFrom).toUtf8();
        bytes += char(name[i].unicode() - escapeBase);
        plainFrom = i + 1;
    }
    bytes += QStringView(name).mid(plainFrom).toUtf8();
    return bytes;
}

int escapedByte(QStringView name, qsizetype index)
{
    return isEscapeAt(name, index) ? name[index].unicode() - escapeBase : -1;
}

} // namespace NativeName
