#include "run/drawingjob.h"

#include "core/failure.h"
#include "run/approvedchanges.h"

#include <exception>
#include <new>
#include <optional>
#include <vector>

QString describeThrown(const std::exception_ptr &thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const Failure &failure) {
        return failure.description();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("not enough memory");
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("an unknown error");
    }
}

namespace {

FailureKind failureKindOf(const std::exception_ptr &thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const Failure &failure) {
        return failure.kind();
    } catch (...) {
        return FailureKind::Other;
    }
}

} // namespace

DrawingOutcome processDrawing(const QString &path, const Replacement &replacement,
    Automation::ApplicationFactory &factory, Prompter &prompter, Waiter &waiter,
    DrawingReports::Naming naming)
{
    DrawingOutcome outcome;
    outcome.path = path;
    std::optional<std::vector<ApprovedText>> approved;
    if (replacement.approved) {
        approved = replacement.approved->forDrawing(path);
        if (approved->empty())
            return outcome;
    }
    DrawingReports reports(prompter, path, naming);
    const DocumentContext context { factory, reports, waiter, replacement.matchCase };
    ChangeCollector changes;
    DocumentOptions options = replacement.options;
    options.observer = replacement.keepChanges ? &changes : nullptr;
    options.approved = std::move(approved);
    DocumentResult result;
    try {
        // A dry run is told the place too: a save it rehearses would be refused when it is
        // taken.
        if (replacement.keepOriginal && options.saveTo.isEmpty())
            options.backupPath = replacement.keepOriginal(path);
        result = replacement.sets
            ? Visio1::ReplaceByFileXYCombo(path, *replacement.sets, context, options)
            : Visio1::ReplaceByFileXY(
                path, replacement.findText, replacement.replaceText, context, options);
    } catch (...) {
        // The procedures report their own failures; what escapes them (memory running out)
        // fails this drawing alone.
        reports.failureKind(failureKindOf(std::current_exception()));
        reports.message(QStringLiteral("Application Error"),
            path + QStringLiteral(" could not be processed: ")
                + describeThrown(std::current_exception()),
            MessageButtons::Ok, MessageIcon::Warning);
        result = {};
    }

    outcome.replacements = result.replacements;
    outcome.written = result.written;
    outcome.report = reports.firstReport();
    outcome.followOnReports = reports.followOns();
    outcome.laterFailures = reports.laterFailures();
    outcome.failure = reports.firstDescription();
    outcome.failureKind = reports.firstKind();
    outcome.byPlace = result.byPlace;
    outcome.inheritedLeftAlone = result.inheritedLeftAlone;
    outcome.leftToCompute = result.leftToCompute;
    outcome.notes = result.notes;
    outcome.binaryMatches = result.binaryMatches;
    // Changes a failed save did not keep are not told; inherited values left alone and the
    // matches of binary drawings are, as they are what a second look must find.
    const bool kept = result.written || !options.save;
    for (ChangeRow &row : changes.rows) {
        if (row.leftAlone || row.binary || kept)
            outcome.changes.push_back(std::move(row));
    }
    return outcome;
}
