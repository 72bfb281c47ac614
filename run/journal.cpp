/*
 * Keeps one folder per run under a journal folder, each with an append-only log of compact JSON
 * lines: a header, then "keep" lines giving where each drawing's original is held, "wrote" lines
 * with the size and SHA-256 of what a save left, and "undone", "removing" and "end" markers.
 * RunRecorder makes the entry, writes and flushes the header, prunes older runs, and then records
 * keeps and writes as workers save drawings. undoRun reads a log back and compares digests to
 * decide, drawing by drawing, whether to copy the original back. An exclusive flock on the log
 * marks a run as in use for heldRuns, removeOld and undoRun alike.
 */
#include "run/journal.h"

#include "core/atomicfile.h"
#include "core/counted.h"
#include "core/failure.h"
#include "core/nativename.h"
#include "core/originalfile.h"
#include "core/settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString logName = QStringLiteral("journal.jsonl");

QByteArray native(const QString &path)
{
    return NativeName::encode(path);
}

// The size and SHA-256 of what is open at descriptor, read from its start.
struct Digest
{
    // -1 marks a file that could not be opened or read; readLog also gives -1 for a "wrote" line
    // without a size.
    qint64 size = -1;
    QByteArray sha256;
    // Nanoseconds since the epoch, for the record: a file touched since is still what was
    // written.
    qint64 modified = 0;
    // modified is left out of the comparison, and readLog never fills it in for recorded digests
    // anyway.
    bool operator==(const Digest &other) const
    {
        return size == other.size && sha256 == other.sha256;
    }
};

// Reads with pread from offset 0 whatever the descriptor's position, in 64 KiB blocks, and retries
// calls interrupted by a signal. A read error gives a default Digest (size -1, empty hash). The
// hash is lowercase hex, the same form the "wrote" lines store.
Digest digestOf(int descriptor)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[65536];
    qint64 size = 0;
    for (;;) {
        const ssize_t count = ::pread(descriptor, buffer, sizeof buffer, off_t(size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return {};
        if (count == 0)
            break;
        hash.addData(QByteArrayView(buffer, count));
        size += count;
    }
    struct stat status = {};
    // Seconds are scaled to nanoseconds and added: 2 s and 5 ns give 2000000005. A failed fstat
    // gives 0.
    const qint64 modified = ::fstat(descriptor, &status) == 0
        ? qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec
        : 0;
    return { size, hash.result().toHex(), modified };
}

Digest digestOf(const QString &path)
{
    const int descriptor = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    const Digest digest = digestOf(descriptor);
    ::close(descriptor);
    return digest;
}

// Flushes the folder's own entries so that a name made in it survives a crash. A folder that
// cannot be opened, including an empty path, is passed over without error.
void syncFolder(const QString &folder)
{
    const int descriptor = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// Compact output puts each object on one line, which readLog's split on '\n' depends on.
QByteArray jsonLine(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// A run's log as read back: a line cut short by a crash, the last one, is passed over.
struct Log
{
    bool hasHeader = false;
    Journal::HeldRun run;
    // The drawings in the order their originals were kept, with where.
    std::vector<std::pair<QString, QString>> kept;
    std::map<QString, Digest> wrote;
    std::set<QString> undone;
    bool removing = false;
};

// Each line is sorted by its first matching key in the order run, keep, wrote, undone, removing,
// and "end" lines are ignored. Lines that do not parse give an empty object and are skipped,
// including the empty piece after the final newline. A missing log gives hasHeader false and zero
// drawings.
Log readLog(const QString &entry)
{
    Log log;
    QFile file(entry + QLatin1Char('/') + logName);
    if (!file.open(QIODevice::ReadOnly))
        return log;
    const QByteArray bytes = file.readAll();
    for (const QByteArray &line : bytes.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.contains(QLatin1String("run"))) {
            log.hasHeader = true;
            Journal::HeldRun &run = log.run;
            run.id = object.value(QLatin1String("run")).toString();
            run.time = QDateTime::fromString(
                object.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
            for (const QJsonValue value : object.value(QLatin1String("finds")).toArray())
                run.texts.finds << value.toString();
            for (const QJsonValue value : object.value(QLatin1String("replaces")).toArray())
                run.texts.replaces << value.toString();
            for (const QJsonValue value : object.value(QLatin1String("places")).toArray())
                run.texts.places << value.toString();
            run.texts.setsFile = object.value(QLatin1String("sets")).toString();
        } else if (object.contains(QLatin1String("keep"))) {
            log.kept.emplace_back(object.value(QLatin1String("keep")).toString(),
                object.value(QLatin1String("original")).toString());
        } else if (object.contains(QLatin1String("wrote"))) {
            // A later "wrote" line for the same drawing replaces the earlier one.
            log.wrote[object.value(QLatin1String("wrote")).toString()]
                = { qint64(object.value(QLatin1String("size")).toDouble(-1)),
                      object.value(QLatin1String("sha256")).toString().toLatin1() };
        } else if (object.contains(QLatin1String("undone"))) {
            log.undone.insert(object.value(QLatin1String("undone")).toString());
        } else if (object.contains(QLatin1String("removing"))) {
            log.removing = true;
        }
    }
    // A keep line counts as a held drawing when its save was recorded or its original file exists.
    // A keep whose save never happened counts for nothing, and each keep line is counted on its
    // own.
    for (const auto &[drawing, original] : log.kept) {
        // A run stopped between a save and its record leaves an original without a record.
        if (log.wrote.count(drawing) || ::access(native(original).constData(), F_OK) == 0)
            ++log.run.drawings;
    }
    // Only paths that also have a "wrote" record are counted as undone.
    log.run.undone = int(std::count_if(log.undone.begin(), log.undone.end(),
        [&](const QString &path) { return log.wrote.count(path) > 0; }));
    return log;
}

// The space an original takes that the drawing does not share with it.
qint64 bytesHeldBy(const QString &original)
{
    // An original with more than one link shares its data with another name and costs nothing
    // extra. Otherwise st_blocks is in 512-byte units: 8 blocks give 4096 bytes.
    struct stat status = {};
    if (::stat(native(original).constData(), &status) != 0 || status.st_nlink > 1)
        return 0;
    return qint64(status.st_blocks) * 512;
}

// The run's log, opened and locked against other processes; -1 when another holds it.
int lockLog(const QString &entry, bool wait = false)
{
    // O_APPEND makes every write land at the end. A folder with no log yet gives -1, the same as a
    // held lock.
    const int descriptor = ::open(
        native(entry + QLatin1Char('/') + logName).constData(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    // flock belongs to the open file description, so a second open in this same process is refused
    // too; that is how the recorder's own entry escapes removeOld.
    if (::flock(descriptor, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Loops because write may take only part of the bytes. EINTR is retried, and any other error
// returns false with errno set. Empty input returns true at once.
bool writeAll(int descriptor, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count
            = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        done += count;
    }
    return true;
}

// Only what the journal made is removed: an original inside the run's own folder or a hidden
// folder of the run beside the drawings.
bool madeByTheRun(const QString &original, const QString &entry, const QString &id)
{
    // An original directly in the entry passes the first test; one at <drawing
    // folder>/<besideFolderName>/<id>/<name> passes the second. Anything else is never deleted.
    const QString folder = QFileInfo(original).path();
    return folder == entry
        || (QFileInfo(folder).fileName() == id
            && QFileInfo(QFileInfo(folder).path()).fileName()
                == QLatin1String(Journal::besideFolderName));
}

// Removes a run's entry whose log is open and locked at descriptor: first the originals beside
// the drawings, then the run's folder with its log last, so that what is left of a removal
// stopped part-way is still found and removed by the next.
void removeEntry(const QString &entry, int descriptor, const Log &log)
{
    // The marker is written first, so a removal cut short leaves a log that readLog marks
    // removing: heldRuns hides it and removeOld removes it again.
    writeAll(descriptor, jsonLine({ { QStringLiteral("removing"), true } }));
    std::set<QString> folders;
    for (const auto &[drawing, original] : log.kept) {
        if (original.isEmpty() || !madeByTheRun(original, entry, log.run.id))
            continue;
        ::unlink(native(original).constData());
        // Folders are collected so that each beside folder and its parent are tried once. rmdir
        // only removes empty folders, so one still holding other files stays.
        folders.insert(QFileInfo(original).path());
    }
    for (const QString &folder : folders) {
        if (folder == entry)
            continue;
        ::rmdir(native(folder).constData());
        ::rmdir(native(QFileInfo(folder).path()).constData());
    }
    // Every other file, including originals kept inside the entry, goes before the log, so the log
    // is the last thing left to find.
    for (const QString &name : QDir(entry).entryList(QDir::Files | QDir::Hidden)) {
        if (name != logName)
            ::unlink(native(entry + QLatin1Char('/') + name).constData());
    }
    ::unlink(native(entry + QLatin1Char('/') + logName).constData());
    ::rmdir(native(entry).constData());
    ::close(descriptor);
}

// Ids begin with a UTC timestamp, so sorting by name orders the runs oldest to newest.
QStringList entryNames(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

namespace Journal {

QString defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is not to be used: the default stands in for it.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/brimwell/runs");
}

// runs is at least 1 and megabytes at least 0. Megabytes are widened to qint64 before scaling: 500
// gives 524288000 bytes.
Limits limitsFrom(const SettingsStore &store)
{
    Limits limits;
    // A setting that is no number leaves its default.
    try {
        limits.runs = std::max(1, Settings::journalRuns.read(store));
    } catch (const Failure &) { }
    try {
        limits.bytes = qint64(std::max(0, Settings::journalMegabytes.read(store))) * 1024 * 1024;
    } catch (const Failure &) { }
    return limits;
}

// A single pair with no sets file is shown as the quoted pair. Otherwise the count of finds is
// shown, followed by " from " and the file when there is one.
QString describeTexts(const RunTexts &texts)
{
    if (!texts.setsFile.isEmpty() || texts.finds.size() != 1) {
        return counted(texts.finds.size(), u"find/replace set")
            + (texts.setsFile.isEmpty() ? QString() : QStringLiteral(" from ") + texts.setsFile);
    }
    return QStringLiteral("\"%1\" → \"%2\"").arg(texts.finds.value(0), texts.replaces.value(0));
}

// Divides by 1024 until the value is below 1024 or TB is reached, and shows one decimal: 1536
// gives "1.5 kB" and 5·1024³ gives "5.0 GB". Larger sizes stay in TB.
QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return counted(bytes, u"byte");
    const char *units[] = { "kB", "MB", "GB", "TB" };
    double value = double(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

// Oldest first. Entries with no header, those being removed, those with no held drawing, and those
// whose folder name differs from the logged id are left out. The lock is only probed and released
// at once; a run held by any open log, this process's included, is listed with inUse set.
std::vector<HeldRun> heldRuns(const QString &folder)
{
    std::vector<HeldRun> runs;
    for (const QString &name : entryNames(folder)) {
        const QString entry = folder + QLatin1Char('/') + name;
        Log log = readLog(entry);
        if (!log.hasHeader || log.removing || log.run.drawings == 0 || log.run.id != name)
            continue;
        for (const auto &[drawing, original] : log.kept)
            log.run.bytesHeld += bytesHeldBy(original);
        const int descriptor = lockLog(entry);
        log.run.inUse = descriptor < 0;
        if (descriptor >= 0)
            ::close(descriptor);
        runs.push_back(log.run);
    }
    return runs;
}

void removeOld(const Limits &limits, const QString &folder)
{
    // Runs newest first. A run is kept only while both limits still hold after adding it. runsKept
    // + 1 < runs keeps one fewer than the limit besides the locked current entry: with runs 3, two
    // older runs are kept.
    const QStringList names = entryNames(folder);
    int runsKept = 0;
    qint64 bytesKept = 0;
    // Newest first: the runs kept are the last ones.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        const QString entry = folder + QLatin1Char('/') + *name;
        const int descriptor = lockLog(entry);
        if (descriptor < 0) {
            // Either in use, or a run stopped before its log was made: an empty folder.
            ::rmdir(native(entry).constData());
            continue;
        }
        const Log log = readLog(entry);
        qint64 bytes = 0;
        for (const auto &[drawing, original] : log.kept)
            bytes += bytesHeldBy(original);
        const bool empty = !log.hasHeader || log.removing || log.run.drawings == 0;
        // bytesKept grows only for kept runs, so after one run is removed for size, an older,
        // smaller one can still fit and be kept.
        if (!empty && runsKept + 1 < limits.runs && bytesKept + bytes <= limits.bytes) {
            ++runsKept;
            bytesKept += bytes;
            ::close(descriptor);
            continue;
        }
        removeEntry(entry, descriptor, log);
    }
}

} // namespace Journal

// The entry's id comes from the UTC second of the start. The log is created exclusively and locked
// for the recorder's whole life.
RunRecorder::RunRecorder(
    const Journal::RunTexts &texts, const Journal::Limits &limits, const QString &folder)
    : m_folder(folder)
{
    if (!QDir().mkpath(folder))
        throw Failure(QStringLiteral("the run's journal could not be made in %1").arg(folder));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The ids sort as the runs were made: a later run never takes the id of one removed.
    const QStringList taken = entryNames(folder);
    // Example: if the newest entry is <stamp>-03 for this same second, attempts 1 to 3 are passed
    // over and <stamp>-04 is made. mkdir with mode 0700 claims the name against a concurrent run,
    // which gives EEXIST and moves on. From attempt 100 the order test is dropped, and a name that
    // exists throws.
    for (int attempt = 1; m_entry.isEmpty(); ++attempt) {
        const QString id = attempt == 1
            ? stamp
            : stamp + QStringLiteral("-%1").arg(attempt, 2, 10, QLatin1Char('0'));
        const QString entry = folder + QLatin1Char('/') + id;
        if (!taken.isEmpty() && id <= taken.last() && attempt <= 99)
            continue;
        if (::mkdir(native(entry).constData(), 0700) == 0) {
            m_id = id;
            m_entry = entry;
        } else if (errno != EEXIST || attempt > 99) {
            throw Failure(QStringLiteral("the run's journal could not be made in %1: %2")
                              .arg(folder, qt_error_string(errno)));
        }
    }
    // O_EXCL guarantees a fresh log. The blocking lock is held until finish closes it, which is
    // what makes other processes see this run as in use.
    m_log = ::open(native(m_entry + QLatin1Char('/') + logName).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (m_log < 0 || ::flock(m_log, LOCK_EX) != 0)
        throw Failure(QStringLiteral("the run's journal could not be made in %1: %2")
                          .arg(folder, qt_error_string(errno)));
    QJsonObject header { { QStringLiteral("run"), m_id },
        { QStringLiteral("time"), now.toString(Qt::ISODateWithMs) },
        { QStringLiteral("finds"), QJsonArray::fromStringList(texts.finds) },
        { QStringLiteral("replaces"), QJsonArray::fromStringList(texts.replaces) },
        { QStringLiteral("places"), QJsonArray::fromStringList(texts.places) } };
    if (!texts.setsFile.isEmpty())
        header.insert(QStringLiteral("sets"), texts.setsFile);
    append(jsonLine(header), true);
    // This run's own entry is locked, and so neither counted nor removed.
    Journal::removeOld(limits, folder);
}

// finish can throw, and a destructor must not, so everything is swallowed here.
RunRecorder::~RunRecorder()
{
    try {
        finish();
    } catch (...) { }
}

// beforeStep is a hook called with the name of each record about to be written, while the mutex is
// held.
void RunRecorder::step(const char *name)
{
    if (beforeStep)
        beforeStep(name);
}

// Writes the whole line and, when flush is set, forces it to disk. Any failure throws with errno's
// text.
void RunRecorder::append(const QByteArray &line, bool flush)
{
    if (!writeAll(m_log, line) || (flush && ::fdatasync(m_log) != 0))
        throw Failure(QStringLiteral("the run's journal could not be written: %1")
                          .arg(qt_error_string(errno)));
}

// Chooses where a drawing's original is to be held, records that as a keep line (not flushed), and
// returns the path. Nothing is copied here. A counter prefix keeps equal file names apart: the
// third call for a.vsd gives 3-a.vsd. A given keptAt is used as it is.
QString RunRecorder::keepOriginal(const QString &path, const QString &keptAt)
{
    // The original is linked where the save writes: beside the file a symbolic link leads to.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(real.isEmpty() ? absolute : real).path();
    // The mutex covers the counter, m_kept, m_besideFolders and the log writes, which several
    // workers reach at once.
    const std::lock_guard lock(m_mutex);
    const QString name
        = QString::number(++m_next) + QLatin1Char('-') + QFileInfo(absolute).fileName();
    struct stat drawingFolder = {};
    struct stat journalFolder = {};
    // A drawing whose folder is not there is not saved either: nothing is made for it.
    const bool elsewhere = ::stat(native(folder).constData(), &drawingFolder) == 0
        && ::stat(native(m_entry).constData(), &journalFolder) == 0
        && drawingFolder.st_dev != journalFolder.st_dev;
    QString kept = keptAt.isEmpty() ? m_entry + QLatin1Char('/') + name : keptAt;
    // A hard link cannot cross file systems, so when the drawing's folder is on another device
    // than the journal, the original is placed in a per-run folder beside the drawing instead.
    if (keptAt.isEmpty() && elsewhere) {
        const QString beside = folder + QLatin1Char('/') + QLatin1String(Journal::besideFolderName)
            + QLatin1Char('/') + m_id;
        // Where it cannot be made, the save that needs it fails and leaves the drawing.
        if (QDir().mkpath(beside))
            m_besideFolders.insert(beside);
        kept = beside + QLatin1Char('/') + name;
    }
    m_kept[absolute] = kept;
    step("keep");
    append(jsonLine({ { QStringLiteral("keep"), absolute }, { QStringLiteral("original"), kept } }),
        false);
    return kept;
}

// Drops the drawing's pending keep whether or not it was written. For a written drawing, it hashes
// the file as it now is on disk, records a "wrote" line and flushes the log after releasing the
// lock.
void RunRecorder::drawingDone(const QString &path, bool written)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString keptFolder;
    {
        // Done with either way: a run of any length holds only the drawings in progress.
        const std::lock_guard lock(m_mutex);
        if (const auto kept = m_kept.find(absolute); kept != m_kept.end()) {
            keptFolder = QFileInfo(kept->second).path();
            m_kept.erase(kept);
        }
    }
    if (!written)
        return;
    const Digest digest = digestOf(absolute);
    // The original's new name reaches the disk before the record that needs it; the flushes
    // are made outside the lock, so that the workers' flushes overlap.
    syncFolder(keptFolder);
    {
        const std::lock_guard lock(m_mutex);
        step("wrote");
        append(jsonLine({ { QStringLiteral("wrote"), absolute },
                   { QStringLiteral("size"), double(digest.size) },
                   { QStringLiteral("mtime"), QString::number(digest.modified) },
                   { QStringLiteral("sha256"), QString::fromLatin1(digest.sha256) } }),
            false);
        ++m_written;
    }
    if (::fdatasync(m_log) != 0)
        throw Failure(QStringLiteral("the run's journal could not be written: %1")
                          .arg(qt_error_string(errno)));
}

// Only the first call does the work; later ones just return the count of drawings recorded
// written. Beside folders are synced, then removed with their parent when empty.
int RunRecorder::finish()
{
    const std::lock_guard lock(m_mutex);
    if (m_finished)
        return m_written;
    m_finished = true;
    for (const QString &beside : m_besideFolders) {
        syncFolder(beside);
        ::rmdir(native(beside).constData());
        ::rmdir(native(QFileInfo(beside).path()).constData());
    }
    syncFolder(m_entry);
    step("end");
    // Drawings are counted from the log on disk. A run with no recorded write and no original left
    // removes its whole entry; otherwise an "end" line is written and closing the log releases the
    // lock.
    if (const Log log = readLog(m_entry); log.run.drawings == 0) {
        removeEntry(m_entry, m_log, log);
    } else {
        writeAll(m_log, jsonLine({ { QStringLiteral("end"), true } }));
        ::fdatasync(m_log);
        ::close(m_log);
    }
    m_log = -1;
    return m_written;
}

int UndoResult::count(UndoneDrawing::Result result) const
{
    return int(std::count_if(drawings.begin(), drawings.end(),
        [result](const UndoneDrawing &drawing) { return drawing.result == result; }));
}

// A refusal replaces the whole report. Otherwise there is a summary, a note when stopped or when
// the entry was kept, and one line per drawing in run order, giving the reason for any not put
// back.
QString UndoResult::details() const
{
    if (!refusal.isEmpty())
        return refusal + QLatin1Char('\n');
    // Each arg fills the lowest remaining marker, so the first call fills %1 to %4 and the chained
    // ones fill %5, %6 and %7 in turn.
    QString text
        = QStringLiteral("Run %1 (%2, %3): %4 put back, %5 left as %6, %7 failed.\n")
              .arg(id, run.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                  Journal::describeTexts(run.texts),
                  counted(count(UndoneDrawing::Result::PutBack), u"drawing"))
              .arg(count(UndoneDrawing::Result::ChangedSince))
              .arg(count(UndoneDrawing::Result::ChangedSince) == 1 ? QStringLiteral("it is")
                                                                   : QStringLiteral("they are"))
              .arg(count(UndoneDrawing::Result::Failed));
    if (stopped)
        text += QStringLiteral("Stopped as asked; undoing the run again goes on with the rest.\n");
    else if (!removed)
        text += QStringLiteral("The run stays in the journal; undoing it again tries the "
                               "failed drawings again.\n");
    text += QLatin1Char('\n');
    for (const UndoneDrawing &drawing : drawings) {
        text += drawing.path + QStringLiteral(": ")
            + (drawing.result == UndoneDrawing::Result::PutBack ? QStringLiteral("put back")
                                                                : drawing.reason)
            + QLatin1Char('\n');
    }
    return text;
}

// An empty id means the newest held run.
UndoResult undoRun(const QString &id, const UndoOptions &options, const QString &folder)
{
    UndoResult result;
    auto step = [&](const char *name) {
        if (options.beforeStep)
            options.beforeStep(name);
    };
    const std::vector<Journal::HeldRun> runs = Journal::heldRuns(folder);
    if (runs.empty()) {
        result.refusal = QStringLiteral("There is no run to undo.");
        return result;
    }
    // heldRuns lists oldest first, so the entry before end is the newest.
    const auto found = id.isEmpty() ? std::prev(runs.end())
                                    : std::find_if(runs.begin(), runs.end(),
                                        [&](const Journal::HeldRun &run) { return run.id == id; });
    if (found == runs.end()) {
        result.refusal = QStringLiteral("There is no run %1 in the journal.").arg(id);
        return result;
    }
    result.id = found->id;
    result.run = *found;
    const QString entry = folder + QLatin1Char('/') + found->id;
    // Not waited on: a run still recording, or one being undone, holds the lock, and the undo is
    // refused.
    const int descriptor = lockLog(entry);
    if (descriptor < 0) {
        result.refusal = QStringLiteral("Run %1 is in use by another Brimwell process: it is "
                                        "still running or being undone.")
                             .arg(found->id);
        return result;
    }
    const Log log = readLog(entry);
    bool failed = false;
    // Last changed, first put back.
    for (auto kept = log.kept.rbegin(); kept != log.kept.rend(); ++kept) {
        const auto &[path, original] = *kept;
        const auto wrote = log.wrote.find(path);
        const bool originalThere = ::access(native(original).constData(), F_OK) == 0;
        // A drawing the run kept no original of was not changed by it.
        if (wrote == log.wrote.end() && !originalThere)
            continue;
        if (options.stopRequested && options.stopRequested()) {
            result.stopped = true;
            break;
        }
        UndoneDrawing done;
        done.path = path;
        auto leave = [&](UndoneDrawing::Result how, const QString &reason) {
            done.result = how;
            done.reason = reason;
            failed = failed || how == UndoneDrawing::Result::Failed;
        };
        // A drawing an earlier undo already recorded is listed again without being touched.
        if (log.undone.count(path)) {
            result.drawings.push_back(done);
            continue;
        }
        step("drawing");
        try {
            if (!originalThere) {
                leave(UndoneDrawing::Result::Failed,
                    QStringLiteral("its original is no longer in the journal; left as it is"));
            } else if (!QFileInfo::exists(path)) {
                leave(UndoneDrawing::Result::ChangedSince,
                    QStringLiteral("changed since that run; left as it is"));
            } else {
                // The drawing is held open through OriginalFile; its descriptor is what gets
                // hashed and what AtomicFile::write replaces.
                OriginalFile current(path, options.lockWait, options.hooks);
                const Digest now = digestOf(current.descriptor());
                const Digest before = digestOf(original);
                // Four cases: it already equals the original; no write was recorded, so it is
                // left; it differs from what the run wrote, so it was changed since; otherwise the
                // original is copied back.
                if (now == before) {
                    // Put back by an undo that was stopped before it could say so.
                } else if (wrote == log.wrote.end()) {
                    leave(UndoneDrawing::Result::Failed,
                        QStringLiteral("that run was stopped before it recorded what it wrote; "
                                       "left as it is, its original kept as %1")
                            .arg(original));
                } else if (now != wrote->second) {
                    leave(UndoneDrawing::Result::ChangedSince,
                        QStringLiteral("changed since that run; left as it is"));
                } else {
                    QFile file(original);
                    if (!file.open(QIODevice::ReadOnly))
                        throw Failure(QStringLiteral("its original could not be read: %1")
                                          .arg(file.errorString()));
                    const QByteArray bytes = file.readAll();
                    // The original is read whole into memory and checked against the digest taken
                    // just before, so a short read never replaces the drawing with part of it.
                    if (Digest { bytes.size(),
                            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() }
                        != before)
                        throw Failure(QStringLiteral("its original could not be read whole"));
                    AtomicFile::write(path, bytes, &current, {}, options.hooks);
                }
            }
        } catch (const Failure &failure) {
            leave(UndoneDrawing::Result::Failed, failure.description());
        }
        // Each drawing put back is recorded and flushed at once, so an undo that is stopped or cut
        // short resumes with the rest.
        if (done.result == UndoneDrawing::Result::PutBack) {
            step("undone");
            writeAll(descriptor, jsonLine({ { QStringLiteral("undone"), path } }));
            ::fdatasync(descriptor);
        }
        result.drawings.push_back(done);
    }
    // Back in the order the run changed them.
    std::reverse(result.drawings.begin(), result.drawings.end());
    // A stopped undo, or one with a failed drawing, keeps the entry and its originals for another
    // try. Only a complete undo removes the entry.
    if (result.stopped || failed) {
        ::close(descriptor);
        return result;
    }
    step("remove");
    removeEntry(entry, descriptor, log);
    result.removed = true;
    return result;
}
