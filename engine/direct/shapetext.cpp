#include "engine/direct/shapetext.h"

#include "engine/direct/shapeelement.h"

QString ShapeText::text() const
{
    return m_shape.text();
}

void ShapeText::setText(const QString &text)
{
    m_shape.setText(text);
}

bool ShapeText::isInherited() const
{
    return m_shape.textIsInherited();
}
