#pragma once

#include "tools/drawinggen/drawing.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// Writes a drawing as a Visio package (.vsdx): a zip archive of XML parts joined by
// relationships.
namespace DrawingGenerator {

using Entries = std::vector<std::pair<QString, QByteArray>>;

// The parts of the package by name, in the order Visio writes them.
Entries packageEntries(const Drawing &drawing);
// The zip archive of the parts. Every entry is deflated and dated 1980-01-01 00:00, as Visio
// dates them, so the same drawing always gives the same file.
QByteArray package(const Drawing &drawing);

} // namespace DrawingGenerator
