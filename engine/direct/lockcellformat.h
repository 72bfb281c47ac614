#pragma once

#include "engine/direct/xmlpart.h"

#include <QString>

#include <optional>

// How a drawing format stores a shape's text-edit lock cell, and where a new one goes.
class LockCellFormat
{
public:
    // A lock cell that a shape holds itself.
    struct Cell
    {
        pugi::xml_node element;
        QString value;
        QString formula;
        bool hasFormula = false;
    };

    virtual ~LockCellFormat() = default;

    // The shape's own lock cell, if it has one.
    virtual std::optional<Cell> findLock(const XmlPart &part, pugi::xml_node shape) const = 0;
    // The edit that leaves the lock holding value, for a shape element that is not
    // self-closing: the cell changed in place, or a new one inserted where the format wants it.
    virtual Splice lockSplice(
        const XmlPart &part, pugi::xml_node shape, const QByteArray &value) const = 0;
    // The markup of a lock cell for a shape element that had no content.
    virtual QByteArray newLock(
        const QByteArray &prefix, char quote, const QByteArray &value) const = 0;
};
