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
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first != 0xFF && first != 0xFE) {
        // Editors on Linux write UTF-8 without a mark; Save Sets writes Windows-1252, whose
        // letters beyond ASCII almost never form valid UTF-8 sequences (and ASCII reads the
        // same either way).
        return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : CodePage::toUnicode(bytes);
    }
    const bool bigEndian
        = first == 0xFE && bytes.size() >= 2 && static_cast<unsigned char>(bytes[1]) == 0xFF;
    // A trailing odd byte cannot form a code unit and is dropped.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
        text[i] = QChar(char16_t(low | high << 8));
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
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
