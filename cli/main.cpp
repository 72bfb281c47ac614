#include "cli/batch.h"
#include "cli/cliprompter.h"
#include "cli/matchsetup.h"
#include "cli/options.h"
#include "cli/uniquefiles.h"

#include "core/failure.h"
#include "core/nativename.h"
#include "core/temporaryfiles.h"
#include "engine/direct/directapplicationfactory.h"
#include "engine/systemwaiter.h"
#include "engine/visio1.h"
#include "filelist/extensioncheck.h"
#include "filelist/filelistmodel.h"
#include "filelist/folderroutines.h"
#include "sets/setsfile.h"
#include "sets/stringlistsetssource.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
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

// The drawings the paths stand for: a folder stands for its whole tree, as when it is
// dropped on the window's list; files whose extension is not a drawing's are skipped. Returns
// how many paths named nothing.
int listDrawings(const QStringList &arguments, AddFolder::FolderLinks links, CliPrompter &prompter,
    FileListModel &drawings)
{
    int missing = 0;
    auto skipped = [](const QString &path) {
        if (Main::HasAcceptedExtension(path))
            return false;
        print(stderr,
            QStringLiteral("skipped, not a drawing by its extension: ") + path + QLatin1Char('\n'));
        return true;
    };
    for (const QString &argument : arguments) {
        if (AddFolder::IsFolder(argument)) {
            QStringList found = AddFolder::filesInFolderTree(
                argument, QStringLiteral("*.*"), prompter, [] {}, links);
            for (const QString &path : found) {
                if (!skipped(path))
                    drawings.append(path);
            }
        } else if (!AddFolder::IsExistingFile(argument)) {
            print(
                stderr, QStringLiteral("no such file or folder: ") + argument + QLatin1Char('\n'));
            ++missing;
        } else if (!skipped(argument)) {
            drawings.append(argument);
        }
    }
    return missing;
}

} // namespace

int main(int argc, char *argv[])
{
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

    CliPrompter scanPrompter;
    FileListModel list;
    const int missingPaths = listDrawings(options.paths,
        options.followLinks ? AddFolder::FolderLinks::InsideTree : AddFolder::FolderLinks::Never,
        scanPrompter, list);
    // A drawing named twice is processed once: two workers saving it at once would lose one's
    // changes, and one after the other would replace twice.
    const QStringList drawings
        = uniqueFiles(list.paths(), [](const QString &path, const QString &earlier) {
              print(stderr,
                  QStringLiteral("skipped, already in the list as ") + earlier
                      + QStringLiteral(": ") + path + QLatin1Char('\n'));
          });
    print(stderr, scanPrompter.output());

    DocumentOptions documentOptions;
    documentOptions.allLevels = options.allLevels;
    documentOptions.save = !options.dryRun;
    documentOptions.match = matchOptions;
    documentOptions.places = MatchSetup::placeBits(options.places);

    auto process = [&](const QString &path) {
        DirectApplicationFactory factory;
        CliPrompter prompter(CliPrompter::Reports::FirstInFull);
        SystemWaiter waiter;
        const DocumentContext context { factory, prompter, waiter, [&] {
                                           return options.matchCase;
                                       } };
        const DocumentResult result = options.setsFile
            ? Visio1::ReplaceByFileXYCombo(path, sets, context, documentOptions)
            : Visio1::ReplaceByFileXY(
                path, *options.findText, *options.replaceText, context, documentOptions);
        // A drawing counts as one failure however many statements its first failure
        // brought down after it.
        return FileOutcome { result.replacements, result.failures > 0 ? 1 : 0, prompter.output(),
            MatchSetup::placeCounts(result, options.places) };
    };

    const bool showProgress = ::isatty(STDERR_FILENO);
    const int jobs = options.jobs > 0 ? options.jobs : std::max(1, QThread::idealThreadCount());
    int replacements = 0;
    int failedFiles = 0;
    processInListOrder(drawings, jobs, process, [&](int index, const FileOutcome &outcome) {
        if (showProgress)
            print(stderr, QStringLiteral("\r\033[K"));
        print(stderr, outcome.messages);
        replacements += outcome.replacements;
        if (outcome.failures > 0)
            ++failedFiles;
        print(stdout,
            drawings[index] + QStringLiteral(": ") + plural(outcome.replacements, "replacement")
                + outcome.detail
                + (outcome.failures > 0 ? QStringLiteral(", ") + plural(outcome.failures, "failure")
                                        : QString())
                + QLatin1Char('\n'));
        std::fflush(stdout);
        if (showProgress)
            print(stderr, QStringLiteral("[%1/%2]").arg(index + 1).arg(drawings.size()));
    });
    if (showProgress)
        print(stderr, QStringLiteral("\r\033[K"));

    print(stdout,
        plural(int(drawings.size()), "drawing") + QStringLiteral(", ")
            + plural(replacements, "replacement")
            + (options.dryRun ? QStringLiteral(" (dry run: nothing saved)") : QString())
            + QStringLiteral(", ") + plural(failedFiles, "drawing")
            + QStringLiteral(" with failures\n"));
    return failedFiles > 0 || missingPaths > 0 || scanPrompter.errorReports() > 0 ? 1 : 0;
}
