#pragma once

#include "engine/model/textchange.h"

#include <QString>

// One text of a drawing the user approved to change, as a preview or a report listed it: where
// it is, as a TextChange names it, and the whole text before and after the run's pairs.
struct ApprovedText
{
    QString page; // the page's name before any rename; empty for the document's own values
    int shapeId = 0; // 0 for what no shape holds
    QString shapeName; // only to name the text in a report
    TextPlace place = TextPlace::ShapeText;
    QString cell;
    QString before;
    QString after;

    bool operator==(const ApprovedText &) const = default;
};
