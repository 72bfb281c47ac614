#pragma once

#include "engine/direct/cellvalue.h"

#include <memory>
#include <vector>

class DrawingFile;

// The review comments made on a page: in a package, the entries of the comments part that
// name the page; in an XML drawing, the Comment cells of the Annotation rows of the page's
// sheet.
namespace PageComments {

std::vector<std::unique_ptr<CellValue>> read(DrawingFile &file, int pageIndex);

} // namespace PageComments
