/*
 * Turns each named drawing into the bytes of its files: a .vsdx package unless the drawing asks
 * for XML only, and a .vdx document unless it asks for the package only.
 */
#include "tools/drawinggen/generatedfiles.h"

#include "tools/drawinggen/packagewriter.h"
#include "tools/drawinggen/xmldrawingwriter.h"

namespace DrawingGenerator {

std::vector<GeneratedFile> generatedFiles(const std::vector<NamedDrawing> &drawings)
{
    std::vector<GeneratedFile> files;
    for (const NamedDrawing &named : drawings) {
        if (named.formats != Formats::XmlOnly)
            files.push_back({ named.name + QStringLiteral(".vsdx"), package(named.drawing) });
        if (named.formats != Formats::PackageOnly)
            files.push_back({ named.name + QStringLiteral(".vdx"), xmlDrawing(named.drawing) });
    }
    return files;
}

} // namespace DrawingGenerator
