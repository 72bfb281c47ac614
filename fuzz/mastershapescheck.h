#pragma once

#include "engine/direct/drawingfile.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <variant>

// The index of a package's master part as the parser gives it, or the failure's description.
std::variant<DrawingFile::MasterIndex, QString> masterIndexByTree(const QByteArray &bytes);

// An index as text, its shapes in ID order, so that two can be compared and a difference read.
std::string describeMasterIndex(const DrawingFile::MasterIndex &index);

// Sums up a master part with the quick pass and, where it gives an index, with the parser: the
// two must agree. Returns what went wrong, or empty.
QString checkMasterShapes(const QByteArray &bytes);
