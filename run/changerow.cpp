#include "run/changerow.h"

void ChangeCollector::changed(const TextChange &change)
{
    rows.push_back({ change.file, change.page,
        change.shapeId > 0 ? QString::number(change.shapeId) : QString(), change.shapeName,
        textPlaceName(change.place), change.cell, change.before, change.after, change.inherited,
        change.leftAlone, change.leftToCompute });
}
