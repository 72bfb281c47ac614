#pragma once

#include "core/failure.h"
#include "run/changereport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What processing one drawing gave.
struct FileOutcome
{
    int replacements = 0;
    int failures = 0;
    // The reports and notices shown while the drawing was processed.
    QString messages;
    // What the line says after the number of replacements, such as the counts by place.
    QString detail;
    // The replacements by place name, for --json.
    std::vector<std::pair<QString, int>> byPlace;
    // True when a file was written.
    bool written = false;
    // The changed texts the drawing keeps, for --report.
    std::vector<ChangeRow> changes;
    // What its save left undone that the user should know of, told on its line.
    QStringList notes = {};
    // The matches of a drawing in the binary format, which is never changed.
    int binaryMatches = 0;
    // The stable name of the kind of its failure, for --json ("binary-format", "damaged",
    // ...); empty when it did not fail.
    QString kind = {};
};

// One drawing of a run: its path, and where --output puts its copy: its path below the folder
// it was found in, after that folder as given (its name when it was named itself).
struct BatchDrawing
{
    QString path;
    QString below;
    // Why the drawing is not to be touched, decided before any drawing was written (its output
    // path is an earlier drawing's); empty for a drawing to work on.
    QString refusal = {};
    // The kind of that refusal's failure.
    FailureKind refusalKind = FailureKind::Other;
};

// Processes the drawings next gives until it gives none, with up to jobs workers, one drawing
// per worker at a time, and hands each outcome to report in list order, on the calling
// thread, as soon as it and all before it are done. next is called on the calling thread, only
// as far ahead of the last report as the workers may run, so the list is never held whole.
// When next throws, the drawings it gave before are still processed and reported, and then
// the exception is thrown on. When process throws, that drawing's outcome is one failure whose
// message names it and what was thrown. When report throws, the run stops: the drawings the
// workers have begun are finished and still handed to report (what it throws then is dropped),
// the rest are never begun, and the first exception is thrown on.
void processInListOrder(const std::function<std::optional<BatchDrawing>()> &next, int jobs,
    const std::function<FileOutcome(const BatchDrawing &)> &process,
    const std::function<void(int, const BatchDrawing &, const FileOutcome &)> &report);
