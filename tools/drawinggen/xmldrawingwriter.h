#pragma once

#include "tools/drawinggen/drawing.h"

#include <QByteArray>

// Writes a drawing as a Visio XML drawing (.vdx): one XML document holding masters and pages.
namespace DrawingGenerator {

QByteArray xmlDrawing(const Drawing &drawing);

} // namespace DrawingGenerator
