#pragma once

#include "core/failure.h"
#include "engine/model/textchange.h"
#include "run/changerow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// What became of one drawing of a run.
struct DrawingOutcome
{
    QString path;
    int replacements = 0;
    // True when the drawing was saved with changes.
    bool written = false;
    // Its first "Application Error", as shown; empty when it had none.
    QString report;
    // The reports after the first, counted and not shown.
    int followOnReports = 0;
    // What its save left undone that the user should know of, shown on its line.
    QStringList notes = {};
    // The replacements by place, indexed by TextPlace; they add up to replacements.
    std::array<int, textPlaceCount> byPlace {};
    // Matching values left as they are because they come from a master.
    int inheritedLeftAlone = 0;
    // Values computed from written ones, left for Visio to compute anew.
    int leftToCompute = 0;
    // The changed texts, when the run keeps them (the preview, a report): those a save kept,
    // those a dry run would keep, and the inherited values left alone.
    std::vector<ChangeRow> changes = {};
    // The matches of a drawing in the binary format, which is read and never changed.
    int binaryMatches = 0;
    // The follow-on reports that are failures of their own, not consequences of the first.
    int laterFailures = {};
    // The first report's failure as it described itself, and its kind.
    QString failure = {};
    FailureKind failureKind = {};

    // "changed", "unchanged" or "failed": a drawing saved with changes counts as changed even
    // when a part of it was reported.
    QString state() const;
};

// A path of a run that named a drawing the run had already processed under an earlier path.
struct SkippedDrawing
{
    QString path;
    QString earlierPath;
};

// What a run of the window came to: each drawing in the order processed, and where the user
// stopped it. The window shows it behind "Done." and saves it as the user asks.
struct RunResult
{
    std::vector<DrawingOutcome> drawings;
    // True when the user stopped the run while drawings were left.
    bool stopped = false;
    // The rows of the list that were not begun because of the stop.
    int notBegun = 0;
    // The rows left out as they named a drawing already processed, in list order.
    std::vector<SkippedDrawing> skipped = {};

    int count(const QString &state) const;
    int replacements() const;
    int followOnReports() const;

    // The counts, where the run stopped, and one line per drawing, for "Show Details...".
    QString details() const;
    // The list as CSV (RFC 4180, header line, CR LF) or as JSON Lines (one record per drawing and
    // a summary record last), in the manner of the batch program's reports.
    QByteArray csv() const;
    QByteArray jsonLines() const;
    // The file types Save List offers, as the prompter takes filters: CSV, then JSON Lines.
    static QString listFileTypes();
    // Where a list is saved when the user chose path and file type fileType of listFileTypes()
    // (-1 when the dialog could not tell): a name without an extension gets the type's.
    static QString listPath(const QString &path, int fileType = -1);
    // The list in the format a file name asks for: JSON Lines for ".jsonl", ".ndjson" or
    // ".json", CSV for ".csv"; any other name takes the format of the file type chosen, CSV
    // when none is known.
    QByteArray listFor(const QString &path, int fileType = -1) const;
};
