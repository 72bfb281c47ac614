#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// libvisio's command-line tools: what a program we did not write reads in a drawing.
namespace IndependentReader {

// What the tool (vsd2text, vsd2xhtml) prints for the drawing, or nothing when it fails.
std::optional<QString> output(const QString &tool, const QString &path);
// The texts vsd2text shows, one line each; a drawing it cannot read fails the test.
QString text(const QString &path);
QStringList textLines(const QString &path);
// The formatted runs of vsd2xhtml's rendering: each text span's formatting with its text,
// spans of equal formatting joined and white space left out, since where the renderer wraps
// lines (and so splits spans) depends on text lengths.
QStringList formattedRuns(const QString &xhtml);
// The same for a drawing; a drawing vsd2xhtml cannot read fails the test.
QStringList formattedRunsOf(const QString &path);
// The names of the pages as vsd2raw shows them, in its order; a drawing it cannot read fails
// the test.
QStringList pageNames(const QString &path);

} // namespace IndependentReader
