#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

    // "changed", "unchanged" or "failed": a drawing saved with changes counts as changed even
    // when a part of it was reported.
    QString state() const;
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

    int count(const QString &state) const;
    int replacements() const;
    int followOnReports() const;

    // The counts, where the run stopped, and one line per drawing, for "Show Details...".
    QString details() const;
    // The list as CSV (RFC 4180, header line, CR LF) or as JSON Lines (one record per drawing and
    // a summary record last), in the manner of the batch program's reports.
    QByteArray csv() const;
    QByteArray jsonLines() const;
    // The list in the format a file name asks for: JSON Lines for ".jsonl", ".ndjson" or
    // ".json", else CSV.
    QByteArray listFor(const QString &path) const;
};
