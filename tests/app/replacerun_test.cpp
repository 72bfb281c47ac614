/*
 * Tests ReplaceRun, the run that goes through the rows of the file list and, for each drawing in
 * turn, updates the progress bar, pumps events, sets the busy pointer, then has an application
 * replace the find text by the replace text and save. FakeWindow serves as both the run's inputs
 * and its display, and it logs each display call and the first line of each message in order.
 * FakeAutomation keeps a transcript of the application calls, and most tests compare that log and
 * transcript with the expected sequence. The onEvents hook runs inside each processEvents, which
 * is how tests act in the middle of a run: they change inputs, remove rows, close the window or
 * start the run again. The last two tests use real drawing files with the direct application
 * factory and the preview run, to check an Apply that is limited to ticked rows.
 */
#include "app/replacerun.h"

#include "app/previewrun.h"
#include "app/replacerundisplay.h"
#include "app/replaceruninputs.h"
#include "core/errorreport.h"
#include "core/failure.h"
#include "engine/direct/directapplicationfactory.h"
#include "engine/procedures/systemwaiter.h"
#include "fakeautomation.h"
#include "independentreader.h"
#include "run/approvedchanges.h"
#include "run/drawingjob.h"
#include "scriptedprompter.h"
#include "scriptedwaiter.h"
#include "sets/stringlistsetssource.h"
#include "testdrawings.h"

#include "qstringprinter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Brimwell"_s;

// The main window as the run sees it: plain fields for its controls, and a log of what the
// run shows, messages included, in the order it shows them.
class FakeWindow final : public ReplaceRunInputs, public ReplaceRunDisplay
{
public:
    int rowCount() const override { return int(rows.size()); }

    // Rows are numbered from 1, so failingRow 0 never matches. That row alone throws a Failure,
    // and any row outside 1..size gives nullopt, as a row that was removed during the run does.
    std::optional<QString> rowText(int row) const override
    {
        if (failingRow == row)
            throw Failure(u"Invalid property value"_s);
        if (row < 1 || row > rows.size())
            return std::nullopt;
        return rows.at(row - 1);
    }

    int selectedTab() const override { return tab; }
    QString findText() const override { return text1; }
    QString replaceText() const override { return text2; }
    const SetsSource &sets() const override { return setsList; }
    bool matchCase() const override { return check2; }
    bool programEnding() const override { return closed; }

    // Each display setter records its value for later checks and also appends a line to the log,
    // so tests can check the order as well as the end state.
    void setProgressValue(int percent) override
    {
        progressValue = percent;
        log << u"value "_s + QString::number(percent);
    }

    void setProgressText(const QString &text) override
    {
        progressText = text;
        log << u"text "_s + text;
    }

    void setBusyPointer(bool on) override
    {
        busy = on;
        log << (on ? u"busy"_s : u"default pointer"_s);
    }

    // The only point at which a test can act during a run: the log line is written first, then the
    // hook runs.
    void processEvents() override
    {
        log << u"events"_s;
        if (onEvents)
            onEvents();
    }

    QStringList rows;
    int failingRow = 0;
    // Tab 0 replaces text1 by text2, tab 1 uses setsList, and the tests expect any other value to
    // process nothing.
    int tab = 0;
    QString text1;
    QString text2;
    StringListSetsSource setsList;
    bool check2 = false;
    bool closed = false;

    int progressValue = 0;
    // Starts with the text the run puts back at the end, so a test can tell whether the run
    // changed it.
    QString progressText = u"Progress Bar"_s;
    bool busy = false;
    // Empty by default, in which case processEvents only logs.
    std::function<void()> onEvents;

    ScriptedPrompter prompter;
    QStringList log;
};

FakeDrawing oneText(const QString &text)
{
    return FakeDrawing { { FakePage { { FakeShape { 1, text, QString(), {} } } } } };
}

class ReplaceRunTest : public ::testing::Test
{
protected:
    // Only the text before the first "\r\n" is logged, so a warning followed by a question appears
    // as its first sentence alone, and error reports appear by their first line.
    ReplaceRunTest()
    {
        window.prompter.acknowledgeNotices();
        window.prompter.setMessageListener([this](const QString &text) {
            window.log << u"message "_s + text.section(u"\r\n"_s, 0, 0);
        });
    }

    // Three drawings in one folder, each holding the text "Foo".
    void addThreeFiles()
    {
        for (const QString &name : { u"a.vsdx"_s, u"b.vsdx"_s, u"c.vsdx"_s }) {
            fake.addFile(u"/d/"_s + name, oneText(u"Foo"_s));
            window.rows << u"/d/"_s + name;
        }
    }

    // The text of the first shape on the first page, which is the only shape oneText creates.
    QString storedText(const QString &path) const
    {
        return fake.file(path).pages.at(0).shapes.at(0).text;
    }

    // The log without the engine's lines.
    QStringList displayLog() const
    {
        QStringList lines;
        for (const QString &line : window.log) {
            if (!line.startsWith(u"engine "_s))
                lines << line;
        }
        return lines;
    }

    FakeWindow window;
    FakeAutomation fake;
    ScriptedWaiter waiter;
    // Declared after window, fake and waiter, so the objects it takes by reference are built
    // before it and destroyed after it.
    ReplaceRun run { window, window, fake, window.prompter, waiter, title };
};

// The report the run gives for a failure at the given line, under its button-click location.
QString runReport(int line, const QString &description)
{
    return errorReportText(
        description, locationText(u"Skelder"_s, u"Form1"_s, u"PushButton7_Click"_s), line);
}

} // namespace

// The percent is row / count * 100 computed in double and truncated: 2 of 3 gives 66.66… and so
// 66; 29 of 100 gives 28.999… and so 28; 1 of 32767 gives 0.0030… and so 0. A count of 0 throws
// Failure.
TEST(ReplaceRunProgress, IsTheWholePartOfTheShareInDoublePrecision)
{
    const struct
    {
        int row;
        int count;
        int percent;
    } cases[] = {
        { 1, 3, 33 },
        { 2, 3, 66 },
        { 3, 3, 100 },
        { 1, 4, 25 },
        { 2, 4, 50 },
        { 3, 4, 75 },
        { 4, 4, 100 },
        { 1, 1, 100 },
        { 1, 7, 14 },
        // 29 / 100 * 100 is 28.999999999999996 in double precision.
        { 29, 100, 28 },
        { 57, 100, 56 },
        { 1, 32767, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " of " + std::to_string(c.count));
        EXPECT_EQ(ReplaceRun::progressPercent(c.row, c.count), c.percent);
    }
    EXPECT_THROW(ReplaceRun::progressPercent(1, 0), Failure);
}

// With no rows, the run shows one notice (OK, no icon) and makes no application call at all, not
// even the look for a running instance.
TEST_F(ReplaceRunTest, AnEmptyListOnlySaysNoFilesAdded)
{
    run.start();

    EXPECT_EQ(window.log, QStringList { u"message No files added."_s });
    ASSERT_EQ(window.prompter.records().size(), 1u);
    const PromptRecord &record = window.prompter.records()[0];
    EXPECT_EQ(record.title, title);
    EXPECT_EQ(record.buttons, MessageButtons::Ok);
    EXPECT_EQ(record.icon, MessageIcon::None);
    // Not even the running Visio was looked for.
    EXPECT_TRUE(fake.transcriptLines().isEmpty());
    EXPECT_FALSE(run.isRunning());
}

// Each file shows, in order, its percent, its name, an event pump and the busy pointer, so the
// percent is that of the file about to be processed (1 of 3 gives 33). After the last file, the
// pointer, the bar and its text are reset before the closing message. With matchCase false, "foo"
// matches the stored "Foo".
TEST_F(ReplaceRunTest, ThreeFilesShowTheirProgressAndTheBarIsResetBeforeDone)
{
    addThreeFiles();
    window.text1 = u"foo"_s;
    window.text2 = u"Bar"_s;
    run.start();

    EXPECT_EQ(displayLog(),
        QStringList({ u"value 33"_s, u"text Processing: a.vsdx"_s, u"events"_s, u"busy"_s,
            u"value 66"_s, u"text Processing: b.vsdx"_s, u"events"_s, u"busy"_s, u"value 100"_s,
            u"text Processing: c.vsdx"_s, u"events"_s, u"busy"_s, u"default pointer"_s,
            u"value 0"_s, u"text Progress Bar"_s, u"message Done."_s }));
    EXPECT_EQ(window.prompter.records().back().title, title);
    for (const QString &name : { u"a"_s, u"b"_s, u"c"_s })
        EXPECT_EQ(storedText(u"/d/"_s + name + u".vsdx"_s), u"Bar"_s);
    // One application at a time, each quit before the next.
    EXPECT_EQ(fake.transcript().count(u"create"_s), 3);
    EXPECT_EQ(fake.mostLiveApplications(), 1);
    EXPECT_EQ(fake.liveApplications(), 0);
    EXPECT_FALSE(window.busy);
    EXPECT_FALSE(run.isRunning());
}

TEST_F(ReplaceRunTest, EachFileIsProcessedWhileTheBarShowsIt)
{
    addThreeFiles();
    fake.setListener([&](const QString &line) { window.log << u"engine "_s + line; });
    run.start();

    // indexOf returns -1 if the open never happened, so the ASSERT stops the test before mid reads
    // outside the log.
    const qsizetype openB = window.log.indexOf(u"engine open /d/b.vsdx"_s);
    ASSERT_GT(openB, 0);
    // The five lines before b's open show that its application is created and hidden only after
    // its progress lines have been shown. The first quit, which is a's, comes before b's 66
    // percent.
    EXPECT_EQ(window.log.mid(openB - 5, 5),
        QStringList({ u"text Processing: b.vsdx"_s, u"events"_s, u"busy"_s, u"engine create"_s,
            u"engine hide"_s }));
    EXPECT_LT(window.log.indexOf(u"engine quit"_s), window.log.indexOf(u"value 66"_s));
}

TEST_F(ReplaceRunTest, APathWithoutASeparatorIsShownWhole)
{
    fake.addFile(u"plan.vsdx"_s, oneText(u"x"_s));
    window.rows << u"plan.vsdx"_s;
    run.start();

    EXPECT_TRUE(window.log.contains(u"text Processing: plan.vsdx"_s));
}

// A running instance with the name the run looks for brings up a Yes/No warning. Answering No ends
// the run after only looking at that instance, with the rows, the bar text and the pointer as they
// were.
TEST_F(ReplaceRunTest, AnsweringNoToTheVisioWarningChangesNothing)
{
    addThreeFiles();
    window.text1 = u"Foo"_s;
    fake.setRunningInstance(u"Microsoft Visio"_s);
    window.prompter.answerMessage(MessageAnswer::No);
    run.start();

    EXPECT_EQ(window.log,
        QStringList { u"message Visio may be open. It is recommended that you "
                      u"close Visio first."_s });
    const PromptRecord &record = window.prompter.records().at(0);
    EXPECT_EQ(record.title, title);
    EXPECT_EQ(record.text,
        u"Visio may be open. It is recommended that you close Visio first."
        u"\r\n\r\nWould you like to proceed anyway?"_s);
    EXPECT_EQ(record.buttons, MessageButtons::YesNo);
    EXPECT_EQ(record.icon, MessageIcon::None);
    // The running instance is only looked at.
    EXPECT_EQ(fake.transcript(), u"attach"_s);
    EXPECT_EQ(window.rows.size(), 3);
    EXPECT_EQ(window.progressText, u"Progress Bar"_s);
    EXPECT_FALSE(window.busy);
    EXPECT_FALSE(run.isRunning());
}

TEST_F(ReplaceRunTest, AnsweringYesToTheVisioWarningRunsAsUsual)
{
    addThreeFiles();
    window.text1 = u"Foo"_s;
    window.text2 = u"Bar"_s;
    fake.setRunningInstance(u"Microsoft Visio"_s);
    window.prompter.answerMessage(MessageAnswer::Yes);
    run.start();

    EXPECT_EQ(storedText(u"/d/c.vsdx"_s), u"Bar"_s);
    EXPECT_EQ(window.log.last(), u"message Done."_s);
}

TEST_F(ReplaceRunTest, AFailingLookAtTheRunningInstanceIsReportedAndNothingIsTouched)
{
    addThreeFiles();
    fake.setRunningInstance(u"Microsoft Visio"_s);
    fake.failOn(u"name"_s, u"The remote server machine does not exist"_s);
    run.start();

    EXPECT_EQ(window.prompter.messageTexts(),
        QStringList { runReport(104, u"The remote server machine does not exist"_s) });
    EXPECT_FALSE(fake.transcript().contains(u"open"_s));
    EXPECT_FALSE(run.isRunning());
}

// The name must match exactly; a longer name gets no warning, so the only message is the closing
// notice.
TEST_F(ReplaceRunTest, AnInstanceWithAnotherNameIsNotVisio)
{
    addThreeFiles();
    fake.setRunningInstance(u"Microsoft Visio Viewer"_s);
    run.start();

    EXPECT_EQ(window.prompter.messageTexts(), QStringList { u"Done."_s });
}

// The hook fires once per file, but the count stops the clicks at two. Both clicks land while the
// run is going, and because the replacement contains the find text, any second pass would have
// doubled "FooFoo" again.
TEST_F(ReplaceRunTest, ASecondClickDuringARunDoesNothing)
{
    addThreeFiles();
    window.text1 = u"Foo"_s;
    window.text2 = u"FooFoo"_s;
    int clicks = 0;
    // Two impatient clicks while the first files are shown.
    window.onEvents = [&] {
        EXPECT_TRUE(run.isRunning());
        if (clicks < 2) {
            ++clicks;
            run.start();
        }
    };
    run.start();

    EXPECT_EQ(clicks, 2);
    // Each file was replaced once: a second run would have doubled the text again.
    EXPECT_EQ(storedText(u"/d/b.vsdx"_s), u"FooFoo"_s);
    EXPECT_EQ(fake.transcript().count(u"open"_s), 3);
    EXPECT_EQ(window.prompter.messageTexts(), QStringList { u"Done."_s });
    EXPECT_FALSE(run.isRunning());
}

// The second pump happens while b is shown but before its application is created, so only a is
// changed. No application is left alive, and no message, not even the closing notice, is shown.
TEST_F(ReplaceRunTest, ClosingTheWindowStopsTheRunBeforeItsNextFile)
{
    addThreeFiles();
    window.text1 = u"Foo"_s;
    window.text2 = u"Bar"_s;
    int pumped = 0;
    // The window is closed while the second file is shown, before it is begun.
    window.onEvents = [&] {
        if (++pumped == 2)
            window.closed = true;
    };
    run.start();

    EXPECT_EQ(storedText(u"/d/a.vsdx"_s), u"Bar"_s);
    EXPECT_EQ(storedText(u"/d/b.vsdx"_s), u"Foo"_s);
    EXPECT_EQ(storedText(u"/d/c.vsdx"_s), u"Foo"_s);
    EXPECT_EQ(fake.liveApplications(), 0);
    EXPECT_TRUE(window.prompter.messageTexts().isEmpty());
    EXPECT_FALSE(run.isRunning());
}

// The four messages are the notice for the empty list, the warning that was declined, the warning
// again and the closing notice. No unused answers shows that both scripted answers were used, so
// each start ran again after the one before it ended.
TEST_F(ReplaceRunTest, TheRunFlagIsClearedOnEveryPath)
{
    run.start(); // empty list
    window.rows << u"/d/a.vsdx"_s;
    fake.addFile(u"/d/a.vsdx"_s, oneText(u"x"_s));
    fake.setRunningInstance(u"Microsoft Visio"_s);
    window.prompter.answerMessage(MessageAnswer::No);
    run.start(); // declined
    window.prompter.answerMessage(MessageAnswer::Yes);
    run.start(); // finished

    EXPECT_EQ(window.prompter.messageTexts().size(), 4);
    EXPECT_EQ(window.prompter.messageTexts().last(), u"Done."_s);
    EXPECT_EQ(window.prompter.unusedAnswers(), 0);
    EXPECT_FALSE(run.isRunning());
}

TEST_F(ReplaceRunTest, AnUnopenableFileInTheMiddleIsReportedAndTheNextFilesAreProcessed)
{
    addThreeFiles();
    window.text1 = u"Foo"_s;
    window.text2 = u"Bar"_s;
    fake.failOn(u"open /d/b.vsdx"_s, u"The file is damaged"_s);
    run.start();

    EXPECT_EQ(storedText(u"/d/a.vsdx"_s), u"Bar"_s);
    EXPECT_EQ(storedText(u"/d/b.vsdx"_s), u"Foo"_s);
    EXPECT_EQ(storedText(u"/d/c.vsdx"_s), u"Bar"_s);
    EXPECT_FALSE(fake.transcript().contains(u"save /d/b.vsdx"_s));
    // The failed open is shown, named by the drawing; the 20 steps it brought down after it,
    // to the failed close, are counted with the result.
    const QStringList messages = window.prompter.messageTexts();
    const QString location = locationText(u"Skelder"_s, u"Visio1"_s, u"ReplaceByFileXY"_s);
    EXPECT_EQ(messages,
        QStringList(
            { errorReportText(u"\"b.vsdx\": The file is damaged"_s, location, 104), u"Done."_s }));
    EXPECT_EQ(window.prompter.records().back().details,
        u"3 drawings processed: 2 changed, 0 unchanged, 1 failed; 2 replacements in all.\n"
        u"20 follow-on reports of the failed drawings were counted, not shown.\n\n"
        u"/d/a.vsdx: changed, 1 replacement\n"
        u"/d/b.vsdx: failed: \"b.vsdx\": The file is damaged (and 20 follow-on reports)\n"
        u"/d/c.vsdx: changed, 1 replacement\n"_s);
    EXPECT_TRUE(displayLog().contains(u"value 100"_s));
}

// The row count is read again for each file. After the first pump the list has 2 rows, so b shows
// 2 of 2, that is 100, and the loop ends before row 3.
TEST_F(ReplaceRunTest, ARowThatCanNoLongerBeReadIsSkippedNotReplacedByAnother)
{
    addThreeFiles();
    // While the first file is shown, the last row goes away.
    window.onEvents = [&] {
        if (window.rows.size() == 3)
            window.rows.removeLast();
    };
    run.start();

    EXPECT_EQ(fake.transcript().count(u"open"_s), 2);
    EXPECT_TRUE(fake.transcript().contains(u"open /d/a.vsdx"_s));
    EXPECT_TRUE(fake.transcript().contains(u"open /d/b.vsdx"_s));
    EXPECT_EQ(displayLog(),
        QStringList({ u"value 33"_s, u"text Processing: a.vsdx"_s, u"events"_s, u"busy"_s,
            u"value 100"_s, u"text Processing: b.vsdx"_s, u"events"_s, u"busy"_s,
            u"default pointer"_s, u"value 0"_s, u"text Progress Bar"_s, u"message Done."_s }));
}

TEST_F(ReplaceRunTest, ARowThatFailsToReadIsReportedAndSkipped)
{
    addThreeFiles();
    window.failingRow = 2;
    run.start();

    EXPECT_EQ(window.prompter.messageTexts(),
        QStringList({ runReport(108, u"Invalid property value"_s), u"Done."_s }));
    EXPECT_FALSE(fake.transcript().contains(u"open /d/b.vsdx"_s));
    EXPECT_EQ(fake.transcript().count(u"open"_s), 2);
}

// Pump 2 comes while b is shown and before its replacement, so b gets "Changed". Pump 3 switches c
// to the sets tab, whose list maps "Foo" to "Sets".
TEST_F(ReplaceRunTest, TheTabAndTheTextsAreReadAnewForEveryFile)
{
    addThreeFiles();
    window.text1 = u"Foo"_s;
    window.text2 = u"Pair"_s;
    window.setsList = StringListSetsSource({ u"Foo"_s }, { u"Sets"_s });
    int pumped = 0;
    window.onEvents = [&] {
        ++pumped;
        if (pumped == 2)
            window.text2 = u"Changed"_s;
        if (pumped == 3)
            window.tab = 1;
    };
    run.start();

    EXPECT_EQ(storedText(u"/d/a.vsdx"_s), u"Pair"_s);
    EXPECT_EQ(storedText(u"/d/b.vsdx"_s), u"Changed"_s);
    EXPECT_EQ(storedText(u"/d/c.vsdx"_s), u"Sets"_s);
}

// With matchCase on, "foo" does not match a's "Foo". Unticking it at b's pump lets b and c match
// without regard to case.
TEST_F(ReplaceRunTest, MatchCaseIsReadFromTheWindowWhileTheRunGoesOn)
{
    addThreeFiles();
    window.text1 = u"foo"_s;
    window.text2 = u"x"_s;
    window.check2 = true;
    int pumped = 0;
    // Unticked while the second file is shown.
    window.onEvents = [&] {
        if (++pumped == 2)
            window.check2 = false;
    };
    run.start();

    EXPECT_EQ(storedText(u"/d/a.vsdx"_s), u"Foo"_s);
    EXPECT_EQ(storedText(u"/d/b.vsdx"_s), u"x"_s);
    EXPECT_EQ(storedText(u"/d/c.vsdx"_s), u"x"_s);
}

// An unknown tab opens nothing, yet the run still reaches its closing notice.
TEST_F(ReplaceRunTest, AnUnknownTabProcessesNothingButTheRunEnds)
{
    addThreeFiles();
    window.tab = 2;
    run.start();

    EXPECT_FALSE(fake.transcript().contains(u"open"_s));
    EXPECT_EQ(window.log.last(), u"message Done."_s);
}

TEST_F(ReplaceRunTest, WithoutVisioEveryFileReportsItsSeriesAndTheRunEnds)
{
    addThreeFiles();
    fake.failOn(u"create"_s, u"ActiveX component can't create object"_s);
    run.start();

    // One report per drawing, each naming its drawing.
    const QString location = locationText(u"Skelder"_s, u"Visio1"_s, u"ReplaceByFileXY"_s);
    QStringList expected;
    for (const QString &name : { u"a.vsdx"_s, u"b.vsdx"_s, u"c.vsdx"_s })
        expected << errorReportText(
            u"\""_s + name + u"\": ActiveX component can't create object"_s, location, 100);
    EXPECT_EQ(window.prompter.messageTexts(), expected + QStringList { u"Done."_s });
    EXPECT_EQ(run.result().count(u"failed"_s), 3);
    // Only the look for a running Visio precedes the attempts.
    EXPECT_EQ(fake.transcript(),
        u"attach (failed) | create (failed) | create (failed) | create (failed)"_s);
}

// The stop is asked for from inside b's open, so b is still replaced, saved and closed and its
// application quit, but c is never opened. The details name where the run stopped, and the bar and
// pointer are reset.
TEST_F(ReplaceRunTest, AStopAskedForDuringADrawingEndsTheRunOnceThatDrawingIsSaved)
{
    addThreeFiles();
    window.text1 = u"Foo"_s;
    window.text2 = u"Bar"_s;
    // Asked while the second drawing is open: it is still finished and saved.
    fake.setListener([&](const QString &line) {
        if (line == u"open /d/b.vsdx"_s)
            run.requestStop();
    });
    run.start();

    EXPECT_EQ(storedText(u"/d/a.vsdx"_s), u"Bar"_s);
    EXPECT_EQ(storedText(u"/d/b.vsdx"_s), u"Bar"_s);
    EXPECT_EQ(storedText(u"/d/c.vsdx"_s), u"Foo"_s);
    EXPECT_FALSE(fake.transcript().contains(u"open /d/c.vsdx"_s));
    EXPECT_TRUE(fake.transcript().endsWith(u"save /d/b.vsdx | close | quit"_s));
    EXPECT_EQ(window.log.last(), u"message Done."_s);
    EXPECT_TRUE(window.prompter.records().back().details.startsWith(
        u"2 drawings processed: 2 changed, 0 unchanged, 0 failed; 2 replacements in all.\n"
        u"Stopped after b.vsdx as asked; 1 drawing was not begun.\n"_s));
    EXPECT_EQ(window.progressValue, 0);
    EXPECT_FALSE(window.busy);

    // The next run begins afresh and goes to the end.
    fake.setListener({});
    run.start();
    EXPECT_FALSE(run.result().stopped);
    EXPECT_EQ(run.result().drawings.size(), 3u);
}

// A stop asked for before start is dropped, so all three drawings are opened.
TEST_F(ReplaceRunTest, AStopOutsideARunIsNotKeptForTheNext)
{
    addThreeFiles();
    run.requestStop();
    run.start();
    EXPECT_EQ(fake.transcript().count(u"open"_s), 3);
}

// Each pass answers the closing notice with Save List and gives a path. The file written must hold
// exactly the result's CSV or JSON Lines bytes, chosen by the path's extension, and must include
// the failed drawing c.
TEST_F(ReplaceRunTest, TheResultIsSavedAsTheListTheUserAsksFor)
{
    addThreeFiles();
    window.text1 = u"Foo"_s;
    window.text2 = u"Bar"_s;
    fake.failOn(u"open /d/c.vsdx"_s, u"The file is damaged"_s);
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QString file;
        bool json;
    } cases[] = {
        { "a .csv name gives CSV", u"list.csv"_s, false },
        { "a .jsonl name gives JSON Lines", u"list.jsonl"_s, true },
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.file);
        window.prompter.answerMessage(MessageAnswer::SaveList);
        window.prompter.answerText(path);
        run.start();
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.name;
        const QByteArray bytes = saved.readAll();
        EXPECT_EQ(bytes, c.json ? run.result().jsonLines() : run.result().csv()) << c.name;
        EXPECT_TRUE(bytes.contains("/d/c.vsdx")) << c.name;
        EXPECT_EQ(window.prompter.records().back().kind, u"saveFile"_s) << c.name;
    }
}

// The rows are a, b, c, then "/d/./a.vsdx" and "/d/b.vsdx" again. The later rows name drawings
// already processed, so they are skipped, and each skip keeps the path of the earlier row; the
// dotted path still counts as the same drawing as "/d/a.vsdx".
TEST_F(ReplaceRunTest, ADrawingListedTwiceIsProcessedAtItsFirstRowAndTheLaterOneIsNamedSkipped)
{
    addThreeFiles();
    window.rows << u"/d/./a.vsdx"_s << u"/d/b.vsdx"_s;
    window.text1 = u"Foo"_s;
    window.text2 = u"Foo Group"_s;
    run.start();

    // Replaced once: a second pass would have made "Foo Group Group".
    EXPECT_EQ(storedText(u"/d/a.vsdx"_s), u"Foo Group"_s);
    EXPECT_EQ(storedText(u"/d/b.vsdx"_s), u"Foo Group"_s);
    const RunResult &result = run.result();
    EXPECT_EQ(result.drawings.size(), 3u);
    ASSERT_EQ(result.skipped.size(), 2u);
    EXPECT_EQ(result.skipped[0].path, u"/d/./a.vsdx"_s);
    EXPECT_EQ(result.skipped[0].earlierPath, u"/d/a.vsdx"_s);
    const QString details = window.prompter.records().back().details;
    EXPECT_TRUE(details.startsWith(u"3 drawings processed: 3 changed, 0 unchanged, 0 failed"_s))
        << details.toStdString();
    EXPECT_TRUE(details.contains(
        u"2 rows named drawings processed at an earlier row, and were skipped.\n"_s))
        << details.toStdString();
    EXPECT_TRUE(details.contains(u"/d/b.vsdx: skipped, the same drawing as /d/b.vsdx\n"_s))
        << details.toStdString();
}

// A binary drawing that holds matches is named as failed in the result, with what to do and no
// box during the run; one without a match is unchanged.
TEST_F(ReplaceRunTest, BinaryDrawingsWithMatchesAreNamedAsFailedAndLeftAsTheyAre)
{
    // Binary drawings are answered by this search object: old.vsd holds one change with 2
    // replacements, and none.vsd holds none.
    FakeBinarySearch binary;
    TextChange match;
    match.page = u"Plan"_s;
    match.before = u"Foo Foo"_s;
    match.after = u"Bar Bar"_s;
    match.replacements = 2;
    binary.addDrawing(u"/d/old.vsd"_s, { match });
    binary.addDrawing(u"/d/none.vsd"_s, {});
    fake.setBinaryDrawings(&binary);
    fake.addFile(u"/d/a.vsdx"_s, oneText(u"Foo"_s));
    window.rows = { u"/d/old.vsd"_s, u"/d/a.vsdx"_s, u"/d/none.vsd"_s };
    window.text1 = u"Foo"_s;
    window.text2 = u"Bar"_s;
    run.start();

    EXPECT_EQ(window.prompter.messageTexts(), QStringList({ u"Done."_s }));
    EXPECT_EQ(window.prompter.records().back().details,
        u"3 drawings processed: 1 changed, 1 unchanged, 1 failed; 1 replacement in all.\n\n"
        u"/d/old.vsd: failed: \"old.vsd\": 2 matches in a binary drawing, not changed (binary "
        u"format: not changed; open it in Visio and save it as .vsdx to change it with "
        u"Brimwell)\n"
        u"/d/a.vsdx: changed, 1 replacement\n"
        u"/d/none.vsd: unchanged\n"_s);
    // ".vsd " with its trailing space matches only the binary drawings' paths and not ".vsdx"
    // ones, so no application call was made on a binary drawing.
    EXPECT_FALSE(fake.transcript().contains(u".vsd "_s)) << fake.transcript().toStdString();
}

namespace {

// A fixed clock, so that two writes of the same changes to the same drawing produce identical
// bytes; the byte comparisons below depend on this.
DrawingFileSettings fixedClock()
{
    DrawingFileSettings settings;
    settings.clock = [] {
        return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    };
    return settings;
}

// Gives an empty array when the file cannot be opened.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The Apply after a preview with rows unticked: on real drawings, exactly the unticked texts
// stay, the others change, a drawing with no ticked row is not opened, and each drawing holds
// the bytes the run layer's Apply writes with the same rows.
TEST(ReplaceRunApply, ChangesExactlyTheTickedRows)
{
    QTemporaryDir dir;
    const QString plan = TestDrawings::copy(
        TestDrawings::fixture(u"background-page.vsdx"_s), dir.filePath(u"run/plan.vsdx"_s));
    const QString groups = TestDrawings::copy(
        TestDrawings::fixture(u"nested-groups.vdx"_s), dir.filePath(u"run/groups.vdx"_s));
    FakeWindow window;
    window.prompter.acknowledgeNotices();
    window.rows << plan << groups;
    window.text1 = u"pump"_s;
    window.text2 = u"fan"_s;
    DirectApplicationFactory factory(fixedClock());
    SystemWaiter waiter;
    ChangePreview preview;
    // The preview gathers each drawing's change rows. Only rows of plan are ticked, minus two of
    // them, which leaves exactly two rows, so groups has no ticked row at all.
    for (const QString &path : window.rows)
        PreviewRun::previewDrawing(path, window, factory, waiter, preview);
    std::vector<ChangeRow> ticked;
    for (const ChangeRow &row : preview.changes()) {
        if (row.file == plan && row.before != u"Pump P-101"_s
            && row.before != u"Service the pump every 90 days"_s)
            ticked.push_back(row);
    }
    ASSERT_EQ(ticked.size(), 2u);
    const QByteArray groupsBefore = bytesOf(groups);

    ReplaceRun run(window, window, factory, window.prompter, waiter, title);
    // Only the two ticked rows are changed in plan. groups, which has no ticked row, is left
    // unchanged and keeps its bytes.
    run.start(ticked);

    ASSERT_EQ(run.result().drawings.size(), 2u);
    EXPECT_EQ(run.result().drawings[0].state(), u"changed"_s);
    EXPECT_EQ(run.result().drawings[0].replacements, 2);
    EXPECT_EQ(run.result().drawings[1].state(), u"unchanged"_s);
    EXPECT_EQ(IndependentReader::textLines(plan),
        (QStringList { u"fan station \u2013 Süd"_s, u"Pump P-101"_s, u"Tank T-1, fed by the fan"_s,
            u"fan station \u2013 Süd"_s, u"Service the pump every 90 days"_s,
            u"fan station \u2013 Süd"_s }));
    EXPECT_EQ(bytesOf(groups), groupsBefore);

    const QString same = TestDrawings::copy(
        TestDrawings::fixture(u"background-page.vsdx"_s), dir.filePath(u"layer/plan.vsdx"_s));
    // The same rows, pointed at a fresh copy in another folder, go straight through
    // processDrawing. The bytes it writes must equal what the run wrote to plan.
    for (ChangeRow &row : ticked)
        row.file = same;
    const ApprovedChanges approved(ticked);
    Replacement replacement;
    replacement.findText = window.text1;
    replacement.replaceText = window.text2;
    replacement.matchCase = [] {
        return false;
    };
    replacement.approved = &approved;
    ScriptedPrompter prompter;
    ASSERT_TRUE(processDrawing(same, replacement, factory, prompter, waiter).written);
    EXPECT_EQ(bytesOf(same), bytesOf(plan));
}

// A text changed between the preview and the Apply is named in the drawing's report, as the
// run shows it.
TEST(ReplaceRunApply, ATextChangedSinceThePreviewIsReported)
{
    QTemporaryDir dir;
    const QString plan = TestDrawings::copy(
        TestDrawings::fixture(u"background-page.vsdx"_s), dir.filePath(u"plan.vsdx"_s));
    FakeWindow window;
    window.prompter.acknowledgeNotices();
    window.rows << plan;
    window.text1 = u"pump"_s;
    window.text2 = u"fan"_s;
    DirectApplicationFactory factory;
    SystemWaiter waiter;
    ChangePreview preview;
    // The preview is taken first. A separate run then changes "Tank" to "Vessel" in the same file,
    // so the Tank shape no longer holds the text it had when previewed.
    PreviewRun::previewDrawing(plan, window, factory, waiter, preview);
    FakeWindow edit;
    edit.prompter.acknowledgeNotices();
    edit.rows << plan;
    edit.text1 = u"Tank"_s;
    edit.text2 = u"Vessel"_s;
    ReplaceRun(edit, edit, factory, edit.prompter, waiter, title).start();

    ReplaceRun run(window, window, factory, window.prompter, waiter, title);
    run.start(preview.changes());

    const QString said = u"\"plan.vsdx\": the text of the shape \"Tank\" (ID 2) on the page "
                         "\"Plan\" changed since the preview and was left as it is."_s;
    ASSERT_EQ(run.result().drawings.size(), 1u);
    EXPECT_EQ(run.result().drawings[0].report, said);
    EXPECT_TRUE(window.prompter.messageTexts().join(u'\n').contains(said))
        << window.prompter.messageTexts().join(u'\n').toStdString();
    // The Tank shape's text is left whole, so its "pump" stays, while the other rows still get
    // their replacement.
    EXPECT_EQ(IndependentReader::textLines(plan).value(2), u"Vessel T-1, fed by the pump"_s);
    EXPECT_EQ(IndependentReader::textLines(plan).value(1), u"fan P-101"_s);
}
