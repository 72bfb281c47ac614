#include "cli/drawingjob.h"

#include "cli/cliprompter.h"
#include "cli/matchsetup.h"
#include "cli/messages.h"

#include "core/counted.h"
#include "core/failure.h"
#include "core/filehooks.h"
#include "engine/direct/directapplicationfactory.h"
#include "engine/procedures/systemwaiter.h"
#include "run/drawingjob.h"
#include "run/journal.h"

#include <QFileInfo>

namespace {

// Tells when opening a drawing starts to wait for another run's lock, so that a run held up
// by a drawing someone else is saving says why it stands still.
class LockWaitNotice final : public FileHooks
{
public:
    LockWaitNotice(const DrawingJob::Notice &notice, const QString &path, int seconds)
        : m_notice(notice)
        , m_path(path)
        , m_seconds(seconds)
    { }

    void waitingForLock() override
    {
        if (m_notice && m_seconds > 0)
            m_notice(Messages::aboutFile(m_path,
                QStringLiteral("waiting up to %1 for another program to let go of it")
                    .arg(m_seconds == 1 ? QStringLiteral("1 second")
                                        : QStringLiteral("%1 seconds").arg(m_seconds))));
    }

private:
    const DrawingJob::Notice &m_notice;
    QString m_path;
    int m_seconds;
};

// A failure's description on one line, without the drawing's name in front where the line
// names it already.
QString failureMessage(const QString &path, const QString &description)
{
    QString message = description;
    const QString named = QLatin1Char('"') + QFileInfo(path).fileName() + QStringLiteral("\": ");
    if (message.startsWith(named))
        message.remove(0, named.size());
    message.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    message.replace(QLatin1Char('\r'), QLatin1Char(' '));
    message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return message;
}

} // namespace

DrawingJob::DrawingJob(const CliOptions &options, const SetsSource &sets, bool keepChanges,
    FactoryMaker makeFactory, Notice notice, const ApprovedChanges *approved, RunRecorder *journal)
    : m_options(options)
    , m_sets(sets)
    , m_keepChanges(keepChanges)
    , m_makeFactory(makeFactory ? std::move(makeFactory) : [](const DrawingFileSettings &settings) {
        return std::unique_ptr<Automation::ApplicationFactory>(
            new DirectApplicationFactory(settings));
    })
    , m_notice(std::move(notice))
    , m_approved(approved)
    , m_journal(journal)
{ }

FileOutcome DrawingJob::operator()(const BatchDrawing &drawing) const
{
    if (!drawing.refusal.isEmpty()) {
        FileOutcome refused;
        refused.failures = 1;
        refused.messages = Messages::aboutFile(drawing.path, drawing.refusal);
        refused.kind = QString::fromLatin1(failureKindName(drawing.refusalKind));
        return refused;
    }
    LockWaitNotice hooks(m_notice, drawing.path, m_options.lockWaitSeconds);
    DrawingFileSettings settings;
    settings.lockWait = std::chrono::seconds(m_options.lockWaitSeconds);
    settings.hooks = &hooks;
    const std::unique_ptr<Automation::ApplicationFactory> factory = m_makeFactory(settings);
    CliPrompter prompter;
    SystemWaiter waiter;
    Replacement replacement;
    if (m_options.setsFile) {
        replacement.sets = &m_sets;
    } else {
        replacement.findText = *m_options.findText;
        replacement.replaceText = *m_options.replaceText;
    }
    replacement.matchCase = [this] {
        return m_options.matchCase;
    };
    DocumentOptions &options = replacement.options;
    options.allLevels = m_options.allLevels;
    options.save = !m_options.dryRun;
    options.match = { m_options.wholeWords, m_options.regex, m_options.preserveCase };
    options.places = MatchSetup::placeBits(m_options.places);
    if (const std::optional<QString> &suffix = m_options.backupSuffix) {
        replacement.keepOriginal = [&suffix](const QString &path) {
            return path + *suffix;
        };
    }
    // The journal records a --backup as the original it keeps, and never removes it.
    if (m_journal) {
        replacement.keepOriginal = [this](const QString &path) {
            const std::optional<QString> &suffix = m_options.backupSuffix;
            return m_journal->keepOriginal(path, suffix ? path + *suffix : QString());
        };
    }
    if (m_options.outputFolder)
        options.saveTo = *m_options.outputFolder + QLatin1Char('/') + drawing.below;
    options.replaceSaveTo = m_options.force;
    replacement.keepChanges = m_keepChanges;
    replacement.approved = m_approved;
    DrawingOutcome done = processDrawing(
        drawing.path, replacement, *factory, prompter, waiter, DrawingReports::Naming::AsGiven);
    if (m_journal && options.save && options.saveTo.isEmpty()) {
        try {
            m_journal->drawingDone(drawing.path, done.written);
        } catch (const Failure &failure) {
            // The drawing is saved and its original kept; the record of what was written is
            // what an undo compares with before it puts the original back.
            done.notes << failure.description();
        }
    }

    std::vector<std::pair<QString, int>> byPlace;
    for (const QString &place : m_options.places) {
        for (int index = 0; index < textPlaceCount; ++index) {
            if (textPlaceName(TextPlace(index)) == place)
                byPlace.emplace_back(place, done.byPlace[size_t(index)]);
        }
    }
    QString messages = prompter.notices();
    QString kind;
    if (!done.report.isEmpty()) {
        messages += Messages::aboutFile(drawing.path, failureMessage(drawing.path, done.failure));
        // The steps that could not go on without what the failure left undone are not counted.
        if (done.laterFailures > 0) {
            messages += Messages::aboutFile(drawing.path,
                QStringLiteral("and %1 in the same drawing")
                    .arg(counted(done.laterFailures, u"more failure")));
        }
        kind = QString::fromLatin1(failureKindName(done.failureKind));
    }
    // A drawing counts as one failure however many statements its first failure brought down
    // after it. A binary drawing that holds matches is one too: what was asked is not done.
    if (done.binaryMatches > 0) {
        messages += Messages::aboutFile(drawing.path, binaryMatchNote());
        if (kind.isEmpty())
            kind = QString::fromLatin1(failureKindName(FailureKind::BinaryFormat));
    }
    return FileOutcome { done.replacements,
        !done.report.isEmpty() || done.binaryMatches > 0 ? 1 : 0, messages,
        MatchSetup::placeCounts(done, m_options.places), std::move(byPlace), done.written,
        std::move(done.changes), done.notes, done.binaryMatches, kind };
}
