#include "engine/model/headerfootertext.h"

namespace HeaderFooterText {

ReplaceResult replace(
    const QString &text, const std::function<ReplaceResult(const QString &)> &replace)
{
    ReplaceResult result;
    QString plain;
    const auto flush = [&] {
        if (plain.isEmpty())
            return;
        const ReplaceResult replaced = replace(plain);
        result.text += QString(replaced.text).replace(QLatin1Char('&'), QLatin1String("&&"));
        result.count += replaced.count;
        plain.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('&')) {
            plain += c;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
            plain += c;
            ++i;
            continue;
        }
        // Any other code, known or not, and a lone "&" at the end stay as they are.
        flush();
        result.text += c;
        if (i + 1 < text.size())
            result.text += text.at(++i);
        // A code of a character outside the BMP takes both its halves.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            result.text += text.at(++i);
    }
    flush();
    return result;
}

} // namespace HeaderFooterText
