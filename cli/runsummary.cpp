#include "cli/runsummary.h"

#include "cli/batch.h"

namespace {

QString plural(int count, const QString &word)
{
    return QString::number(count) + QLatin1Char(' ') + word
        + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

void RunSummary::add(const FileOutcome &outcome)
{
    ++drawings;
    replacements += outcome.replacements;
    binaryMatches += outcome.binaryMatches;
    if (outcome.failures > 0)
        ++failedDrawings;
}

QString RunSummary::line() const
{
    QString text = plural(drawings, QStringLiteral("drawing")) + QStringLiteral(", ")
        + plural(replacements, QStringLiteral("replacement"))
        + (dryRun ? QStringLiteral(" (dry run: nothing saved)") : QString()) + QStringLiteral(", ")
        + plural(failedDrawings, QStringLiteral("drawing")) + QStringLiteral(" with failures");
    if (binaryMatches > 0)
        text += QStringLiteral(", %1 in binary drawings (not changed)")
                    .arg(binaryMatches == 1 ? QStringLiteral("1 match")
                                            : QStringLiteral("%1 matches").arg(binaryMatches));
    if (missingPaths > 0)
        text += QStringLiteral(", ") + plural(missingPaths, QStringLiteral("path"))
            + QStringLiteral(" named nothing");
    if (unreadableFolders > 0)
        text += QStringLiteral(", ") + plural(unreadableFolders, QStringLiteral("folder"))
            + QStringLiteral(" could not be read");
    if (undecidedFiles > 0)
        text += QStringLiteral(", ") + plural(undecidedFiles, QStringLiteral("file"))
            + QStringLiteral(" the patterns could not decide on");
    return text;
}

QJsonObject RunSummary::json() const
{
    return { { QStringLiteral("type"), QStringLiteral("summary") },
        { QStringLiteral("drawings"), drawings }, { QStringLiteral("replacements"), replacements },
        { QStringLiteral("failed_drawings"), failedDrawings },
        { QStringLiteral("binary_matches"), binaryMatches },
        { QStringLiteral("missing_paths"), missingPaths },
        { QStringLiteral("unreadable_folders"), unreadableFolders },
        { QStringLiteral("undecided_files"), undecidedFiles },
        { QStringLiteral("dry_run"), dryRun } };
}

int RunSummary::exitStatus() const
{
    if (listFailed)
        return 2;
    return failedDrawings > 0 || missingPaths > 0 || unreadableFolders > 0 || undecidedFiles > 0
            || scanErrorReports > 0 || outputFailed
        ? 1
        : 0;
}
