#pragma once

#include "cli/changereport.h"

#include <QString>
#include <QStringList>

#include <functional>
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
};

// Processes every path with up to jobs workers, one drawing per worker at a time, and hands
// each outcome to report in list order, on the calling thread, as soon as it and all before
// it are done.
void processInListOrder(const QStringList &paths, int jobs,
    const std::function<FileOutcome(const QString &)> &process,
    const std::function<void(int, const FileOutcome &)> &report);
