#pragma once

#include "engine/direct/lockcell.h"
#include "engine/direct/shapeelement.h"
#include "engine/direct/shapetext.h"
#include "engine/model/automation.h"

#include <memory>

class DirectShapes;
class DirectTextValues;

// A shape of an open drawing.
class DirectShape final : public Automation::Shape
{
public:
    // The deepest group level whose members are handed out. Walks over members go as deep as
    // the groups do, and each level costs stack (also the chain of member collections, which
    // each shape owns); real drawings stay far below this.
    static constexpr int maximumDepth = 1000;

    // depth is the shape's group level: 1 for a page's own shapes.
    DirectShape(DrawingFile &file, XmlPart &part, pugi::xml_node element, int depth);
    ~DirectShape() override;

    Automation::Shapes &shapes() override;
    Automation::Cell &cellsSRC(int section, int row, int column) override;
    Automation::Characters &characters() override;
    int id() const override;
    QString name() const override;
    Automation::TextValues &textCells(Automation::CellRows rows) override;
    Automation::TextValues &links() override;
    Automation::TextValue *nameValue() override;

private:
    class NameValue;

    DrawingFile &m_file;
    int m_depth;
    ShapeElement m_element;
    LockCell m_lock;
    ShapeText m_text;
    std::unique_ptr<DirectShapes> m_members;
    std::unique_ptr<DirectTextValues> m_dataCells;
    std::unique_ptr<DirectTextValues> m_userCells;
    std::unique_ptr<DirectTextValues> m_links;
    std::unique_ptr<NameValue> m_name;
};
