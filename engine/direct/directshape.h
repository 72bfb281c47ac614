#pragma once

#include "engine/automation.h"
#include "engine/direct/lockcell.h"
#include "engine/direct/shapeelement.h"
#include "engine/direct/shapetext.h"

#include <memory>

class DirectShapes;

// A shape of an open drawing.
class DirectShape final : public Automation::Shape
{
public:
    DirectShape(DrawingFile &file, XmlPart &part, pugi::xml_node element);
    ~DirectShape() override;

    Automation::Shapes &shapes() override;
    Automation::Cell &cellsSRC(int section, int row, int column) override;
    Automation::Characters &characters() override;

private:
    DrawingFile &m_file;
    ShapeElement m_element;
    LockCell m_lock;
    ShapeText m_text;
    std::unique_ptr<DirectShapes> m_members;
};
