#pragma once

#include "engine/direct/drawingfile.h"

#include <QByteArrayView>

#include <optional>

// Summing up a master's shapes: what each gives the page shapes that inherit from it.
namespace MasterShapes {

// From a parsed part: the shapes below the Shapes element, in document order, a group's
// members right after it.
DrawingFile::MasterIndex indexTree(
    const XmlPart &part, pugi::xml_node shapes, const LockCellFormat &lockCellFormat);

// From the bytes of a package's master part, in one pass and without a tree: masters are most
// of a drawing's markup and are only ever read, so this is much of what opening a drawing
// costs. Gives the same index as indexTree. Gives nothing when the part uses what this pass
// does not follow (another encoding, names prefixed into the drawing's own namespace, a
// default namespace or the drawing's own declared below the root, a
// document type, comments, instructions or CDATA inside the root, references other than the
// five named ones in a value it reads, names beyond ASCII) or is not well-formed: the caller
// then parses it, which also says what is wrong with a damaged part.
std::optional<DrawingFile::MasterIndex> scanPackagePart(QByteArrayView bytes);

} // namespace MasterShapes
