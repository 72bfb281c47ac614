#pragma once

#include "tools/drawinggen/drawing.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The files the generator writes for a set of drawings.
namespace DrawingGenerator {

// The files a drawing is written as.
enum class Formats { Both, PackageOnly, XmlOnly };

// A drawing with the name its files carry, without the extension.
struct NamedDrawing
{
    QString name;
    Drawing drawing;
    Formats formats = Formats::Both;
};

struct GeneratedFile
{
    QString name;
    QByteArray bytes;
};

// The files of each drawing, in the order of the drawings: name.vsdx, then name.vdx, each as
// the drawing's formats ask.
std::vector<GeneratedFile> generatedFiles(const std::vector<NamedDrawing> &drawings);

} // namespace DrawingGenerator
