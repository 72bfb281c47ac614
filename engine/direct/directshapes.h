#pragma once

#include "engine/model/automation.h"

#include <pugixml.hpp>

#include <memory>
#include <vector>

class DirectShape;
class DrawingFile;
class XmlPart;

// The shapes held by one Shapes element (a page's top-level shapes or a group's members), in
// document order, leaving out shapes an instance has deleted. depth is the group level of its
// shapes: 1 for a page's own shapes, 2 for their members and so on.
class DirectShapes final : public Automation::Shapes
{
public:
    DirectShapes(DrawingFile &file, XmlPart *part, pugi::xml_node container, int depth);
    ~DirectShapes() override;

    int count() const override;
    Automation::Shape &item(int index) override;

private:
    std::vector<std::unique_ptr<DirectShape>> m_shapes;
};
