#pragma once

#include "cli/drawingjob.h"
#include "cli/options.h"

#include <cstdio>

// One run of the batch program over the drawings its options name, telling what came of them
// on the streams it is given.
class BatchRun
{
public:
    // progress shows a progress line on err, for a terminal. The built-in engine opens the
    // drawings unless makeFactory is given.
    BatchRun(const CliOptions &options, std::FILE *out, std::FILE *err, bool progress,
        DrawingJob::FactoryMaker makeFactory = {});

    // Checks what can be checked before any drawing is touched (the sets file, the patterns,
    // the filters, the output folder, the report and the lists: status 2 and a message when
    // one is unusable), then works through the drawings, tells each and the summary, and
    // returns the exit status.
    int exec();

private:
    const CliOptions &m_options;
    std::FILE *m_out;
    std::FILE *m_err;
    bool m_progress;
    DrawingJob::FactoryMaker m_makeFactory;
};
