#pragma once

#include <QJsonObject>
#include <QString>

struct FileOutcome;

// What a run came to: the counts of its closing line and of its JSON summary, and the exit
// status they give.
struct RunSummary
{
    int drawings = 0;
    // Drawings with replacements: saved, or to be saved but for a dry run.
    int changedDrawings = 0;
    int replacements = 0;
    int failedDrawings = 0;
    // Matches in drawings of the binary format, which are never changed.
    int binaryMatches = 0;
    // PATHs and list entries that named no file or folder.
    int missingPaths = 0;
    // Folders of the scanned trees that could not be read.
    int unreadableFolders = 0;
    // Files left out because an --include or --exclude pattern could not be matched.
    int undecidedFiles = 0;
    // "Application Error" reports of the folder scans.
    int scanErrorReports = 0;
    bool dryRun = false;
    // A list of files could not be read on: the run stopped there.
    bool listFailed = false;
    // Standard output or the report could not be written: the run stopped there.
    bool outputFailed = false;

    // Counts one drawing's outcome.
    void add(const FileOutcome &outcome);

    // "3 drawings, 2 changed, 5 replacements, 0 drawings with failures" ("2 to change" in a dry
    // run), and the matches in binary drawings,
    // the paths that named nothing and the folders that could not be read when there were any.
    QString line() const;
    // The last object of --json.
    QJsonObject json() const;
    // 2 when a list could not be read; 1 when anything failed, went missing or could not be
    // told; else 0.
    int exitStatus() const;
};
