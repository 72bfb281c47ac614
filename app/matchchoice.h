#pragma once

#include "engine/model/textchange.h"
#include "engine/model/textmatch.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The window's matching and place options as the run and the settings take them, and how the
// window speaks of them. The places are brimwell-cli's, by the same names.
namespace MatchChoice {

// Every place the window offers, in the order it lists them.
const std::vector<TextPlace> &allPlaces();
// How the window names a place: "Shape text", "Shape data"...
QString placeLabel(TextPlace place);

// The places as stored and as brimwell-cli's --in takes them: "text,data".
QString placesText(unsigned places);
// The places of such a text; names it does not know are passed over, and a text that names
// none gives shape text, which is where the window always searched.
unsigned placesFromText(const QString &text);

// How a run matches and where, in a sentence: empty for the plain match in shape text alone,
// so that what the window showed before stays as it was.
QString describe(const MatchOptions &options, unsigned places);

// The texts offered in a field: text first, each text once, at most recentCount of them.
inline constexpr qsizetype recentCount = 20;
QStringList remembered(QStringList recent, const QString &text);
// The same as one stored text, and back; a text that cannot be read gives none.
QString recentText(const QStringList &recent);
QStringList recentFromText(const QString &text);

} // namespace MatchChoice
