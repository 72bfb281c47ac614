#include "engine/direct/directpage.h"

#include "engine/direct/directshapes.h"
#include "engine/direct/drawingfile.h"

DirectPage::DirectPage(DrawingFile &file, int index)
    : m_file(file)
    , m_index(index)
{ }

DirectPage::~DirectPage() = default;

Automation::Shapes &DirectPage::shapes()
{
    if (!m_shapes) {
        const DrawingFile::ShapeList list = m_file.pageShapes(m_index);
        m_shapes = std::make_unique<DirectShapes>(m_file, list.part, list.container);
    }
    return *m_shapes;
}
