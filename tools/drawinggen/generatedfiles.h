#pragma once

#include "tools/drawinggen/drawing.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The files the generator writes for a set of drawings.
namespace DrawingGenerator {

// A drawing with the name its files carry, without the extension.
struct NamedDrawing
{
    QString name;
    Drawing drawing;
};

struct GeneratedFile
{
    QString name;
    QByteArray bytes;
};

// Both files of each drawing, in the order of the drawings: name.vsdx, then name.vdx.
std::vector<GeneratedFile> generatedFiles(const std::vector<NamedDrawing> &drawings);

} // namespace DrawingGenerator
