#pragma once

#include "tools/drawinggen/generatedfiles.h"

#include <vector>

// The example drawings that lie in the "Samples" folder beside the program, for a first try.
namespace DrawingGenerator {

// The name every page of every sample shows, so that one replacement reaches them all.
inline constexpr char sampleSiteName[] = "Eastmere";

std::vector<NamedDrawing> sampleDrawings();

} // namespace DrawingGenerator
