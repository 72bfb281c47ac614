#include "cli/matchsetup.h"

#include "engine/model/textmatch.h"

namespace MatchSetup {

namespace {

const TextPlace allPlaces[] = { TextPlace::ShapeText, TextPlace::ShapeData, TextPlace::UserCells,
    TextPlace::PageNames, TextPlace::Comments, TextPlace::Links, TextPlace::Properties,
    TextPlace::Headers, TextPlace::ShapeNames };

} // namespace

unsigned placeBits(const QStringList &places)
{
    unsigned bits = 0;
    for (const TextPlace place : allPlaces) {
        if (places.contains(textPlaceName(place)))
            bits |= DocumentOptions::placeBit(place);
    }
    return bits;
}

std::optional<QString> pairError(const QString &findName, const QString &replacementName,
    const QString &findText, const QString &replacement, const MatchOptions &options)
{
    // Letter case does not change whether an expression is valid.
    const TextMatch match(findText, replacement, Qt::CaseSensitive, options);
    const std::optional<MatchError> &error = match.error();
    if (!error)
        return std::nullopt;
    const QString &text = error->inReplacement ? replacement : findText;
    const QString what = error->inReplacement
        ? replacementName + QStringLiteral(" does not fit the regular expression")
        : findName + QStringLiteral(" is no valid regular expression");
    // The mark sits under the character at fault, counted as the terminal shows them.
    const qsizetype offset = std::clamp<qsizetype>(error->offset, 0, text.size());
    return QStringLiteral("%1: %2 at character %3\n  %4\n  %5^")
        .arg(what, error->description)
        .arg(offset + 1)
        .arg(text, QString(QStringView(text).first(offset).toUcs4().size(), QLatin1Char(' ')));
}

QString placeCounts(const DrawingOutcome &result, const QStringList &places)
{
    if (places == QStringList { textPlaceName(TextPlace::ShapeText) })
        return {};
    QStringList counts;
    for (const TextPlace place : allPlaces) {
        const int count = result.byPlace[size_t(place)];
        if (count > 0)
            counts << QString::number(count) + QLatin1Char(' ') + textPlaceName(place);
    }
    QString text;
    if (!counts.isEmpty())
        text = QStringLiteral(": ") + counts.join(QStringLiteral(", "));
    if (result.inheritedLeftAlone > 0) {
        text += QStringLiteral(" (%1 in values inherited from masters, left alone)")
                    .arg(result.inheritedLeftAlone);
    }
    if (result.leftToCompute > 0) {
        text += QStringLiteral(" (%1 computed from changed values, left for Visio to compute)")
                    .arg(result.leftToCompute);
    }
    return text;
}

} // namespace MatchSetup
