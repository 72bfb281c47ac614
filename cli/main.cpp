/*
 * Entry point of brimwell-cli: decodes the arguments, answers usage errors with status 2, prints
 * help, version or completion text, handles the journal commands, and otherwise runs the batch.
 */
#include "cli/bashcompletion.h"
#include "cli/batchrun.h"
#include "cli/journalcommands.h"
#include "cli/options.h"

#include "core/localzone.h"
#include "core/nativename.h"
#include "core/temporaryfiles.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A failed write is not reported here; for stdout, the flush after it catches it.
void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = NativeName::encode(text);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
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
    if (!parsed.error.isEmpty()) {
        print(stderr, usageErrorText(parsed.error));
        // Status 2 marks a usage error, and nothing else is done.
        return 2;
    }
    const CliOptions &options = parsed.options;
    if (options.help || options.version || options.bashCompletion) {
        print(stdout,
            options.help          ? usageText()
                : options.version ? QStringLiteral("brimwell-cli " BRIMWELL_VERSION "\n")
                                  : bashCompletion());
        // The status is 1 when stdout could not be flushed, as on a closed pipe.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // --runs is checked before --undo, so with both only the list is printed.
    if (options.runs)
        return JournalCommands::listRuns(stdout, stderr);
    if (options.undo)
        return JournalCommands::undo(options, stdout, stderr);
    // The progress line moves the cursor, which only a terminal that understands it may see.
    const char *terminal = std::getenv("TERM");
    // Progress shows only when standard error is a terminal and TERM is set, not empty and not
    // "dumb".
    const bool progress
        = ::isatty(STDERR_FILENO) && terminal && *terminal && std::strcmp(terminal, "dumb") != 0;
    return BatchRun(options, stdout, stderr, progress).exec();
}
