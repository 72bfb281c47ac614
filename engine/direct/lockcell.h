#pragma once

#include "engine/model/automation.h"

class ShapeElement;

// The text-edit lock cell of a shape, as the built-in engine offers it.
class LockCell final : public Automation::Cell
{
public:
    explicit LockCell(ShapeElement &shape)
        : m_shape(shape)
    { }

    QString formulaU() const override;
    void setFormulaU(const QString &formula) override;

private:
    ShapeElement &m_shape;
};
