#pragma once

#include "engine/model/textchange.h"

#include <QString>

#include <vector>

// One changed text as the report file and the preview list it.
struct ChangeRow
{
    QString file;
    QString page;
    QString shapeId;
    QString shapeName;
    QString place; // "text", "data", "user", "pages", "comments", "links", "properties"...
    // The row of a shape data or user-defined value, a hyperlink's cell, a property's or a
    // header or footer text's name
    QString cell;
    QString before; // the whole text of the shape or cell
    QString after;
    bool inherited = false; // the text was the master's
    bool leftAlone = false; // an inherited value that was not written: the master's stays
    int leftToCompute = 0; // values computed from this one, left for Visio to compute
    // A match in a drawing of the binary format, listed and never changed; after is what a
    // replacement would give.
    bool binary = false;

    // "change", or "binary_match" for a match in a binary drawing.
    QString kind() const;
};

// The note of a match in a binary drawing, wherever such matches are listed.
QString binaryMatchNote();

// "3 matches in a binary drawing, not changed"
QString binaryMatchesText(int count);

// Keeps every changed text a document procedure tells of, as rows.
class ChangeCollector final : public TextChangeObserver
{
public:
    void changed(const TextChange &change) override;
    std::vector<ChangeRow> rows;
};
