/*
 * Passes each whole-text call of the Characters interface on to the ShapeElement it was made with,
 * which keeps the text and its edits.
 */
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

void ShapeText::setReplacedText(const QString &text, const std::vector<ReplacedSpan> &spans)
{
    m_shape.setText(text, &spans);
}

bool ShapeText::isInherited() const
{
    return m_shape.textIsInherited();
}
