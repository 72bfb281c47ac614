#pragma once

#include "tools/drawinggen/drawing.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Pieces of markup that both file formats write the same way.
namespace DrawingGenerator::Markup {

// The declaration Visio writes at the start of every XML part.
QByteArray declaration();
// Text for an attribute value in single quotes or for character data.
QByteArray escaped(const QString &text);
QByteArray escaped(const QByteArray &text);
// The same with quotes and line breaks as character references.
QByteArray escapedWithReferences(const QString &text);
// A cell value as Visio writes numbers: the shortest form that reads back the same.
QByteArray number(double value);
// Inches, the unit of every length in a drawing, for a size in points.
double inchesOfPoints(double points);
// The Text element of a shape: run and field markers, the characters, the final paragraph
// mark.
QByteArray textElement(const std::vector<TextPiece> &pieces);
// Every font the drawing's shapes use, in order of first use, after the default font.
std::vector<QByteArray> fontsOf(const Drawing &drawing);
// The attributes Visio writes for a font it knows (Unicode ranges, character sets, Panose
// number, flags), without the name; empty for any other font.
struct FontFace
{
    QByteArray unicodeRanges;
    QByteArray characterSets;
    QByteArray panose;
    QByteArray flags;
};
FontFace fontFace(const QByteArray &font);
// The font of text that names none.
QByteArray defaultFont();

} // namespace DrawingGenerator::Markup
