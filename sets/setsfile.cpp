#include "sets/setsfile.h"

#include "core/codepage.h"
#include "core/failure.h"
#include "core/globals.h"

#include <QFile>

namespace Main {

QString ReadTextFile(const QString &path)
{
    if (!Globals::PathExists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Permission denied: %1").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Input past end of file: %1").arg(path));
    return DecodeText(bytes);
}

QString DecodeText(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    const QByteArray utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");
    if (bytes.startsWith(utf8Mark))
        return QString::fromUtf8(bytes.mid(utf8Mark.size()));
    // Only a whole mark tells UTF-16: a Windows-1252 file may well start with "þ" (FE) or
    // "ÿ" (FF).
    const bool littleEndian = bytes.startsWith(QByteArrayLiteral("\xFF\xFE"));
    const bool bigEndian = bytes.startsWith(QByteArrayLiteral("\xFE\xFF"));
    if (!littleEndian && !bigEndian) {
        // Editors on Linux write UTF-8 without a mark; Save Sets writes Windows-1252, whose
        // letters beyond ASCII almost never form valid UTF-8 sequences (and ASCII reads the
        // same either way).
        return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : CodePage::toUnicode(bytes);
    }
    // The mark is dropped; a trailing odd byte cannot form a code unit and is dropped too.
    QString text((bytes.size() - 2) / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 + 2 * i]);
        const auto second = static_cast<unsigned char>(bytes[3 + 2 * i]);
        text[i] = QChar(bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first));
    }
    return text;
}

QStringList setsLines(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    return plain.split(QLatin1Char('\n'));
}

QList<FindReplaceSet> parseSetsText(const QString &text, const QString &separator)
{
    QList<FindReplaceSet> sets;
    if (separator.isEmpty())
        return sets;
    for (const QString &line : setsLines(text)) {
        if (line.isEmpty() || !line.contains(separator))
            continue;
        const QStringList pieces = line.split(separator);
        sets.append({ pieces.at(0), pieces.at(1) });
    }
    return sets;
}

QList<FindReplaceSet> parseSetsTextStrictly(
    const QString &text, const QString &separator, const QString &name)
{
    const QString quotedSeparator = QLatin1Char('"') + separator + QLatin1Char('"');
    // UTF-16 without its mark reads as 8-bit text with every other character a NUL.
    if (text.contains(QChar(0))) {
        throw Failure(QStringLiteral("the sets file %1 holds NUL characters (UTF-16 text without "
                                     "its byte-order mark?); save it as UTF-8")
                          .arg(name));
    }
    QList<FindReplaceSet> sets;
    const QStringList lines = setsLines(text);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString &line = lines.at(index);
        if (line.isEmpty())
            continue;
        const QStringList pieces = line.split(separator);
        QString fault;
        if (pieces.size() < 2)
            fault = QStringLiteral("holds no separator ") + quotedSeparator;
        else if (pieces.size() > 2)
            fault = QStringLiteral("holds the separator %1 more than once").arg(quotedSeparator);
        else if (pieces.at(0).isEmpty())
            fault = QStringLiteral("has an empty find text");
        if (!fault.isEmpty()) {
            // A line of a file that is no sets file may be long and hold control characters.
            constexpr qsizetype shown = 200;
            QString quoted = line.size() > shown ? line.left(shown) + QStringLiteral("...") : line;
            for (QChar &c : quoted) {
                if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                    c = QLatin1Char('?');
            }
            throw Failure(QStringLiteral("the sets file %1, line %2, %3: \"%4\"")
                              .arg(name, QString::number(index + 1), fault, quoted));
        }
        sets.append({ pieces.at(0), pieces.at(1) });
    }
    if (sets.isEmpty()) {
        throw Failure(QStringLiteral("the sets file %1 holds no find/replace pair (one a line: "
                                     "find%2replace)")
                          .arg(name, separator));
    }
    return sets;
}

} // namespace Main
