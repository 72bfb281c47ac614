/*
 * Collects the outcome of each drawing through add and turns the totals into the closing text
 * line, the final JSON object and the process exit status. add updates only the per-drawing
 * counters. The path, folder, undecided, scan-error and flag fields are public fields that add
 * never touches. line, json and exitStatus therefore read whatever has been filled in by the time
 * they are called.
 */
#include "cli/runsummary.h"

#include "cli/batch.h"
#include "cli/outcomeprinter.h"

#include "core/counted.h"

void RunSummary::add(const FileOutcome &outcome)
{
    ++drawings;
    replacements += outcome.replacements;
    // A dry run writes nothing: there a drawing without a failure would have been saved.
    if (outcome.replacements > 0 && (outcome.written || outcome.failures == 0))
        ++changedDrawings;
    binaryMatches += outcome.binaryMatches;
    // failedDrawings counts drawings, not failures: an outcome with 3 failures adds 1.
    if (outcome.failures > 0)
        ++failedDrawings;
}

QString RunSummary::line() const
{
    // With 3 drawings, 2 changed and 5 replacements in a dry run, this gives "3 drawings, 2 to
    // change, 5 replacements (dry run: nothing saved), 0 drawings with failures".
    QString text = counted(drawings, u"drawing") + QStringLiteral(", ")
        + QString::number(changedDrawings)
        + (dryRun ? QStringLiteral(" to change, ") : QStringLiteral(" changed, "))
        + counted(replacements, u"replacement")
        + (dryRun ? QStringLiteral(" (dry run: nothing saved)") : QString()) + QStringLiteral(", ")
        + counted(failedDrawings, u"drawing") + QStringLiteral(" with failures");
    // Matches get their own singular and plural here, because counted would only append "s" and
    // give "matchs".
    if (binaryMatches > 0)
        text += QStringLiteral(", %1 in binary drawings (not changed)")
                    .arg(binaryMatches == 1 ? QStringLiteral("1 match")
                                            : QStringLiteral("%1 matches").arg(binaryMatches));
    // Each of these tails is appended only when its count is above zero.
    if (missingPaths > 0)
        text += QStringLiteral(", ") + counted(missingPaths, u"path")
            + QStringLiteral(" named nothing");
    if (unreadableFolders > 0)
        text += QStringLiteral(", ") + counted(unreadableFolders, u"folder")
            + QStringLiteral(" could not be read");
    if (undecidedFiles > 0)
        text += QStringLiteral(", ") + counted(undecidedFiles, u"file")
            + QStringLiteral(" the patterns could not decide on");
    return text;
}

QJsonObject RunSummary::json() const
{
    // The schema version is the same constant that OutcomePrinter exposes.
    return { { QStringLiteral("schema_version"), OutcomePrinter::jsonSchemaVersion },
        { QStringLiteral("type"), QStringLiteral("summary") },
        { QStringLiteral("drawings"), drawings },
        { QStringLiteral("changed_drawings"), changedDrawings },
        { QStringLiteral("replacements"), replacements },
        { QStringLiteral("failed_drawings"), failedDrawings },
        { QStringLiteral("binary_matches"), binaryMatches },
        { QStringLiteral("missing_paths"), missingPaths },
        { QStringLiteral("unreadable_folders"), unreadableFolders },
        { QStringLiteral("undecided_files"), undecidedFiles },
        { QStringLiteral("dry_run"), dryRun } };
}

int RunSummary::exitStatus() const
{
    // An unreadable list outranks every other trouble and gives 2 even when nothing else failed.
    if (listFailed)
        return 2;
    // scanErrorReports and outputFailed change only the status, since neither line nor json shows
    // them.
    return failedDrawings > 0 || missingPaths > 0 || unreadableFolders > 0 || undecidedFiles > 0
            || scanErrorReports > 0 || outputFailed
        ? 1
        : 0;
}
