#include "cli/batch.h"
#include "cli/changereport.h"
#include "cli/cliprompter.h"
#include "cli/drawingsource.h"
#include "cli/matchsetup.h"
#include "cli/options.h"
#include "cli/pathlistreader.h"

#include "core/failure.h"
#include "core/localzone.h"
#include "core/nativename.h"
#include "core/temporaryfiles.h"
#include "engine/direct/directapplicationfactory.h"
#include "engine/systemwaiter.h"
#include "engine/visio1.h"
#include "filelist/folderroutines.h"
#include "filelist/pathfilter.h"
#include "sets/setsfile.h"
#include "sets/stringlistsetssource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cstdio>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

void print(FILE *stream, const QString &text)
{
    // Names that are not UTF-8 are printed as the file system holds them.
    const QByteArray bytes = NativeName::encode(text);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

QString plural(int count, const char *word)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(word)
        + (count == 1 ? QString() : QStringLiteral("s"));
}

// The report rows of one drawing's changed texts.
class ChangeCollector final : public TextChangeObserver
{
public:
    void changed(const TextChange &change) override
    {
        rows.push_back({ change.file, change.page,
            change.shapeId > 0 ? QString::number(change.shapeId) : QString(), change.shapeName,
            textPlaceName(change.place), change.cell, change.before, change.after, change.inherited,
            change.leftAlone });
    }
    std::vector<ChangeRow> rows;
};

void printJson(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

// The output folder when it lies inside a folder that is scanned, where a later scan would
// take the written drawings for originals.
std::optional<QString> scannedFolderHolding(const QString &output, const CliOptions &options)
{
    const QFileInfo outputInfo(output);
    const QString outputPath = QDir::cleanPath(outputInfo.absoluteFilePath());
    const QString resolved = outputInfo.exists() ? outputInfo.canonicalFilePath() : outputPath;
    for (const CliOptions::Input &input : options.inputs) {
        if (input.isList || !AddFolder::IsFolder(input.path))
            continue;
        const QString folder = QFileInfo(input.path).canonicalFilePath();
        if (resolved == folder || resolved.startsWith(folder + QLatin1Char('/'))
            || outputPath == QDir::cleanPath(QFileInfo(input.path).absoluteFilePath()))
            return input.path;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    LocalZone::pin();
    QCoreApplication application(argc, argv);
    TemporaryFiles::removeOnSignals();
    // Read from argv rather than QCoreApplication::arguments(), which loses the bytes of a
    // file name that is not UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << NativeName::decode(argv[i]);

    const ParsedOptions parsed = parseOptions(arguments);
    const CliOptions &options = parsed.options;
    if (!parsed.error.isEmpty()) {
        print(stderr,
            QStringLiteral("brimwell-cli: ") + parsed.error + QStringLiteral("\n\n") + usageText());
        return 2;
    }
    if (options.help) {
        print(stdout, usageText());
        return 0;
    }
    if (options.version) {
        print(stdout, QStringLiteral("brimwell-cli " BRIMWELL_VERSION "\n"));
        return 0;
    }

    StringListSetsSource sets;
    if (options.setsFile) {
        QString text;
        try {
            if (AddFolder::IsFolder(*options.setsFile))
                throw Failure(*options.setsFile + QStringLiteral(" is a folder, not a file."));
            if (!AddFolder::IsExistingFile(*options.setsFile))
                throw Failure(*options.setsFile + QStringLiteral(" not found."));
            text = Main::ReadTextFile(*options.setsFile);
        } catch (const Failure &failure) {
            print(stderr,
                QStringLiteral("brimwell-cli: cannot read the sets file: ") + failure.description()
                    + QLatin1Char('\n'));
            return 2;
        }
        for (const FindReplaceSet &set : Main::parseSetsText(text, options.separator)) {
            sets.findTexts() << set.find;
            sets.replaceTexts() << set.replace;
        }
    }

    // A pattern that cannot be used is told before any drawing is touched.
    const MatchOptions matchOptions { options.wholeWords, options.regex };
    std::optional<QString> pairError;
    if (options.findText) {
        pairError = MatchSetup::pairError(QStringLiteral("--find"), QStringLiteral("--replace"),
            *options.findText, options.replaceText.value_or(QString()), matchOptions);
    }
    for (int index = 0; index < sets.count() && !pairError; ++index) {
        pairError = MatchSetup::pairError(QStringLiteral("the find text of set %1").arg(index + 1),
            QStringLiteral("the replace text of set %1").arg(index + 1), sets.findTexts().at(index),
            sets.replaceTexts().at(index), matchOptions);
    }
    if (pairError) {
        print(stderr, QStringLiteral("brimwell-cli: ") + *pairError + QLatin1Char('\n'));
        return 2;
    }

    PathFilter filter;
    try {
        for (const QString &pattern : options.includes)
            filter.include(pattern);
        for (const QString &pattern : options.excludes)
            filter.exclude(pattern);
    } catch (const Failure &failure) {
        print(stderr, QStringLiteral("brimwell-cli: ") + failure.description() + QLatin1Char('\n'));
        return 2;
    }
    if (options.outputFolder) {
        if (const std::optional<QString> folder
            = scannedFolderHolding(*options.outputFolder, options)) {
            print(stderr,
                QStringLiteral("brimwell-cli: the output folder %1 lies inside %2, which is "
                               "searched for drawings\n")
                    .arg(*options.outputFolder, *folder));
            return 2;
        }
    }
    std::unique_ptr<ChangeReport> report;
    if (options.reportFile) {
        try {
            report = std::make_unique<ChangeReport>(
                *options.reportFile, *ChangeReport::formatOf(*options.reportFile));
        } catch (const Failure &failure) {
            print(stderr,
                QStringLiteral("brimwell-cli: ") + failure.description() + QLatin1Char('\n'));
            return 2;
        }
    }

    CliPrompter scanPrompter;
    std::optional<DrawingSource> source;
    try {
        source.emplace(options, filter, scanPrompter,
            [](const QString &notice) { print(stderr, notice + QLatin1Char('\n')); });
    } catch (const Failure &failure) {
        print(stderr, QStringLiteral("brimwell-cli: ") + failure.description() + QLatin1Char('\n'));
        return 2;
    }
    // The drawings are found as the workers need them, so a run through many thousands holds
    // a few of their paths at a time; what the folder scans reported is shown as it comes.
    int scanOutputShown = 0;
    bool listEnded = false;
    auto next = [&] {
        std::optional<BatchDrawing> drawing = source->next();
        listEnded = !drawing;
        const QString scanOutput = scanPrompter.output();
        print(stderr, scanOutput.mid(scanOutputShown));
        scanOutputShown = int(scanOutput.size());
        return drawing;
    };

    DocumentOptions documentOptions;
    documentOptions.allLevels = options.allLevels;
    documentOptions.save = !options.dryRun;
    documentOptions.match = matchOptions;
    documentOptions.places = MatchSetup::placeBits(options.places);
    documentOptions.backupSuffix = options.backupSuffix.value_or(QString());

    auto process = [&](const BatchDrawing &drawing) {
        const QString &path = drawing.path;
        DirectApplicationFactory factory;
        CliPrompter prompter(CliPrompter::Reports::FirstInFull);
        SystemWaiter waiter;
        const DocumentContext context { factory, prompter, waiter, [&] {
                                           return options.matchCase;
                                       } };
        DocumentOptions drawingOptions = documentOptions;
        ChangeCollector changes;
        if (report)
            drawingOptions.observer = &changes;
        if (options.outputFolder)
            drawingOptions.saveTo = *options.outputFolder + QLatin1Char('/') + drawing.below;
        const DocumentResult result = options.setsFile
            ? Visio1::ReplaceByFileXYCombo(path, sets, context, drawingOptions)
            : Visio1::ReplaceByFileXY(
                path, *options.findText, *options.replaceText, context, drawingOptions);
        // Changes a failed save did not keep are not reported; inherited values left alone
        // are, as they are what a second look must find.
        std::vector<ChangeRow> kept;
        for (ChangeRow &row : changes.rows) {
            if (row.leftAlone || result.written || options.dryRun)
                kept.push_back(std::move(row));
        }
        std::vector<std::pair<QString, int>> byPlace;
        for (const QString &place : options.places) {
            for (int index = 0; index < textPlaceCount; ++index) {
                if (textPlaceName(TextPlace(index)) == place)
                    byPlace.emplace_back(place, result.byPlace[size_t(index)]);
            }
        }
        // A drawing counts as one failure however many statements its first failure
        // brought down after it.
        return FileOutcome { result.replacements, result.failures > 0 ? 1 : 0, prompter.output(),
            MatchSetup::placeCounts(result, options.places), std::move(byPlace), result.written,
            std::move(kept) };
    };

    const bool showProgress = ::isatty(STDERR_FILENO);
    bool reportFailed = false;
    const int jobs = options.jobs > 0 ? options.jobs : std::max(1, QThread::idealThreadCount());
    int replacements = 0;
    int failedFiles = 0;
    bool listFailed = false;
    auto reportOutcome = [&](int index, const BatchDrawing &drawing, const FileOutcome &outcome) {
        if (showProgress)
            print(stderr, QStringLiteral("\r\033[K"));
        print(stderr, outcome.messages);
        replacements += outcome.replacements;
        if (outcome.failures > 0)
            ++failedFiles;
        if (report && !reportFailed) {
            try {
                for (const ChangeRow &row : outcome.changes)
                    report->add(row);
                report->flush();
            } catch (const Failure &failure) {
                // The drawings are the work; a report that cannot be written is told once.
                print(stderr,
                    QStringLiteral("brimwell-cli: ") + failure.description() + QLatin1Char('\n'));
                reportFailed = true;
            }
        }
        if (options.json) {
            QJsonObject places;
            for (const auto &[place, count] : outcome.byPlace)
                places.insert(place, count);
            QJsonArray messages;
            for (const QString &line :
                outcome.messages.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                messages.append(line);
            printJson({ { QStringLiteral("type"), QStringLiteral("drawing") },
                { QStringLiteral("path"), drawing.path },
                { QStringLiteral("replacements"), outcome.replacements },
                { QStringLiteral("places"), places },
                { QStringLiteral("failures"), outcome.failures },
                { QStringLiteral("messages"), messages },
                { QStringLiteral("written"), outcome.written } });
        } else
            print(stdout,
                drawing.path + QStringLiteral(": ") + plural(outcome.replacements, "replacement")
                    + outcome.detail
                    + (outcome.failures > 0
                            ? QStringLiteral(", ") + plural(outcome.failures, "failure")
                            : QString())
                    + QLatin1Char('\n'));
        std::fflush(stdout);
        // The number of drawings is known once the walk has ended.
        if (showProgress)
            print(stderr,
                listEnded ? QStringLiteral("[%1/%2]").arg(index + 1).arg(source->given())
                          : QStringLiteral("[%1]").arg(index + 1));
    };
    try {
        processInListOrder(next, jobs, process, reportOutcome);
    } catch (const Failure &failure) {
        // The drawings the list gave before are done and reported; the run tells what stopped it.
        print(stderr, QStringLiteral("brimwell-cli: ") + failure.description() + QLatin1Char('\n'));
        listFailed = true;
    }
    if (showProgress)
        print(stderr, QStringLiteral("\r\033[K"));

    if (options.json) {
        printJson({ { QStringLiteral("type"), QStringLiteral("summary") },
            { QStringLiteral("drawings"), source->given() },
            { QStringLiteral("replacements"), replacements },
            { QStringLiteral("failed_drawings"), failedFiles },
            { QStringLiteral("missing_paths"), source->missing() },
            { QStringLiteral("dry_run"), options.dryRun } });
    } else
        print(stdout,
            plural(source->given(), "drawing") + QStringLiteral(", ")
                + plural(replacements, "replacement")
                + (options.dryRun ? QStringLiteral(" (dry run: nothing saved)") : QString())
                + QStringLiteral(", ") + plural(failedFiles, "drawing")
                + QStringLiteral(" with failures\n"));
    if (listFailed)
        return 2;
    return failedFiles > 0 || source->missing() > 0 || source->unreadableFolders() > 0
            || reportFailed || scanPrompter.errorReports() > 0
        ? 1
        : 0;
}
