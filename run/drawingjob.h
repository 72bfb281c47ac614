#pragma once

#include "engine/procedures/visio1.h"
#include "run/drawingreports.h"
#include "run/runresult.h"

#include <QString>

#include <functional>

class ApprovedChanges;
class Prompter;
class SetsSource;
class Waiter;

namespace Automation {
class ApplicationFactory;
}

// What every drawing of a run has replaced in it, and how: made once, when the run starts.
struct Replacement
{
    // The sets, applied in list order, each on the result of the ones before; the pair below
    // when none are given.
    const SetsSource *sets = nullptr;
    QString findText;
    QString replaceText;
    // The Match Case option, asked each time a text is compared.
    std::function<bool()> matchCase;
    // The places, the matching, and whether and where a drawing is saved. Its observer is the
    // job's own and is not read.
    DocumentOptions options;
    // Keep the changed texts in the outcome, for a preview or a report.
    bool keepChanges = false;
    // Where a drawing saved in place keeps its original before the save replaces it (--backup
    // beside it; a run's journal); none when not set or when it gives an empty path.
    std::function<QString(const QString &path)> keepOriginal;
    // When set, only these changes are made, each only while its text is still as it was
    // listed; a drawing without any is not opened.
    const ApprovedChanges *approved = nullptr;
};

// One drawing of a run, the same for the window and the batch program: opened, replaced in
// and saved (or, in a dry run, not saved) by the document procedure, with its first report
// passed on to prompter and the reports after it counted. Whatever the procedure throws is a
// failure of this drawing alone, reported like the others; the run goes on.
DrawingOutcome processDrawing(const QString &path, const Replacement &replacement,
    Automation::ApplicationFactory &factory, Prompter &prompter, Waiter &waiter,
    DrawingReports::Naming naming = DrawingReports::Naming::NameTheDrawing);

// The description of what was thrown, for a report: the failure's own text, "not enough
// memory", or what the exception says.
QString describeThrown(const std::exception_ptr &thrown);
