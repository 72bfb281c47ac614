#pragma once

#include "automation.h"
#include "lockcell.h"
#include "shapeelement.h"
#include "shapetext.h"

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
