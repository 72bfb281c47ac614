/*
 * Turns the place names given with --in into the engine's bit mask, and builds the part of a
 * drawing's line that gives counts for each place. Both functions walk the same fixed list of
 * places, so a place left out of that list is neither searched nor counted.
 */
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
    // A name that matches no place adds no bit, and an empty list gives 0.
    for (const TextPlace place : allPlaces) {
        if (places.contains(textPlaceName(place)))
            bits |= DocumentOptions::placeBit(place);
    }
    return bits;
}

QString placeCounts(const DrawingOutcome &result, const QStringList &places)
{
    // The whole list is compared, so "text" alone gives no tail, while "text" together with any
    // other place, or "data" alone, does.
    if (places == QStringList { textPlaceName(TextPlace::ShapeText) })
        return {};
    QStringList counts;
    for (const TextPlace place : allPlaces) {
        // byPlace is indexed by the place's enum value.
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
