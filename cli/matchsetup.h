#pragma once

#include "engine/procedures/visio1.h"
#include "run/runresult.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the batch program's matching and place options mean to the engine, and how it speaks
// of them.
namespace MatchSetup {

// The places named by --in as the engine's place bits.
unsigned placeBits(const QStringList &places);

// What follows the number of replacements on a drawing's line when --in names more than shape
// text: ": 3 text, 1 data" for the places that had any, and the matching values left alone
// because a master holds them. Empty when only shape text is searched, so the line stays as
// it always was.
QString placeCounts(const DrawingOutcome &result, const QStringList &places);

} // namespace MatchSetup
