/*
 * Carries out the journal commands: listRuns() prints one line per held run and a total, undo()
 * puts back one run's drawings and reports each, and startJournal() builds the RunRecorder a
 * replacing run uses. The first two write through print(), and a write to out that fails makes
 * their status 1.
 */
#include "cli/journalcommands.h"

#include "cli/options.h"

#include "core/counted.h"
#include "core/failure.h"
#include "core/nativename.h"
#include "core/settingsstore.h"
#include "run/journal.h"
#include "sets/setssource.h"

#include <QFileInfo>

namespace {

bool print(std::FILE *stream, const QString &text)
{
    // True only when every byte was written and the flush succeeded, so a closed pipe or full disk
    // shows in the status.
    const QByteArray bytes = NativeName::encode(text);
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size())
        && std::fflush(stream) == 0;
}

QString timeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

namespace JournalCommands {

int listRuns(std::FILE *out, std::FILE *err)
{
    const std::vector<Journal::HeldRun> runs = Journal::heldRuns();
    QString text;
    qint64 held = 0;
    for (const Journal::HeldRun &run : runs) {
        text += QStringLiteral("%1  %2  %3  %4 changed")
                    .arg(run.id, timeText(run.time), Journal::describeTexts(run.texts),
                        counted(run.drawings, u"drawing"));
        if (run.undone > 0)
            text += QStringLiteral(" (%1 put back)").arg(run.undone);
        text += QStringLiteral(", %1 held").arg(Journal::sizeText(run.bytesHeld));
        if (run.inUse)
            text += QStringLiteral(", in use");
        text += QLatin1Char('\n');
        // Sums the bytes each run holds for the closing line.
        held += run.bytesHeld;
    }
    text += runs.empty()
        ? QStringLiteral("The journal holds no run (%1).\n").arg(Journal::defaultFolder())
        : QStringLiteral("%1 held, their originals taking %2 (%3).\n")
              .arg(counted(qint64(runs.size()), u"run"), Journal::sizeText(held),
                  Journal::defaultFolder());
    if (!print(out, text)) {
        // Written on a best-effort basis; its own result is not checked.
        print(err, QStringLiteral("brimwell-cli: the list could not be written\n"));
        return 1;
    }
    return 0;
}

int undo(const CliOptions &options, std::FILE *out, std::FILE *err)
{
    UndoOptions how;
    how.lockWait = std::chrono::seconds(options.lockWaitSeconds);
    const UndoResult result = undoRun(options.undo.value_or(QString()), how);
    if (!result.refusal.isEmpty()) {
        print(err, QStringLiteral("brimwell-cli: ") + result.refusal + QLatin1Char('\n'));
        return 1;
    }
    QString text;
    // Each drawing not put back is told on err at once with its reason; the put-back lines wait
    // for the summary on out.
    for (const UndoneDrawing &drawing : result.drawings) {
        if (drawing.result == UndoneDrawing::Result::PutBack)
            text += drawing.path + QStringLiteral(": put back\n");
        else
            print(err, drawing.path + QStringLiteral(": ") + drawing.reason + QLatin1Char('\n'));
    }
    const int putBack = result.count(UndoneDrawing::Result::PutBack);
    const int left = result.count(UndoneDrawing::Result::ChangedSince);
    const int failed = result.count(UndoneDrawing::Result::Failed);
    // The summary reads, for example, "Undid run X (...): 3 drawings put back, 1 changed since and
    // left, 0 failed." followed by whether the run stays in the journal.
    text += QStringLiteral("Undid run %1 (%2): %3 put back, %4 changed since and left, %5 "
                           "failed.%6\n")
                .arg(result.id, Journal::describeTexts(result.run.texts),
                    counted(putBack, u"drawing"))
                .arg(left)
                .arg(failed)
                .arg(result.removed
                        ? QStringLiteral(" The run has left the journal.")
                        : QStringLiteral(" The run stays in the journal: --undo %1 tries the "
                                         "rest again.")
                              .arg(result.id));
    if (!print(out, text))
        return 1;
    // Any drawing left or failed makes the status 1, though the summary was printed.
    return left + failed > 0 ? 1 : 0;
}

std::unique_ptr<RunRecorder> startJournal(const CliOptions &options, const SetsSource &sets)
{
    // Dry runs and --output runs leave the originals in place, and --no-journal asks for none.
    if (options.dryRun || options.outputFolder || options.noJournal)
        return nullptr;
    Journal::RunTexts texts;
    if (options.setsFile) {
        // Each set's find and replace texts are recorded in order; a text a set lacks is recorded
        // empty.
        for (int index = 0; index < sets.count(); ++index) {
            texts.finds << sets.findText(index).value_or(QString());
            texts.replaces << sets.replaceText(index).value_or(QString());
        }
        texts.setsFile = QFileInfo(*options.setsFile).absoluteFilePath();
    } else {
        texts.finds = QStringList { options.findText.value_or(QString()) };
        texts.replaces = QStringList { options.replaceText.value_or(QString()) };
    }
    texts.places = options.places;
    const SettingsStore settings;
    try {
        return std::make_unique<RunRecorder>(texts, Journal::limitsFrom(settings));
    } catch (const Failure &failure) {
        // Keeps the reason and adds how to go on without a journal.
        throw Failure(
            failure.description() + QStringLiteral("; give --no-journal to run without one"));
    }
}

} // namespace JournalCommands
