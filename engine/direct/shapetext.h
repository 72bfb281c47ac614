#pragma once

#include "engine/model/automation.h"

class ShapeElement;

// A shape's whole text, as the built-in engine offers it.
class ShapeText final : public Automation::Characters
{
public:
    explicit ShapeText(ShapeElement &shape)
        : m_shape(shape)
    { }

    QString text() const override;
    void setText(const QString &text) override;
    void setReplacedText(const QString &text, const std::vector<ReplacedSpan> &spans) override;
    bool isInherited() const override;

private:
    ShapeElement &m_shape;
};
