#pragma once

#include "engine/automation.h"

#include <memory>

class DirectShapes;
class DrawingFile;

// A page of an open drawing; its part is read when its shapes are first asked for.
class DirectPage final : public Automation::Page
{
public:
    DirectPage(DrawingFile &file, int index);
    ~DirectPage() override;

    Automation::Shapes &shapes() override;

private:
    DrawingFile &m_file;
    int m_index = 0;
    std::unique_ptr<DirectShapes> m_shapes;
};
