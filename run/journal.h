#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class FileHooks;
class SettingsStore;

// The journal of the runs that changed drawings: for each run, the original of every drawing
// it changed and what it wrote in its place, so that the run can be taken back. Each run has a
// folder under the journal's own (the user's state folder) holding its log, one JSON object a
// line that is only ever appended to, and the originals of the drawings on that file system;
// a drawing on another file system keeps its original in a hidden folder beside it.
namespace Journal {

// The journal's folder: $XDG_STATE_HOME/brimwell/runs, by default ~/.local/state/brimwell/runs.
QString defaultFolder();

// The hidden folder beside drawings that keeps their originals where the journal's folder is
// on another file system; a walk through folders leaves it out.
inline constexpr char besideFolderName[] = ".brimwell-runs";

// How much the journal holds at most: older runs are removed at the start of a run.
struct Limits
{
    int runs = 20;
    qint64 bytes = qint64(2) * 1024 * 1024 * 1024;
};

// The limits the user's settings give; the defaults where a setting cannot be read.
Limits limitsFrom(const SettingsStore &store);

// What a run was asked to do, as the journal tells it.
struct RunTexts
{
    // The find/replace pairs, in order; one for a run without sets.
    QStringList finds;
    QStringList replaces;
    // The sets file they came from, if any.
    QString setsFile;
    // The places searched, by name.
    QStringList places;
};

// One run held by the journal.
struct HeldRun
{
    QString id;
    QDateTime time;
    RunTexts texts;
    // The drawings the run changed, and how many of them an undo has put back so far.
    int drawings = 0;
    int undone = 0;
    // The disk space the kept originals take that nothing else shares: a copy's blocks, and a
    // hard link's once the drawing no longer has the original's name.
    qint64 bytesHeld = 0;
    // Another process is running it or undoing it now.
    bool inUse = false;
};

// The runs held, oldest first. Runs that never changed a drawing are not listed.
std::vector<HeldRun> heldRuns(const QString &folder = defaultFolder());

// "find" → "replace", or the count of sets: how a run is named to the user.
QString describeTexts(const RunTexts &texts);

// Removes the oldest runs until at most limits.runs - 1 are held (the run about to start makes
// the last) and their originals take at most limits.bytes; and the left-overs of runs that were
// stopped before they changed anything. Runs in use are left alone.
void removeOld(const Limits &limits, const QString &folder = defaultFolder());

// The size in bytes, as "1.5 MB".
QString sizeText(qint64 bytes);

} // namespace Journal

// Records one run in the journal while it runs. Thread-safe: a run's workers call it side by
// side.
class RunRecorder
{
public:
    // Starts a run's entry, after removing old runs as limits say. Throws a Failure when the
    // journal's folder cannot be written.
    RunRecorder(const Journal::RunTexts &texts, const Journal::Limits &limits,
        const QString &folder = Journal::defaultFolder());
    ~RunRecorder();
    RunRecorder(const RunRecorder &) = delete;
    RunRecorder &operator=(const RunRecorder &) = delete;

    QString id() const { return m_id; }

    // Where the drawing at path keeps its original if its save replaces it; recorded first,
    // so that an original kept is never unknown to the journal. Empty when no place can be
    // made for it, which fails the drawing's save rather than leave it without its original.
    // With keptAt (a --backup beside the drawing), the original is kept there instead; the
    // journal never removes it.
    QString keepOriginal(const QString &path, const QString &keptAt = {});
    // Told after the drawing's save: when it wrote the drawing, what is now there is recorded.
    void drawingDone(const QString &path, bool written);
    // The run is over. An entry in which no drawing was changed is removed. Returns the number
    // of drawings recorded.
    int finish();

    // Called before each of the recorder's own steps, for tests that stop a run there.
    std::function<void(const char *step)> beforeStep;

private:
    void append(const QByteArray &line, bool flush);
    void step(const char *name);

    QString m_folder;
    QString m_id;
    QString m_entry;
    int m_log = -1;
    std::mutex m_mutex;
    int m_next = 0;
    int m_written = 0;
    bool m_finished = false;
    std::set<QString> m_besideFolders;
    // Each drawing's original, by the drawing's absolute path, from its keep to its record.
    std::map<QString, QString> m_kept;
};

// What an undo did with one drawing.
struct UndoneDrawing
{
    enum class Result {
        PutBack, // the original is in place again
        ChangedSince, // what is there is not what the run wrote: left as it is
        Failed, // it could not be put back; the run stays in the journal
    };
    QString path;
    Result result = Result::PutBack;
    // Why it was left or failed, a sentence for the user.
    QString reason;
};

// What an undo came to.
struct UndoResult
{
    QString id;
    // The run's texts and time, for the report.
    Journal::HeldRun run;
    std::vector<UndoneDrawing> drawings;
    // Asked to stop before every drawing was done with: undoing the run again goes on.
    bool stopped = false;
    // The run's entry was removed from the journal: nothing of it is left to undo.
    bool removed = false;
    // The run could not be undone at all (unknown, in use): why.
    QString refusal;

    int count(UndoneDrawing::Result result) const;
    // The lines of a report: one per drawing not put back, and a count of those that were.
    QString details() const;
};

// How an undo goes.
struct UndoOptions
{
    std::chrono::milliseconds lockWait = std::chrono::minutes(2);
    // Asked before each drawing: true stops the undo there.
    std::function<bool()> stopRequested;
    // The system calls of each save, the system's own when null.
    FileHooks *hooks = nullptr;
    // Called before each of the undo's own steps, for tests that stop it there.
    std::function<void(const char *step)> beforeStep;
};

// Puts back the originals of the run id (the last one held when empty): each drawing whose
// file is still exactly what the run wrote is saved with its original's bytes (lock, temporary
// file, rename, owner, group and permissions kept); one changed since is left and reported.
// Once every drawing is put back or left, the run's entry is removed.
UndoResult undoRun(const QString &id, const UndoOptions &options = {},
    const QString &folder = Journal::defaultFolder());
