#pragma once

#include "engine/direct/lockcellformat.h"

// The lock cell of package drawings: a Cell element named LockTextEdit directly under the
// shape, its value in V and its formula in F.
class PackageLockCellFormat final : public LockCellFormat
{
public:
    std::optional<Cell> findLock(const XmlPart &part, pugi::xml_node shape) const override;
    Splice lockSplice(
        const XmlPart &part, pugi::xml_node shape, const QByteArray &value) const override;
    QByteArray newLock(
        const QByteArray &prefix, char quote, const QByteArray &value) const override;
};
