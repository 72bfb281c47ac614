#pragma once

#include <cstdio>
#include <memory>

struct CliOptions;
class RunRecorder;
class SetsSource;

// What brimwell-cli does with the journal of runs: --runs, --undo, and the journal of a run.
namespace JournalCommands {

// Lists the runs held, oldest first; returns the exit status.
int listRuns(std::FILE *out, std::FILE *err);

// Puts back the run --undo names and tells each drawing and a summary; returns the exit
// status: 1 when a drawing was not put back or there was no such run.
int undo(const CliOptions &options, std::FILE *out, std::FILE *err);

// The journal of a run the options ask for; none for a dry run, a run into --output (the
// originals stay as they are) and --no-journal. Throws a Failure when it cannot be made.
std::unique_ptr<RunRecorder> startJournal(const CliOptions &options, const SetsSource &sets);

} // namespace JournalCommands
