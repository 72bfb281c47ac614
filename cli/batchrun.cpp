#include "cli/batchrun.h"

#include "cli/cliprompter.h"
#include "cli/drawingsource.h"
#include "cli/journalcommands.h"
#include "cli/matchsetup.h"
#include "cli/messages.h"
#include "cli/outcomeprinter.h"
#include "cli/runsummary.h"
#include "engine/model/textmatch.h"
#include "run/approvedchanges.h"
#include "run/changereport.h"
#include "run/journal.h"

#include "core/failure.h"
#include "filelist/extensioncheck.h"
#include "filelist/folderroutines.h"
#include "filelist/pathfilter.h"
#include "sets/setsfile.h"
#include "sets/stringlistsetssource.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Ends a run whose results can no longer be written; what went wrong has been told.
struct RunStopped
{
};

// For the progress line: a second walk over the run's inputs that only counts the drawings, on
// a thread of its own, so that the total is known long before the work's own walk reaches the
// end of a big tree. It reads no list from standard input, which only the work can read.
class DrawingCount
{
public:
    explicit DrawingCount(const CliOptions &options)
    {
        for (const CliOptions::Input &input : options.inputs) {
            if (input.isList && input.path == QLatin1String("-"))
                return;
        }
        m_thread = std::thread([this, &options] {
            try {
                PathFilter filter;
                for (const QString &pattern : options.includes)
                    filter.include(pattern);
                for (const QString &pattern : options.excludes)
                    filter.exclude(pattern);
                CliPrompter prompter;
                DrawingSource source(options, filter, prompter, [](const QString &, auto) {});
                int count = 0;
                while (!m_stop && source.next())
                    ++count;
                if (!m_stop)
                    m_total = count;
            } catch (...) {
                // The work's own walk tells what went wrong; the total stays unknown.
            }
        });
    }
    ~DrawingCount()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    DrawingCount(const DrawingCount &) = delete;
    DrawingCount &operator=(const DrawingCount &) = delete;

    // The number of drawings, once counted.
    std::optional<int> total() const
    {
        const int total = m_total;
        return total < 0 ? std::nullopt : std::optional<int>(total);
    }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_total = -1;
    std::thread m_thread;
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

// All of standard input, for --sets -.
QString readStandardInput()
{
    QByteArray bytes;
    char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.append(buffer, qsizetype(count));
    if (std::ferror(stdin))
        throw Failure(QStringLiteral("standard input cannot be read"));
    return Main::DecodeText(bytes);
}

void readSets(const QString &path, const QString &separator, StringListSetsSource &sets)
{
    QString text;
    try {
        if (path == QLatin1String("-")) {
            text = readStandardInput();
        } else {
            if (AddFolder::IsFolder(path))
                throw Failure(path + QStringLiteral(" is a folder, not a file."));
            if (!AddFolder::IsExistingFile(path))
                throw Failure(path + QStringLiteral(" not found."));
            text = Main::ReadTextFile(path);
        }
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
        error = pairError(QStringLiteral("--find"), QStringLiteral("--replace"), *options.findText,
            options.replaceText.value_or(QString()), match, QStringLiteral("  "));
    }
    for (int index = 0; index < sets.count() && !error; ++index) {
        error = pairError(QStringLiteral("the find text of set %1").arg(index + 1),
            QStringLiteral("the replace text of set %1").arg(index + 1), sets.findTexts().at(index),
            sets.replaceTexts().at(index), match, QStringLiteral("  "));
    }
    if (error)
        throw Failure(*error);
}

// What a run that found no drawing tells: where it looked and what for, so that a pattern
// that takes nothing or a folder without drawings is seen for what it is.
QString nothingFound(const CliOptions &options)
{
    QStringList places;
    for (const CliOptions::Input &input : options.inputs)
        places << (input.isList ? QStringLiteral("the list ") : QString())
                + Messages::shownPath(input.path);
    QString text = QStringLiteral("no drawing found in %1 (a drawing is a file ending in .%2")
                       .arg(places.join(QStringLiteral(", ")),
                           Main::drawingExtensions().join(QStringLiteral(", .")));
    if (!options.includes.isEmpty())
        text += QStringLiteral(", taken only where it matches ")
            + options.includes.join(QStringLiteral(" or ")) + QStringLiteral(" (--include)");
    if (!options.excludes.isEmpty())
        text += QStringLiteral(", left out where it matches ")
            + options.excludes.join(QStringLiteral(" or ")) + QStringLiteral(" (--exclude)");
    return text + QLatin1Char(')');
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
    // A report on standard output has it to itself: the lines of the run go with the messages.
    const bool reportOnOutput = m_options.reportFile && *m_options.reportFile == QLatin1String("-");
    const OutcomePrinter::Verbosity verbosity = m_options.quiet ? OutcomePrinter::Verbosity::Quiet
        : m_options.verbose                                     ? OutcomePrinter::Verbosity::Verbose
                                                                : OutcomePrinter::Verbosity::Normal;
    OutcomePrinter printer(reportOnOutput ? m_err : m_out, m_err, m_options.json,
        m_progress && !m_options.quiet, verbosity);
    auto tell = [&](const QString &message) {
        printer.error(Messages::told(message));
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
        if (reportOnOutput) {
            report = std::make_unique<ChangeReport>(
                m_out, QStringLiteral("standard output"), *reportFormat(m_options));
        } else if (m_options.reportFile) {
            report
                = std::make_unique<ChangeReport>(*m_options.reportFile, *reportFormat(m_options));
        }
        source.emplace(sourceOptions, filter, scanPrompter,
            [&](const QString &notice, DrawingSource::Told told) {
                using Verbosity = OutcomePrinter::Verbosity;
                if (told == DrawingSource::Told::Failure
                    || (told == DrawingSource::Told::Note && verbosity != Verbosity::Quiet)
                    || verbosity == Verbosity::Verbose)
                    printer.error(notice);
            });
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

    std::optional<DrawingCount> count;
    if (m_progress && !m_options.quiet)
        count.emplace(m_options);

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
                // The number of drawings is known once the walk has ended, or counted ahead.
                std::optional<int> total
                    = listEnded ? std::optional<int>(source->given()) : std::nullopt;
                if (!total && count && count->total())
                    total = std::max(*count->total(), index + 1);
                printer.outcome(index, drawing, outcome, total);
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
        [&printer, verbosity](const QString &notice) {
            if (verbosity != OutcomePrinter::Verbosity::Quiet)
                printer.notice(notice);
        },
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
    if (summary.drawings == 0 && !summary.listFailed && !summary.outputFailed)
        tell(nothingFound(m_options));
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
