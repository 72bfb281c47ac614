#pragma once

#include "cli/batch.h"
#include "cli/options.h"

#include <functional>
#include <memory>

class ApprovedChanges;
class RunRecorder;
class SetsSource;

struct DrawingFileSettings;

namespace Automation {
class ApplicationFactory;
}

// The work of one drawing of a run: it replaces what the options ask in the drawing, saves it
// (in place, under --output, or not at all for a dry run) and tells what came of it. Workers
// call it side by side: each call has its own engine and prompter.
class DrawingJob
{
public:
    // Makes the engine a drawing is opened with, with the settings its files are opened and
    // saved with.
    using FactoryMaker = std::function<std::unique_ptr<Automation::ApplicationFactory>(
        const DrawingFileSettings &)>;
    // Tells a line on the error stream at once, from the worker's thread.
    using Notice = std::function<void(const QString &)>;

    // sets is read when the options name a sets file; with keepChanges the outcome lists each
    // changed text for the report. The built-in engine unless makeFactory is given. notice
    // tells when a drawing is waited for.
    // approved, when given, are the only changes to make. With journal, each drawing's original
    // is kept in the run's journal before it is saved.
    DrawingJob(const CliOptions &options, const SetsSource &sets, bool keepChanges,
        FactoryMaker makeFactory = {}, Notice notice = {},
        const ApprovedChanges *approved = nullptr, RunRecorder *journal = nullptr);

    FileOutcome operator()(const BatchDrawing &drawing) const;

private:
    const CliOptions &m_options;
    const SetsSource &m_sets;
    bool m_keepChanges;
    FactoryMaker m_makeFactory;
    Notice m_notice;
    const ApprovedChanges *m_approved;
    RunRecorder *m_journal;
};
