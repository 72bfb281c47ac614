#pragma once

#include "engine/procedures/visio1.h"

#include <QString>

#include <optional>

class SetsSource;

// What the replace run reads from the main window, each time it needs it. Any read may throw
// a Failure; the run reports it and goes on.
class ReplaceRunInputs
{
public:
    virtual ~ReplaceRunInputs() = default;
    // The number of rows of the file list.
    virtual int rowCount() const = 0;
    // The path in row (from 1); none when the row can no longer be read.
    virtual std::optional<QString> rowText(int row) const = 0;
    // The selected tab: 0 for the single pair, 1 for the sets.
    virtual int selectedTab() const = 0;
    // The single pair: the find text and the replace text.
    virtual QString findText() const = 0;
    virtual QString replaceText() const = 0;
    // The sets list, read live by the sets procedure.
    virtual const SetsSource &sets() const = 0;
    // The Match Case option: true when ticked.
    virtual bool matchCase() const = 0;
    // Whole words and regular expressions; the plain match when not overridden.
    virtual MatchOptions matchOptions() const { return {}; }
    // The places searched, as DocumentOptions::placeBit() bits; shape text when not overridden.
    virtual unsigned places() const { return DocumentOptions::placeBit(TextPlace::ShapeText); }
    // True once the window was closed while the run let events through: the program is
    // ending, so the run stops before its next file and shows nothing more.
    virtual bool programEnding() const { return false; }
};
