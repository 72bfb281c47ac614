/*
 * Tests RunSummary, which takes each drawing's FileOutcome through add() and gets its other counts
 * and flags set straight on public fields. line(), json() and exitStatus() then read all of them.
 * The first and last tests run tables of cases, and each case builds a fresh summary so no count
 * carries over from one case to the next.
 */
#include "cli/runsummary.h"

#include "cli/batch.h"

#include <gtest/gtest.h>

namespace {

// Builds a FileOutcome with only the counts a summary reads; binaryMatches defaults to zero, so
// most cases name just replacements and failures.
FileOutcome outcome(int replacements, int failures, int binaryMatches = 0)
{
    FileOutcome outcome;
    outcome.replacements = replacements;
    outcome.failures = failures;
    outcome.binaryMatches = binaryMatches;
    return outcome;
}

} // namespace

TEST(RunSummary, TheClosingLineCountsDrawingsReplacementsFailuresAndPathsThatNamedNothing)
{
    // The defaulted unreadable field lets all cases but one leave it out and get 0.
    const struct
    {
        const char *name;
        std::vector<FileOutcome> outcomes;
        int missing;
        bool dryRun;
        const char *line;
        int unreadable = 0;
    } cases[] = {
        { "nothing given", {}, 0, false,
            "0 drawings, 0 changed, 0 replacements, 0 drawings with failures" },
        { "one of each", { outcome(1, 0) }, 0, false,
            "1 drawing, 1 changed, 1 replacement, 0 drawings with failures" },
        { "a failed drawing counts once, with what it replaced",
            { outcome(3, 0), outcome(2, 1), outcome(0, 1) }, 0, false,
            "3 drawings, 1 changed, 5 replacements, 2 drawings with failures" },
        { "a dry run says nothing was saved", { outcome(5, 0), outcome(0, 0) }, 0, true,
            "2 drawings, 1 to change, 5 replacements (dry run: nothing saved), 0 drawings with "
            "failures" },
        { "paths that named nothing", { outcome(5, 0), outcome(0, 0), outcome(0, 0) }, 2, false,
            "3 drawings, 1 changed, 5 replacements, 0 drawings with failures, 2 paths named "
            "nothing" },
        { "one path that named nothing, in a dry run", {}, 1, true,
            "0 drawings, 0 to change, 0 replacements (dry run: nothing saved), 0 drawings with "
            "failures, 1 path named nothing" },
        { "folders that could not be read", { outcome(1, 0) }, 1, false,
            "1 drawing, 1 changed, 1 replacement, 0 drawings with failures, 1 path named nothing, "
            "2 folders could not be read",
            2 },
        { "matches in binary drawings", { outcome(2, 0), outcome(0, 1, 3), outcome(0, 1, 2) }, 0,
            false,
            "3 drawings, 1 changed, 2 replacements, 2 drawings with failures, 5 matches in binary "
            "drawings (not changed)" },
        { "one match in a binary drawing, in a dry run", { outcome(0, 1, 1) }, 1, true,
            "1 drawing, 0 to change, 0 replacements (dry run: nothing saved), 1 drawing with "
            "failures, 1 match in binary drawings (not changed), 1 path named nothing" },
    };
    // In "a failed drawing counts once", outcomes (3,0), (2,1) and (0,1) give 3 drawings and 5
    // replacements summed over all of them, 1 changed (the (2,1) drawing replaced text but failed,
    // so it is not counted as changed) and 2 with failures.
    for (const auto &c : cases) {
        RunSummary summary;
        for (const FileOutcome &each : c.outcomes)
            summary.add(each);
        // These counts are set after every add(); the expected lines name missing paths,
        // unreadable folders and binary matches only when they are not zero, and "path", "drawing"
        // and "match" lose their plural at exactly 1.
        summary.missingPaths = c.missing;
        summary.unreadableFolders = c.unreadable;
        summary.dryRun = c.dryRun;
        EXPECT_EQ(summary.line().toStdString(), c.line) << c.name;
    }
}

TEST(RunSummary, TheJsonSummaryHoldsTheSameCounts)
{
    RunSummary summary;
    summary.add(outcome(4, 0));
    summary.add(outcome(1, 1));
    summary.add(outcome(0, 1, 6));
    summary.missingPaths = 2;
    summary.unreadableFolders = 3;
    summary.dryRun = true;
    // The JSON holds every count, even the zero undecided_files that the line would leave out,
    // beside the fixed schema_version and type keys: 4+1+0 gives 5 replacements, 2 failed
    // drawings, 1 changed and 6 binary matches.
    EXPECT_EQ(summary.json(),
        QJsonObject({ { QStringLiteral("schema_version"), 1 },
            { QStringLiteral("type"), QStringLiteral("summary") },
            { QStringLiteral("drawings"), 3 }, { QStringLiteral("changed_drawings"), 1 },
            { QStringLiteral("replacements"), 5 }, { QStringLiteral("failed_drawings"), 2 },
            { QStringLiteral("binary_matches"), 6 }, { QStringLiteral("missing_paths"), 2 },
            { QStringLiteral("unreadable_folders"), 3 }, { QStringLiteral("undecided_files"), 0 },
            { QStringLiteral("dry_run"), true } }));
}

TEST(RunSummary, TheExitStatusIsTwoForAFailedListOneForAnyOtherFaultAndElseZero)
{
    // The last two fields are defaulted, so only the cases that need them list them.
    const struct
    {
        const char *name;
        int failedDrawings;
        int missingPaths;
        int scanErrorReports;
        bool outputFailed;
        bool listFailed;
        int status;
        int unreadableFolders = 0;
        int undecidedFiles = 0;
    } cases[] = {
        { "every drawing processed", 0, 0, 0, false, false, 0 },
        { "a drawing failed", 1, 0, 0, false, false, 1 },
        { "a path named nothing", 0, 1, 0, false, false, 1 },
        { "a folder scan reported an error", 0, 0, 1, false, false, 1 },
        { "a folder could not be read", 0, 0, 0, false, false, 1, 1 },
        { "a pattern could not decide on a file", 0, 0, 0, false, false, 1, 0, 1 },
        { "the results or the report could not be written", 0, 0, 0, true, false, 1 },
        { "every fault but the list", 2, 1, 1, true, false, 1 },
        { "a list could not be read on", 0, 0, 0, false, true, 2 },
        { "a list could not be read on, and drawings failed", 3, 1, 1, false, true, 2 },
    };
    for (const auto &c : cases) {
        RunSummary summary;
        for (int i = 0; i < c.failedDrawings; ++i)
            summary.add(outcome(0, 1));
        // One drawing with replacements is added in every case, so with no fault set the status is
        // 0, and any other status comes only from the faults set below.
        summary.add(outcome(2, 0));
        summary.missingPaths = c.missingPaths;
        summary.scanErrorReports = c.scanErrorReports;
        summary.unreadableFolders = c.unreadableFolders;
        summary.undecidedFiles = c.undecidedFiles;
        summary.outputFailed = c.outputFailed;
        summary.listFailed = c.listFailed;
        // A failed list gives 2 even alongside every other fault; any other single fault gives 1.
        EXPECT_EQ(summary.exitStatus(), c.status) << c.name;
    }
}
