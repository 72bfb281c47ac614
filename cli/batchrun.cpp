#include "cli/batchrun.h"

#include "cli/cliprompter.h"
#include "cli/drawingsource.h"
#include "cli/journalcommands.h"
#include "cli/matchsetup.h"
#include "cli/outcomeprinter.h"
#include "cli/runsummary.h"
#include "run/approvedchanges.h"
#include "run/changereport.h"
#include "run/journal.h"

#include "core/failure.h"
#include "filelist/folderroutines.h"
#include "filelist/pathfilter.h"
#include "sets/setsfile.h"
#include "sets/stringlistsetssource.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <memory>

namespace {

// Ends a run whose results can no longer be written; what went wrong has been told.
struct RunStopped
{
};

// The output folder when it lies inside a folder that is searched, where a later search would
// take the written drawings for originals.
std::optional<QString> searchedFolderHolding(const QString &output, const CliOptions &options)
{
    const QString outputPath = QDir::cleanPath(QFileInfo(output).absoluteFilePath());
    // Through the links on its way, whether it exists yet or not.
    const QString resolved = DrawingSource::realPath(output);
    for (const CliOptions::Input &input : options.inputs) {
        if (input.isList || !AddFolder::IsFolder(input.path))
            continue;
        const QString folder = QFileInfo(input.path).canonicalFilePath();
        if (DrawingSource::liesWithin(resolved, folder)
            || outputPath == QDir::cleanPath(QFileInfo(input.path).absoluteFilePath()))
            return input.path;
    }
    return std::nullopt;
}

void readSets(const QString &path, const QString &separator, StringListSetsSource &sets)
{
    QString text;
    try {
        if (AddFolder::IsFolder(path))
            throw Failure(path + QStringLiteral(" is a folder, not a file."));
        if (!AddFolder::IsExistingFile(path))
            throw Failure(path + QStringLiteral(" not found."));
        text = Main::ReadTextFile(path);
    } catch (const Failure &failure) {
        throw Failure(QStringLiteral("cannot read the sets file: ") + failure.description());
    }
    // A line that holds no pair is a mistake to show, not one to pass over.
    for (const FindReplaceSet &set : Main::parseSetsTextStrictly(text, separator, path)) {
        sets.findTexts() << set.find;
        sets.replaceTexts() << set.replace;
    }
}

// Throws the usage error of the first find/replace pair that cannot be used as asked.
void checkPairs(const CliOptions &options, StringListSetsSource &sets)
{
    const MatchOptions match { options.wholeWords, options.regex, options.preserveCase };
    std::optional<QString> error;
    if (options.findText) {
        error = MatchSetup::pairError(QStringLiteral("--find"), QStringLiteral("--replace"),
            *options.findText, options.replaceText.value_or(QString()), match);
    }
    for (int index = 0; index < sets.count() && !error; ++index) {
        error = MatchSetup::pairError(QStringLiteral("the find text of set %1").arg(index + 1),
            QStringLiteral("the replace text of set %1").arg(index + 1), sets.findTexts().at(index),
            sets.replaceTexts().at(index), match);
    }
    if (error)
        throw Failure(*error);
}

void checkOutputFolder(const CliOptions &options)
{
    if (!options.outputFolder)
        return;
    if (const std::optional<QString> folder
        = searchedFolderHolding(*options.outputFolder, options)) {
        throw Failure(
            QStringLiteral("the output folder %1 lies inside %2, which is searched for drawings")
                .arg(*options.outputFolder, *folder));
    }
}

} // namespace

BatchRun::BatchRun(const CliOptions &options, std::FILE *out, std::FILE *err, bool progress,
    DrawingJob::FactoryMaker makeFactory)
    : m_options(options)
    , m_out(out)
    , m_err(err)
    , m_progress(progress)
    , m_makeFactory(std::move(makeFactory))
{ }

int BatchRun::exec()
{
    OutcomePrinter printer(m_out, m_err, m_options.json, m_progress);
    auto tell = [&](const QString &message) {
        printer.error(QStringLiteral("brimwell-cli: ") + message + QLatin1Char('\n'));
    };

    StringListSetsSource sets;
    PathFilter filter;
    std::unique_ptr<ChangeReport> report;
    CliPrompter scanPrompter;
    std::optional<DrawingSource> source;
    // With --apply the drawings are the report's.
    CliOptions sourceOptions = m_options;
    std::optional<ApprovedChanges> approved;
    std::unique_ptr<RunRecorder> journal;
    // What cannot be used is a usage error, told before any drawing is touched.
    try {
        if (m_options.setsFile)
            readSets(*m_options.setsFile, m_options.separator, sets);
        checkPairs(m_options, sets);
        if (m_options.applyReport) {
            if (m_options.reportFile
                && QFileInfo(*m_options.reportFile) == QFileInfo(*m_options.applyReport))
                throw Failure(QStringLiteral("--report would write over the report --apply reads"));
            approved.emplace(ChangeReport::read(*m_options.applyReport));
            for (const QString &drawing : approved->drawings())
                sourceOptions.inputs.push_back({ drawing, false });
        }
        for (const QString &pattern : m_options.includes)
            filter.include(pattern);
        for (const QString &pattern : m_options.excludes)
            filter.exclude(pattern);
        checkOutputFolder(m_options);
        if (m_options.reportFile) {
            report = std::make_unique<ChangeReport>(
                *m_options.reportFile, *ChangeReport::formatOf(*m_options.reportFile));
        }
        source.emplace(sourceOptions, filter, scanPrompter,
            [&](const QString &notice) { printer.error(notice + QLatin1Char('\n')); });
        journal = JournalCommands::startJournal(m_options, sets);
    } catch (const Failure &failure) {
        tell(failure.description());
        return 2;
    }

    // The drawings are found as the workers need them, so a run through many thousands holds
    // a few of their paths at a time; what the folder scans reported is shown as it comes.
    qsizetype scanOutputShown = 0;
    bool listEnded = false;
    auto next = [&] {
        std::optional<BatchDrawing> drawing = source->next();
        listEnded = !drawing;
        const QString scanOutput = scanPrompter.output();
        printer.error(scanOutput.mid(scanOutputShown));
        scanOutputShown = scanOutput.size();
        return drawing;
    };

    RunSummary summary;
    summary.dryRun = m_options.dryRun;
    bool reportLost = false;
    bool outputLost = false;
    auto tellOutcome = [&](int index, const BatchDrawing &drawing, const FileOutcome &outcome) {
        summary.add(outcome);
        const bool lostBefore = summary.outputFailed;
        if (report && !reportLost) {
            try {
                for (const ChangeRow &row : outcome.changes)
                    report->add(row);
                report->flush();
            } catch (const Failure &failure) {
                tell(failure.description());
                reportLost = true;
                summary.outputFailed = true;
            }
        }
        if (!outputLost) {
            try {
                // The number of drawings is known once the walk has ended.
                printer.outcome(index, drawing, outcome,
                    listEnded ? std::optional<int>(source->given()) : std::nullopt);
            } catch (const Failure &failure) {
                tell(failure.description());
                outputLost = true;
                summary.outputFailed = true;
            }
        }
        // The drawings are the work, but a run whose results go unrecorded is stopped before
        // it changes more.
        if (summary.outputFailed && !lostBefore)
            throw RunStopped();
    };

    const int jobs = m_options.jobs > 0 ? m_options.jobs : std::max(1, QThread::idealThreadCount());
    const DrawingJob job(
        m_options, sets, report != nullptr, m_makeFactory,
        [&printer](const QString &notice) { printer.notice(notice); },
        approved ? &*approved : nullptr, journal.get());
    try {
        processInListOrder(next, jobs, job, tellOutcome);
    } catch (const RunStopped &) {
    } catch (const Failure &failure) {
        // What was given before a list failed is done and told; the run tells what stopped it.
        tell(failure.description());
        summary.listFailed = true;
    }
    if (journal)
        journal->finish();
    summary.missingPaths = source->missing();
    summary.unreadableFolders = source->unreadableFolders();
    summary.undecidedFiles = source->undecided();
    summary.scanErrorReports = scanPrompter.errorReports();
    if (!outputLost) {
        try {
            printer.summary(summary);
        } catch (const Failure &failure) {
            tell(failure.description());
            summary.outputFailed = true;
        }
    }
    return summary.exitStatus();
}
