/*
 * Builds the list of shapes in one Shapes container when it is constructed, then serves them by
 * 1-based index. Each element it keeps becomes a DirectShape at the same depth, and the list owns
 * it.
 */
#include "engine/direct/directshapes.h"

#include "core/failure.h"
#include "engine/direct/directshape.h"
#include "engine/direct/xmlpart.h"

#include <cstring>

DirectShapes::DirectShapes(DrawingFile &file, XmlPart *part, pugi::xml_node container, int depth)
{
    if (!part || !container)
        return;
    for (pugi::xml_node node : container.children()) {
        // An element whose Del attribute is "1" is left out, so count() and item() cover only the
        // shapes that remain.
        if (part->is(node, "Shape") && std::strcmp(node.attribute("Del").value(), "1") != 0)
            m_shapes.push_back(std::make_unique<DirectShape>(file, *part, node, depth));
    }
}

DirectShapes::~DirectShapes() = default;

int DirectShapes::count() const
{
    return int(m_shapes.size());
}

Automation::Shape &DirectShapes::item(int index)
{
    if (index < 1 || index > count()) {
        throw Failure(
            QStringLiteral("There is no shape %1 in a collection of %2.").arg(index).arg(count()));
    }
    // Index 1 maps to m_shapes[0].
    return *m_shapes[size_t(index - 1)];
}
