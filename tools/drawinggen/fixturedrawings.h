#pragma once

#include "tools/drawinggen/generatedfiles.h"

#include <vector>

// The drawings the tests run on, each named for what it shows.
namespace DrawingGenerator {

std::vector<NamedDrawing> fixtureDrawings();

} // namespace DrawingGenerator
