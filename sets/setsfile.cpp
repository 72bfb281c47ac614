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
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first != 0xFF && first != 0xFE)
        return CodePage::toUnicode(bytes);
    // A trailing odd byte cannot form a code unit and is dropped.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        text[i] = QChar(char16_t(static_cast<unsigned char>(bytes[2 * i])
            | static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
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
