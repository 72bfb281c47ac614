/*
 * Turns text changes into report rows and gives the texts that list matches in binary drawings.
 */
#include "run/changerow.h"

void ChangeCollector::changed(const TextChange &change)
{
    // A shape ID of 0 or below is left empty, so the report gives the row no shape ID.
    rows.push_back({ change.file, change.page,
        change.shapeId > 0 ? QString::number(change.shapeId) : QString(), change.shapeName,
        textPlaceName(change.place), change.cell, change.before, change.after, change.inherited,
        change.leftAlone, change.leftToCompute, change.binary });
}

QString ChangeRow::kind() const
{
    return binary ? QStringLiteral("binary_match") : QStringLiteral("change");
}

QString binaryMatchNote()
{
    return QStringLiteral("binary format: not changed; open it in Visio and save it as .vsdx to "
                          "change it with Brimwell");
}

QString binaryMatchesText(int count)
{
    // A count of one gives "1 match" and any other count the plural, so 0 gives "0 matches".
    return (count == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(count))
        + QStringLiteral(" in a binary drawing, not changed");
}
