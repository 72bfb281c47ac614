#include "engine/direct/lockcell.h"

#include "engine/direct/shapeelement.h"

QString LockCell::formulaU() const
{
    return m_shape.lockFormula();
}

void LockCell::setFormulaU(const QString &formula)
{
    m_shape.setLockFormula(formula);
}
