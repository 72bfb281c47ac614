/*
 * Tests the run journal: the originals a run keeps, the list of held runs, and undoRun, which puts
 * drawings back. journaledRun asks a RunRecorder where to keep each original, processes each
 * drawing, and tells the recorder whether it was written; finish closes the run. Tests cover whole
 * and stopped undos, drawings changed after a run, limits on held runs and bytes, the default
 * state folder, and where originals are kept. Two tests kill a child process at each step of a run
 * or an undo in turn, then check that every drawing is whole and the journal can still finish.
 */
#include "run/journal.h"

#include "independentreader.h"
#include "scriptedprompter.h"
#include "testdrawings.h"
#include "testnames.h"

#include "core/filehooks.h"
#include "engine/direct/directapplicationfactory.h"
#include "engine/direct/drawingfilesettings.h"
#include "engine/procedures/systemwaiter.h"
#include "run/drawingjob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct stat statusOf(const QString &path)
{
    // A zeroed status is returned if stat fails, so a missing file compares as all zeros.
    struct stat status = {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

// A run of the window or the batch program over paths, recorded in the journal at folder.
int journaledRun(const QStringList &paths, const QString &find, const QString &replace,
    const QString &folder, FileHooks *hooks = nullptr,
    std::function<void(const char *)> beforeStep = {}, Journal::Limits limits = {})
{
    RunRecorder recorder({ { find }, { replace }, {}, { u"text"_s } }, limits, folder);
    // Called before each of the recorder's steps with its name, so a test can stop the run there.
    recorder.beforeStep = std::move(beforeStep);
    DrawingFileSettings settings;
    // File hooks reach the engine's writes, so tests can fail or kill them.
    settings.hooks = hooks;
    DirectApplicationFactory factory(settings);
    SystemWaiter waiter;
    ScriptedPrompter prompter;
    prompter.acknowledgeNotices();
    Replacement replacement;
    replacement.findText = find;
    replacement.replaceText = replace;
    replacement.matchCase = [] {
        return false;
    };
    // The recorder chooses the place of each original before the save replaces the drawing.
    replacement.keepOriginal = [&](const QString &path) {
        return recorder.keepOriginal(path);
    };
    for (const QString &path : paths) {
        const DrawingOutcome outcome = processDrawing(path, replacement, factory, prompter, waiter);
        // Each drawing is recorded right after it is processed, written or not.
        recorder.drawingDone(path, outcome.written);
    }
    // Gives the number of drawings written, e.g. 2 for a.vsdx and b.vsdx when plain.vsdx has no
    // "station".
    return recorder.finish();
}

// Drawings in a temporary folder and a journal of their own.
struct Drawings
{
    // With no arguments, the drawings sit in the temporary folder and the journal in
    // state/brimwell/runs under it.
    Drawings(const QString &drawingFolder = {}, const QString &journalFolder = {})
        : folder(drawingFolder.isEmpty() ? dir.path() : drawingFolder)
        , journal(journalFolder.isEmpty() ? dir.filePath(u"state/brimwell/runs"_s) : journalFolder)
    {
        for (const QString &name : { u"a.vsdx"_s, u"b.vsdx"_s, u"plain.vsdx"_s }) {
            const QString fixture
                = name == u"plain.vsdx"_s ? u"nested-groups.vsdx"_s : u"background-page.vsdx"_s;
            paths << TestDrawings::copy(
                TestDrawings::fixture(fixture), folder + QLatin1Char('/') + name);
            before << bytesOf(paths.back());
        }
    }
    // Declared before folder and journal: members are built in declaration order, and their
    // initialisers use dir's path.
    QTemporaryDir dir;
    QString folder;
    QString journal;
    QStringList paths;
    QList<QByteArray> before;
};

TEST(Journal, ARunThenItsUndoGivesBackTheDrawingsByteForByteWithTheirPermissions)
{
    Drawings drawings;
    // A mode other than the default, so the test can show that undo brings back the old mode.
    ASSERT_EQ(::chmod(QFile::encodeName(drawings.paths[1]).constData(), 0640), 0);
    const struct stat modeBefore = statusOf(drawings.paths[1]);
    ASSERT_EQ(journaledRun(drawings.paths, u"station"_s, u"depot"_s, drawings.journal), 2);
    EXPECT_TRUE(IndependentReader::text(drawings.paths[0]).contains(u"Pump depot – Süd"_s));
    EXPECT_EQ(bytesOf(drawings.paths[2]), drawings.before[2]);

    // Exactly one held run, holding the two written drawings.
    const std::vector<Journal::HeldRun> runs = Journal::heldRuns(drawings.journal);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].drawings, 2);
    EXPECT_EQ(Journal::describeTexts(runs[0].texts), u"\"station\" → \"depot\""_s);
    // The originals are the drawings' old files, kept under a second name: they now take
    // their own space.
    EXPECT_GT(runs[0].bytesHeld, 0);

    // An empty id picks the latest held run.
    const UndoResult undone = undoRun({}, {}, drawings.journal);
    EXPECT_EQ(undone.count(UndoneDrawing::Result::PutBack), 2) << undone.details().toStdString();
    EXPECT_TRUE(undone.removed);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bytesOf(drawings.paths[i]), drawings.before[i]) << i;
    const struct stat modeAfter = statusOf(drawings.paths[1]);
    EXPECT_EQ(modeAfter.st_mode, modeBefore.st_mode);
    EXPECT_EQ(modeAfter.st_uid, modeBefore.st_uid);
    EXPECT_EQ(modeAfter.st_gid, modeBefore.st_gid);
    EXPECT_TRUE(IndependentReader::text(drawings.paths[0]).contains(u"Pump station – Süd"_s));
    EXPECT_TRUE(Journal::heldRuns(drawings.journal).empty());
    // Undoing the only run leaves nothing at all in the journal folder.
    EXPECT_TRUE(
        QDir(drawings.journal).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(Journal, ADrawingChangedAfterTheRunIsLeftAsItIsAndReported)
{
    Drawings drawings;
    ASSERT_EQ(journaledRun(drawings.paths, u"station"_s, u"depot"_s, drawings.journal), 2);
    // The id of the first run, taken before a second run adds its own entry.
    const QString first = Journal::heldRuns(drawings.journal).back().id;
    // A later run changes the first drawing again.
    ASSERT_EQ(journaledRun({ drawings.paths[0] }, u"depot"_s, u"yard"_s, drawings.journal), 1);
    const QByteArray later = bytesOf(drawings.paths[0]);

    const UndoResult undone = undoRun(first, {}, drawings.journal);
    ASSERT_EQ(undone.drawings.size(), 2u) << undone.details().toStdString();
    EXPECT_EQ(undone.drawings[0].path, drawings.paths[0]);
    // a.vsdx now differs from what the first run wrote, so it is reported and left as the later
    // run made it.
    EXPECT_EQ(undone.drawings[0].result, UndoneDrawing::Result::ChangedSince);
    EXPECT_EQ(undone.drawings[0].reason, u"changed since that run; left as it is"_s);
    EXPECT_EQ(undone.drawings[1].result, UndoneDrawing::Result::PutBack);
    EXPECT_TRUE(undone.details().contains(
        drawings.paths[0] + u": changed since that run; left as it is"_s));
    EXPECT_EQ(bytesOf(drawings.paths[0]), later);
    EXPECT_EQ(bytesOf(drawings.paths[1]), drawings.before[1]);
    // The older run is gone from the journal; the later one can still be taken back.
    ASSERT_EQ(Journal::heldRuns(drawings.journal).size(), 1u);
    // The first run's entry goes even though one drawing could not be put back.
    EXPECT_NE(Journal::heldRuns(drawings.journal)[0].id, first);
    const UndoResult last = undoRun({}, {}, drawings.journal);
    EXPECT_EQ(last.count(UndoneDrawing::Result::PutBack), 1);
    // Undoing the later run brings a.vsdx back to the first run's "depot" text.
    EXPECT_TRUE(IndependentReader::text(drawings.paths[0]).contains(u"Pump depot – Süd"_s));
}

TEST(Journal, AnUndoStoppedPartWayGoesOnWhenAskedAgain)
{
    Drawings drawings;
    ASSERT_EQ(journaledRun(drawings.paths, u"station"_s, u"depot"_s, drawings.journal), 2);
    int asked = 0;
    UndoOptions options;
    options.stopRequested = [&] {
        // False on the first ask, true from the second on, so exactly one drawing is put back.
        return ++asked > 1;
    };
    const UndoResult stopped = undoRun({}, options, drawings.journal);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.removed);
    EXPECT_EQ(stopped.count(UndoneDrawing::Result::PutBack), 1);
    // b.vsdx is the one put back, so the undo handles the last drawing of the run first.
    EXPECT_EQ(bytesOf(drawings.paths[1]), drawings.before[1]);
    EXPECT_NE(bytesOf(drawings.paths[0]), drawings.before[0]);
    ASSERT_EQ(Journal::heldRuns(drawings.journal).size(), 1u);
    // The held run records how far the undo went, so the next undo can continue from there.
    EXPECT_EQ(Journal::heldRuns(drawings.journal)[0].undone, 1);

    const UndoResult rest = undoRun({}, {}, drawings.journal);
    EXPECT_TRUE(rest.removed) << rest.details().toStdString();
    EXPECT_EQ(bytesOf(drawings.paths[0]), drawings.before[0]);
    EXPECT_EQ(bytesOf(drawings.paths[1]), drawings.before[1]);
}

TEST(Journal, OldRunsAreRemovedAtTheStartOfARunBeyondTheLimit)
{
    Drawings drawings;
    // At most 2 runs; the byte limit of 2^40 is too large to come into play here.
    const Journal::Limits twoRuns { 2, qint64(1) << 40 };
    ASSERT_EQ(journaledRun({ drawings.paths[0] }, u"station"_s, u"depot"_s, drawings.journal,
                  nullptr, {}, twoRuns),
        1);
    ASSERT_EQ(journaledRun({ drawings.paths[0] }, u"depot"_s, u"yard"_s, drawings.journal, nullptr,
                  {}, twoRuns),
        1);
    ASSERT_EQ(journaledRun({ drawings.paths[0] }, u"yard"_s, u"site"_s, drawings.journal, nullptr,
                  {}, twoRuns),
        1);
    std::vector<Journal::HeldRun> runs = Journal::heldRuns(drawings.journal);
    // The third run removed the first at its start, leaving "depot" and "yard".
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].texts.finds, QStringList { u"depot"_s });
    EXPECT_EQ(runs[1].texts.finds, QStringList { u"yard"_s });

    // A byte limit smaller than one run's originals keeps none of the earlier runs.
    const Journal::Limits fewBytes { 20, 1 };
    ASSERT_EQ(journaledRun({ drawings.paths[1] }, u"station"_s, u"depot"_s, drawings.journal,
                  nullptr, {}, fewBytes),
        1);
    runs = Journal::heldRuns(drawings.journal);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].texts.finds, QStringList { u"station"_s });
    // A run that changed nothing leaves no entry.
    ASSERT_EQ(journaledRun({ drawings.paths[2] }, u"station"_s, u"depot"_s, drawings.journal), 0);
    EXPECT_EQ(Journal::heldRuns(drawings.journal).size(), 1u);
}

TEST(Journal, TheStateFolderComesFromXdgStateHome)
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(Journal::defaultFolder(), u"/somewhere/state/brimwell/runs"_s);
    // An empty XDG_STATE_HOME counts as unset, so the folder falls back to ~/.local/state.
    qputenv("XDG_STATE_HOME", "");
    EXPECT_EQ(Journal::defaultFolder(), QDir::homePath() + u"/.local/state/brimwell/runs"_s);
    // Restores the variable, so later tests see the environment they started with.
    qputenv("XDG_STATE_HOME", saved);
}

// Makes the hard link of every backup fail, as on a file system without links.
class NoLinks final : public FileHooks
{
public:
    // Returning EPERM for the backup step makes each hard link of an original fail, so the journal
    // must copy it instead. Every other step gets 0 and goes ahead.
    int fault(Step step, qint64, qint64 &) override { return step == Step::Backup ? EPERM : 0; }
};

// A small tmpfs, unmounted again at the end; empty where this process may not mount one.
class SecondFileSystem
{
public:
    SecondFileSystem()
    {
        if (!m_dir.isValid())
            return;
        // Mounting needs privilege; without it m_path stays empty and the test that needs it is
        // skipped.
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=16m")
            == 0)
            m_path = m_dir.path();
    }
    ~SecondFileSystem()
    {
        if (!m_path.isEmpty())
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    QString path() const { return m_path; }

private:
    // Declared first, so it is destroyed last, after the destructor body has already unmounted the
    // tmpfs.
    QTemporaryDir m_dir;
    QString m_path;
};

struct KeptWhere
{
    const char *name;
    bool secondFileSystem;
    bool linksFail;
};

// Lets gtest print each parameter by its name.
void PrintTo(const KeptWhere &where, std::ostream *out)
{
    *out << where.name;
}

class OriginalKept : public testing::TestWithParam<KeptWhere>
{
};

TEST_P(OriginalKept, andPutBack)
{
    const KeptWhere where = GetParam();
    SecondFileSystem other;
    if (where.secondFileSystem && other.path().isEmpty())
        GTEST_SKIP() << "no tmpfs could be mounted here (it needs root): the originals kept "
                        "beside drawings on a second file system are not tried";
    // Drawings on the tmpfs and the journal on the temporary folder's file system, so no hard link
    // can join them.
    Drawings drawings(where.secondFileSystem ? other.path() : QString());
    NoLinks noLinks;
    ASSERT_EQ(journaledRun(drawings.paths, u"station"_s, u"depot"_s, drawings.journal,
                  where.linksFail ? &noLinks : nullptr),
        2);
    // Originals that cannot be linked into the journal are kept in this folder beside the
    // drawings, which exists only in the second-file-system case.
    const QString beside = drawings.folder + u"/.brimwell-runs"_s;
    EXPECT_EQ(QFileInfo::exists(beside), where.secondFileSystem);
    // The originals: a second name of the old file, or a copy of it.
    const QString id = Journal::heldRuns(drawings.journal).back().id;
    const QString keptFolder = where.secondFileSystem ? beside + QLatin1Char('/') + id
                                                      : drawings.journal + QLatin1Char('/') + id;
    // The kept file name has the drawing's number in the run in front of its name, here 1 for
    // a.vsdx.
    const QString kept = keptFolder + u"/1-a.vsdx"_s;
    EXPECT_EQ(bytesOf(kept), drawings.before[0]);
    const qint64 held = Journal::heldRuns(drawings.journal).back().bytesHeld;
    // bytesHeld counts at least this original's bytes.
    EXPECT_GE(held, bytesOf(kept).size());

    const UndoResult undone = undoRun({}, {}, drawings.journal);
    EXPECT_TRUE(undone.removed) << undone.details().toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bytesOf(drawings.paths[i]), drawings.before[i]) << i;
    // The undo also removes the folder beside the drawings and the originals it held.
    EXPECT_FALSE(QFileInfo::exists(beside));
    EXPECT_FALSE(QFileInfo::exists(kept));
}

const KeptWhere keptWhere[] = {
    { "a hard link in the journal's folder", false, false },
    { "a copy where links fail", false, true },
    { "beside the drawings on a second file system", true, false },
};

INSTANTIATE_TEST_SUITE_P(
    Journal, OriginalKept, testing::ValuesIn(keptWhere), TestNames::BySentence());

// Ends the process at the count-th step it is asked about, as a kill would.
struct Killer
{
    int count;
    int seen = 0;
    void at()
    {
        // _exit skips destructors and exit handlers, leaving files as a kill would. Status 0 tells
        // the parent the kill happened.
        if (++seen == count)
            ::_exit(0);
    }
};

class KillingHooks final : public FileHooks
{
public:
    explicit KillingHooks(Killer &killer)
        : m_killer(killer)
    { }
    int fault(Step step, qint64 offset, qint64 &) override
    {
        // Content steps past offset 0 are not counted, so each write adds one step at its start
        // however long it is.
        if (step != Step::Content || offset == 0)
            m_killer.at();
        return 0;
    }

private:
    Killer &m_killer;
};

// Runs work in a child process that ends at its count-th step; true when it ended there.
bool killedAt(int count, const std::function<void(Killer &)> &work)
{
    // The work runs in a forked child, so ending it abruptly leaves the parent test running.
    const pid_t child = ::fork();
    if (child == 0) {
        Killer killer { count };
        work(killer);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Journal, AKillAtAnyStepOfARunLeavesEachDrawingOldOrNewWithItsOriginalKept)
{
    int count = 1;
    // Each pass kills one step later than the last; the loop ends on the first pass whose run
    // completes, so every step has been tried.
    for (;; ++count) {
        Drawings drawings;
        const bool killed = killedAt(count, [&](Killer &killer) {
            KillingHooks hooks(killer);
            // File writes and the recorder's steps share one killer, so both kinds of step are
            // counted in the same order.
            journaledRun(drawings.paths, u"station"_s, u"depot"_s, drawings.journal, &hooks,
                [&](const char *) { killer.at(); });
        });
        QList<QByteArray> after;
        for (const QString &path : drawings.paths)
            after << bytesOf(path);
        // The parent undoes whatever the killed child left behind.
        const UndoResult undone = undoRun({}, {}, drawings.journal);
        for (int i = 0; i < 3; ++i) {
            const bool changed = after[i] != drawings.before[i];
            if (!changed) {
                EXPECT_EQ(bytesOf(drawings.paths[i]), drawings.before[i]) << count;
                continue;
            }
            // A changed drawing must still be whole enough for the independent reader to find text
            // in it.
            EXPECT_TRUE(IndependentReader::text(drawings.paths[i]).size() > 0) << count;
            // A changed drawing is put back, unless the kill came between its save and its
            // record: it is then told, and its original stays in the journal.
            const auto told = std::find_if(undone.drawings.begin(), undone.drawings.end(),
                [&](const UndoneDrawing &drawing) { return drawing.path == drawings.paths[i]; });
            ASSERT_NE(told, undone.drawings.end())
                << count << ": " << undone.details().toStdString();
            if (told->result == UndoneDrawing::Result::PutBack) {
                EXPECT_EQ(bytesOf(drawings.paths[i]), drawings.before[i]) << count;
            } else {
                EXPECT_EQ(told->result, UndoneDrawing::Result::Failed) << count;
                EXPECT_TRUE(told->reason.contains(u"stopped before it recorded what it wrote"_s));
                // The reason ends with the path of the kept original, after this marker.
                const QString kept = told->reason.section(u"its original kept as "_s, 1);
                EXPECT_EQ(bytesOf(kept), drawings.before[i]) << count;
            }
        }
        if (!killed)
            break;
    }
    // The steps of two saves and their records were all tried.
    EXPECT_GT(count, 10);
}

TEST(Journal, AKillAtAnyStepOfAnUndoLeavesEachDrawingOldOrNewAndTheUndoGoesOn)
{
    int count = 1;
    for (;; ++count) {
        Drawings drawings;
        // Each pass starts from a complete run, so the undo below always has two drawings to put
        // back.
        ASSERT_EQ(journaledRun(drawings.paths, u"station"_s, u"depot"_s, drawings.journal), 2);
        QList<QByteArray> changed;
        for (const QString &path : drawings.paths)
            changed << bytesOf(path);
        const bool killed = killedAt(count, [&](Killer &killer) {
            KillingHooks hooks(killer);
            UndoOptions options;
            options.hooks = &hooks;
            options.beforeStep = [&](const char *) {
                killer.at();
            };
            // With the killer in both the file hooks and beforeStep, the undo is stopped at its
            // count-th step.
            undoRun({}, options, drawings.journal);
        });
        for (int i = 0; i < 3; ++i) {
            const QByteArray now = bytesOf(drawings.paths[i]);
            // Each drawing is either the original or the run's result, never something in between.
            EXPECT_TRUE(now == drawings.before[i] || now == changed[i]) << count << " " << i;
        }
        const UndoResult rest = undoRun({}, {}, drawings.journal);
        if (killed || !rest.refusal.isEmpty()) {
            // Killed before it removed the run: the next undo ends the work.
            EXPECT_TRUE(rest.removed || rest.refusal == u"There is no run to undo."_s)
                << count << ": " << rest.details().toStdString();
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bytesOf(drawings.paths[i]), drawings.before[i]) << count << " " << i;
        // After the second undo, no run is left in the journal whichever step the kill hit.
        EXPECT_TRUE(Journal::heldRuns(drawings.journal).empty()) << count;
        if (!killed)
            break;
    }
    // More than 8 kill points show that the undo's steps were each tried.
    EXPECT_GT(count, 8);
}

} // namespace
