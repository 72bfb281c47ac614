#include "shapetext.h"

#include "shapeelement.h"

QString ShapeText::text() const
{
    return m_shape.text();
}

void ShapeText::setText(const QString &text)
{
    m_shape.setText(text);
}
