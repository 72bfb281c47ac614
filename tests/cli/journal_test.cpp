/*
 * Runs the program as a separate process over a folder of two copies of one fixture drawing.
 * XDG_STATE_HOME points into the test's temporary folder, so every run reads and writes a journal
 * of its own. The tests check that a run is listed by --runs and put back by --undo, and that an
 * undo leaves a drawing changed since and ends with status 1. They also cover runs that keep no
 * journal, backups, and the journal's hidden folder inside a drawings folder. The last test calls
 * parseOptions directly to check how --undo and --runs combine with other arguments.
 */
#include "independentreader.h"
#include "testdrawings.h"
#include "testnames.h"

#include "cli/options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The exit code stays -1 only if nothing assigns it.
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Drawings in a folder of their own, and brimwell-cli run with a state folder of its own.
struct JournaledFolder
{
    // Copies the fixture twice, as a.vsdx and b.vsdx, and records their bytes in the same order,
    // so before[i] belongs to paths[i].
    JournaledFolder()
    {
        EXPECT_TRUE(QDir().mkpath(folder()));
        for (const QString &name : { u"a.vsdx"_s, u"b.vsdx"_s }) {
            paths << TestDrawings::copy(TestDrawings::fixture(u"background-page.vsdx"_s),
                folder() + QLatin1Char('/') + name);
        }
        for (const QString &path : paths)
            before << bytesOf(path);
    }
    QString folder() const { return dir.filePath(u"drawings"_s); }
    // Lies below the state folder given as XDG_STATE_HOME, where the runs keep their journal.
    QString journal() const { return dir.filePath(u"state/brimwell/runs"_s); }

    CliRun run(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Each fixture's runs use a state folder inside its own temporary folder, so tests never
        // share a journal.
        environment.insert(u"XDG_STATE_HOME"_s, dir.filePath(u"state"_s));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(BRIMWELL_CLI), arguments);
        // Closing standard input at once means a process that reads it sees end of input instead
        // of waiting.
        process.closeWriteChannel();
        // Waits at most five minutes; on a timeout the expectation fails and whatever output there
        // is gets returned.
        EXPECT_TRUE(process.waitForFinished(300000));
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()) };
    }
    // The drawings folder always comes last, after any extra options.
    CliRun replace(const QString &find, const QString &replace, QStringList more = {}) const
    {
        return run(QStringList { u"--find"_s, find, u"--replace"_s, replace } + more
            + QStringList { folder() });
    }

    // Declared after the constructor, but still built before the constructor body runs, which
    // already uses it through folder().
    QTemporaryDir dir;
    QStringList paths;
    QList<QByteArray> before;
};

TEST(CliJournal, ARunIsListedAndItsUndoPutsTheDrawingsBack)
{
    JournaledFolder drawings;
    // Changes both drawings, so the journaled run lists 2 drawings.
    const CliRun done = drawings.replace(u"station"_s, u"depot"_s);
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_TRUE(IndependentReader::text(drawings.paths[0]).contains(u"Pump depot – Süd"_s));

    const CliRun runs = drawings.run({ u"--runs"_s });
    EXPECT_EQ(runs.exitCode, 0) << runs.err.toStdString();
    // Matches the run's id, a time stamp, the find and replace texts, the count of changed
    // drawings and the space held.
    const QRegularExpression line(
        u"^\\d{8}-\\d{6}  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  "
        "\"station\" → \"depot\"  2 drawings changed, [0-9.]+ kB held\n"_s);
    EXPECT_TRUE(line.match(runs.out).hasMatch()) << runs.out.toStdString();
    EXPECT_TRUE(runs.out.contains(u"1 run held"_s)) << runs.out.toStdString();

    // With no id given, the only run held is the one undone.
    const CliRun undone = drawings.run({ u"--undo"_s });
    EXPECT_EQ(undone.exitCode, 0) << undone.err.toStdString();
    EXPECT_TRUE(undone.out.contains(drawings.paths[0] + u": put back\n"_s))
        << undone.out.toStdString();
    EXPECT_TRUE(undone.out.contains(u"2 drawings put back, 0 changed since and left, 0 failed. "
                                    "The run has left the journal."_s))
        << undone.out.toStdString();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(bytesOf(drawings.paths[i]), drawings.before[i]) << i;
    EXPECT_TRUE(IndependentReader::text(drawings.paths[0]).contains(u"Pump station – Süd"_s));

    // After the undo the run has left the journal, so the listing holds none.
    const CliRun empty = drawings.run({ u"--runs"_s });
    EXPECT_TRUE(empty.out.startsWith(u"The journal holds no run ("_s + drawings.journal()))
        << empty.out.toStdString();
    const CliRun nothing = drawings.run({ u"--undo"_s });
    // A second undo finds nothing and ends with status 1 and a single message.
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_EQ(nothing.err, u"brimwell-cli: There is no run to undo.\n"_s);
}

TEST(CliJournal, ADrawingChangedSinceIsLeftToldAndTheUndoEndsWithStatus1)
{
    JournaledFolder drawings;
    ASSERT_EQ(drawings.replace(u"station"_s, u"depot"_s).exitCode, 0);
    // The run's id is the first space-separated field of the listing.
    const QString id = drawings.run({ u"--runs"_s }).out.section(u' ', 0, 0);
    // Another program writes the first drawing afterwards.
    ASSERT_EQ(drawings
                  .run({ u"--no-journal"_s, u"--find"_s, u"depot"_s, u"--replace"_s, u"yard"_s,
                      drawings.paths[0] })
                  .exitCode,
        0);
    // The first drawing as the other run left it; the undo must not touch it.
    const QByteArray later = bytesOf(drawings.paths[0]);

    const CliRun undone = drawings.run({ u"--undo"_s, id });
    EXPECT_EQ(undone.exitCode, 1);
    EXPECT_EQ(undone.err, drawings.paths[0] + u": changed since that run; left as it is\n"_s);
    EXPECT_TRUE(undone.out.contains(u"1 drawing put back, 1 changed since and left"_s))
        << undone.out.toStdString();
    EXPECT_EQ(bytesOf(drawings.paths[0]), later);
    // The second drawing, unchanged since, is still put back.
    EXPECT_EQ(bytesOf(drawings.paths[1]), drawings.before[1]);
    // The run leaves the journal even though one drawing was left as it was.
    EXPECT_TRUE(drawings.run({ u"--runs"_s }).out.startsWith(u"The journal holds no run"_s));
}

struct Unjournaled
{
    const char *name;
    QStringList options;
};

// Lets gtest show a case by its name.
void PrintTo(const Unjournaled &run, std::ostream *out)
{
    *out << run.name;
}

class CliWithoutJournal : public testing::TestWithParam<Unjournaled>
{
};

TEST_P(CliWithoutJournal, keepsNoOriginal)
{
    JournaledFolder drawings;
    QStringList options = GetParam().options;
    // OUT stands in the options for an out folder inside the test's temporary folder.
    options.replaceInStrings(u"OUT"_s, drawings.dir.filePath(u"out"_s));
    const CliRun done = drawings.replace(u"station"_s, u"depot"_s, options);
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_TRUE(drawings.run({ u"--runs"_s }).out.startsWith(u"The journal holds no run"_s));
    EXPECT_TRUE(QDir(drawings.journal()).isEmpty());
}

// Three runs that must save without writing anything to the journal.
const Unjournaled unjournaled[] = {
    { "--no-journal", { u"--no-journal"_s } },
    { "a dry run", { u"--dry-run"_s } },
    { "a run into --output", { u"--output"_s, u"OUT"_s } },
};

INSTANTIATE_TEST_SUITE_P(
    CliJournal, CliWithoutJournal, testing::ValuesIn(unjournaled), TestNames::BySentence());

TEST(CliJournal, ABackupIsTheOriginalTheJournalKeepsAndItStays)
{
    JournaledFolder drawings;
    ASSERT_EQ(
        drawings.replace(u"station"_s, u"depot"_s, { u"--backup"_s, u".orig"_s }).exitCode, 0);
    EXPECT_EQ(bytesOf(drawings.paths[0] + u".orig"_s), drawings.before[0]);
    const CliRun undone = drawings.run({ u"--undo"_s });
    EXPECT_EQ(undone.exitCode, 0) << undone.err.toStdString();
    EXPECT_EQ(bytesOf(drawings.paths[0]), drawings.before[0]);
    // The undo restores the drawing and keeps the backup, whose bytes are the original.
    EXPECT_EQ(bytesOf(drawings.paths[0] + u".orig"_s), drawings.before[0]);
}

TEST(CliJournal, AFolderRunLeavesTheJournalsHiddenFolderOut)
{
    JournaledFolder drawings;
    // A copy kept where a journal run in the drawings folder would be. The folder run must neither
    // list nor change it.
    const QString kept = drawings.folder() + u"/.brimwell-runs/20260101-000000/1-a.vsdx"_s;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).path()));
    TestDrawings::copy(drawings.paths[0], kept);
    const CliRun done = drawings.replace(u"station"_s, u"depot"_s, { u"--no-journal"_s });
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_FALSE(done.out.contains(u".brimwell-runs"_s)) << done.out.toStdString();
    EXPECT_EQ(bytesOf(kept), drawings.before[0]);
}

TEST(CliJournal, UndoAndRunsStandAlone)
{
    struct Case
    {
        QStringList arguments;
        QString error;
        // nullopt means --undo was not asked for; an empty string means --undo with no id.
        std::optional<QString> undo;
    };
    const Case cases[] = {
        { { u"--undo"_s }, {}, u""_s },
        { { u"--undo"_s, u"20261214-050000"_s }, {}, u"20261214-050000"_s },
        { { u"--undo=20261214-050000"_s }, {}, u"20261214-050000"_s },
        { { u"--undo"_s, u"--lock-wait"_s, u"5"_s }, {}, u""_s },
        { { u"--undo"_s, u"--find"_s, u"x"_s, u"--replace"_s, u"y"_s },
            u"--undo takes no find text and no drawings: it works on the journal of earlier runs"_s,
            u""_s },
        { { u"--runs"_s, u"a.vsdx"_s },
            u"--runs takes no find text and no drawings: it works on the journal of earlier runs"_s,
            std::nullopt },
        { { u"--runs"_s, u"--undo"_s }, u"--undo and --runs are asked for one at a time"_s, u""_s },
    };
    for (const Case &given : cases) {
        const ParsedOptions parsed = parseOptions(given.arguments);
        EXPECT_EQ(parsed.error, given.error) << given.arguments.join(u' ').toStdString();
        // The undo value is checked only where parsing succeeded.
        if (given.error.isEmpty()) {
            EXPECT_EQ(parsed.options.undo, given.undo) << given.arguments.join(u' ').toStdString();
        }
    }
}

} // namespace
