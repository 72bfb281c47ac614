/*
 * Turns the window's match and place choices into the forms the run, the stored settings and the
 * window's own text use. A set of places is a bitmask built from DocumentOptions::placeBit; it is
 * stored as a comma-joined list of place names. Recent field texts are kept as a capped list and
 * stored as one JSON array.
 */
#include "app/matchchoice.h"

#include "engine/procedures/visio1.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace MatchChoice {

const std::vector<TextPlace> &allPlaces()
{
    // This order fixes the order of the labels in describe and of the names in placesText.
    static const std::vector<TextPlace> places = { TextPlace::ShapeText, TextPlace::ShapeData,
        TextPlace::UserCells, TextPlace::PageNames, TextPlace::Comments, TextPlace::Links,
        TextPlace::Properties, TextPlace::Headers, TextPlace::ShapeNames };
    return places;
}

QString placeLabel(TextPlace place)
{
    switch (place) {
    case TextPlace::ShapeText:
        return QStringLiteral("Shape text");
    case TextPlace::ShapeData:
        return QStringLiteral("Shape data");
    case TextPlace::UserCells:
        return QStringLiteral("User-defined cells");
    case TextPlace::PageNames:
        return QStringLiteral("Page names");
    case TextPlace::Comments:
        return QStringLiteral("Comments");
    case TextPlace::Links:
        return QStringLiteral("Hyperlinks");
    case TextPlace::Properties:
        return QStringLiteral("Document properties");
    case TextPlace::Headers:
        return QStringLiteral("Headers and footers");
    case TextPlace::ShapeNames:
        return QStringLiteral("Shape names");
    }
    // Reached only for a value outside the listed places, which gets an empty label.
    return {};
}

QString placesText(unsigned places)
{
    QStringList names;
    for (const TextPlace place : allPlaces()) {
        // With the ShapeText and PageNames bits set, the names come out in allPlaces order, joined
        // by commas with no spaces.
        if (places & DocumentOptions::placeBit(place))
            names << textPlaceName(place);
    }
    return names.join(QLatin1Char(','));
}

unsigned placesFromText(const QString &text)
{
    // Empty pieces are skipped, so a text of "," or a trailing comma adds no unknown name.
    const QStringList names = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    unsigned places = 0;
    for (const TextPlace place : allPlaces()) {
        if (names.contains(textPlaceName(place)))
            places |= DocumentOptions::placeBit(place);
    }
    // A text of no known names gives 0, and the shape text bit is put in its place.
    return places == 0 ? DocumentOptions::placeBit(TextPlace::ShapeText) : places;
}

QString describe(const MatchOptions &options, unsigned places)
{
    // The default options with shape text alone give an empty sentence.
    if (options == MatchOptions() && places == DocumentOptions::placeBit(TextPlace::ShapeText))
        return {};
    QStringList matching;
    if (options.wholeWords)
        matching << QStringLiteral("whole words");
    if (options.regex)
        matching << QStringLiteral("regular expressions");
    QStringList where;
    for (const TextPlace place : allPlaces()) {
        if (places & DocumentOptions::placeBit(place))
            where << placeLabel(place).toLower();
    }
    // For whole words and regex with preserve case, in shape text and page names, this gives
    // "Matching whole words and regular expressions, preserving case, in shape text, page names."
    return QStringLiteral("Matching %1%2, in %3.")
        .arg(matching.isEmpty() ? QStringLiteral("plain text")
                                : matching.join(QStringLiteral(" and ")),
            options.preserveCase ? QStringLiteral(", preserving case") : QString(),
            where.join(QStringLiteral(", ")));
}

QStringList remembered(QStringList recent, const QString &text)
{
    if (text.isEmpty())
        return recent;
    // For recent ["a","b","c"] and text "b", the old "b" is removed and the new one put first,
    // giving ["b","a","c"]. The list is then cut to recentCount.
    recent.removeAll(text);
    recent.prepend(text);
    return recent.mid(0, recentCount);
}

QString recentText(const QStringList &recent)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(recent)).toJson(QJsonDocument::Compact));
}

QStringList recentFromText(const QString &text)
{
    QStringList recent;
    // A text that does not parse as a JSON array gives an empty array, so no texts come back.
    // Entries that are not strings, are empty, or repeat an earlier entry are dropped, and the
    // first of each repeated entry is kept.
    for (const QJsonValue &value : QJsonDocument::fromJson(text.toUtf8()).array()) {
        if (value.isString() && !value.toString().isEmpty() && !recent.contains(value.toString()))
            recent << value.toString();
    }
    return recent.mid(0, recentCount);
}

} // namespace MatchChoice
