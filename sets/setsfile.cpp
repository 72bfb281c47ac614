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

QList<FindReplaceSet> parseSetsText(const QString &text, const QString &separator)
{
    QList<FindReplaceSet> sets;
    if (separator.isEmpty())
        return sets;
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    const QStringList lines = plain.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty() || !line.contains(separator))
            continue;
        const QStringList pieces = line.split(separator);
        sets.append({ pieces.at(0), pieces.at(1) });
    }
    return sets;
}

} // namespace Main
