/*
 * Maps each text place to its word for the command line and counts.
 */
#include "engine/model/textchange.h"

QString textPlaceName(TextPlace place)
{
    switch (place) {
    case TextPlace::ShapeText:
        return QStringLiteral("text");
    case TextPlace::ShapeData:
        return QStringLiteral("data");
    case TextPlace::UserCells:
        return QStringLiteral("user");
    case TextPlace::PageNames:
        return QStringLiteral("pages");
    case TextPlace::Comments:
        return QStringLiteral("comments");
    case TextPlace::Links:
        return QStringLiteral("links");
    case TextPlace::Properties:
        return QStringLiteral("properties");
    case TextPlace::Headers:
        return QStringLiteral("headers");
    case TextPlace::ShapeNames:
        return QStringLiteral("names");
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return {};
}
