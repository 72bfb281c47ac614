#pragma once

#include "engine/direct/lockcellformat.h"

// The lock cell of XML drawings: the LockTextEdit element inside the shape's Protection
// element, its value as content and its formula in F.
class XmlLockCellFormat final : public LockCellFormat
{
public:
    std::optional<Cell> findLock(const XmlPart &part, pugi::xml_node shape) const override;
    Splice lockSplice(
        const XmlPart &part, pugi::xml_node shape, const QByteArray &value) const override;
    QByteArray newLock(
        const QByteArray &prefix, char quote, const QByteArray &value) const override;

private:
    static QByteArray lockElement(const QByteArray &prefix, const QByteArray &value);
};
