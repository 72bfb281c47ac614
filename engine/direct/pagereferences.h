#pragma once

#include "engine/direct/xmlpart.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The cells of a page that name pages: hyperlinks to a page of the same document (their
// SubAddress, "Page" or "Page/Shape") and formulas that reach into a page by its name
// ("Pages[Page]!..."). They are found in a part's bytes, since the parsed tree of a page leaves
// the rows of its sections out, and written back with only their own element changed.
namespace PageReferences {

// One such cell as the part holds it.
struct Cell
{
    qsizetype begin = 0; // the element's '<'
    qsizetype startTagEnd = 0;
    qsizetype end = 0;
    // The value is the V attribute (packages), not the element's content (XML drawings).
    bool valueInAttribute = true;
    bool hasChildElements = false;
    // A hyperlink's SubAddress with no Address: a place in this document.
    bool subAddress = false;
    QString value;
    std::optional<QString> formula;
    int shapeId = 0; // 0 for the page's own sheet
    QString shapeName;
    QString name; // Section.Row.Cell in a row, else the cell's own name
};

// False when bytes surely hold no such cell.
bool mayHold(QByteArrayView bytes);

// The cells in bytes [begin, end) of the part. Throws a Failure on markup it cannot follow.
std::vector<Cell> find(const XmlPart &part, qsizetype begin, qsizetype end);

// The formula with every page reference whose name newName renames written with the new name,
// string literals left as they are; nothing when none changed.
std::optional<QString> renamed(
    const QString &formula, const std::function<std::optional<QString>(const QString &)> &newName);

// The edit that gives the cell the value and formula.
Splice edit(const XmlPart &part, const Cell &cell, const QString &value,
    const std::optional<QString> &formula);

} // namespace PageReferences
