#pragma once

#include "engine/direct/drawingfile.h"

#include <QString>

// A page's name as the user sees it: its local name, or its universal name where it has no
// local one. Renaming writes the local name only; the universal name, which formulas and
// other programs refer to, stays.
namespace PageNames {

QString read(const DrawingFile::PageEntry &page);

// Sets the local name, marking it as the user's where the format has the mark; writing the
// name the file holds takes any earlier rename back. Throws a Failure, changing nothing, for a
// name the file cannot hold.
void write(const DrawingFile::PageEntry &page, const QString &name);

} // namespace PageNames
