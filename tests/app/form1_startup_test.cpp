// Start-up: stored preferences, the home page, the start-up hooks and their failures, and the
// end of the program.
#include "form1test.h"

#include "app/homepage.h"
#include "core/failure.h"
#include "filelist/filelistmodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

// The inner block only scopes the reference, because the window stays alive in the fixture until
// restart replaces it. The stored "1" values are therefore checked while the first window still
// exists, so they must have been written when each click happened and not when the window closed.
// The second half proves that "0" is written and read back as well.
TEST_F(Form1Test, MatchCaseAndSetsTabSurviveARestart)
{
    {
        Form1 &form = start();
        clickCheckBox(form.Check2);
        ASSERT_TRUE(form.Check2->isChecked());
        clickTab(form.TabControl1, 1);
        ASSERT_EQ(form.TabControl1->currentIndex(), 1);
    }
    EXPECT_EQ(stored(QStringLiteral("Check2")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("TabSel")), QStringLiteral("1"));

    restart();
    EXPECT_TRUE(m_form->Check2->isChecked());
    EXPECT_EQ(m_form->TabControl1->currentIndex(), 1);

    // And back: unticking and the first tab are stored as well.
    clickCheckBox(m_form->Check2);
    clickTab(m_form->TabControl1, 0);
    restart();
    EXPECT_FALSE(m_form->Check2->isChecked());
    EXPECT_EQ(m_form->TabControl1->currentIndex(), 0);
    EXPECT_EQ(stored(QStringLiteral("Check2")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("TabSel")), QStringLiteral("0"));
    EXPECT_TRUE(m_prompter.records().empty());
}

// Each bad Check2 text must produce exactly one warning report that names its own description, and
// all four share statement 118. Start-up still applies TabSel, runs the installed-check hook and
// shows the window.
TEST_F(Form1Test, BadStoredMatchCaseGivesOneReportAndTheWindowStillOpens)
{
    const struct
    {
        const char *stored;
        const char *description;
    } cases[] = {
        { "abc", "Type mismatch" },
        { "", "Type mismatch" },
        { "70000", "Overflow" },
        { "5", "Invalid property value" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // The fixture and its prompter live across all four iterations, so the records are cleared
        // each time. Without this, the size check would also count the reports from earlier cases.
        m_prompter.clear();
        m_prompter.acknowledgeNotices();
        store(QStringLiteral("Check2"), QString::fromLatin1(c.stored));
        store(QStringLiteral("TabSel"), QStringLiteral("1"));
        bool visioChecked = false;
        StartupHooks hooks;
        hooks.checkVisioInstalled = [&](Form1 &) {
            visioChecked = true;
        };
        Form1 &form = start(50, hooks);

        ASSERT_EQ(m_prompter.records().size(), 1u);
        const PromptRecord &report = m_prompter.records()[0];
        EXPECT_EQ(report.title, QStringLiteral("Application Error"));
        EXPECT_EQ(report.icon, MessageIcon::Warning);
        EXPECT_EQ(report.buttons, MessageButtons::Ok);
        EXPECT_EQ(report.text, startupReportText(QString::fromLatin1(c.description), 118));
        // Start-up went on with the steps after the failing one.
        EXPECT_FALSE(form.Check2->isChecked());
        EXPECT_EQ(form.TabControl1->currentIndex(), 1);
        EXPECT_TRUE(visioChecked);
        EXPECT_TRUE(form.isVisible());
        // The stored value is left as it was.
        EXPECT_EQ(stored(QStringLiteral("Check2")), QString::fromLatin1(c.stored));
    }
}

// A bad TabSel text is reported at statement 120 rather than 118, so each read has its own
// statement number. The valid Check2 of "1" is still applied, and the tab falls back to the first
// one.
TEST_F(Form1Test, BadStoredTabIsReportedAtItsOwnStatement)
{
    m_prompter.acknowledgeNotices();
    store(QStringLiteral("Check2"), QStringLiteral("1"));
    store(QStringLiteral("TabSel"), QStringLiteral("sets"));
    Form1 &form = start();
    ASSERT_EQ(m_prompter.messageTexts().size(), 1);
    EXPECT_EQ(
        m_prompter.messageTexts()[0], startupReportText(QStringLiteral("Type mismatch"), 120));
    EXPECT_TRUE(form.Check2->isChecked());
    EXPECT_EQ(form.TabControl1->currentIndex(), 0);
}

// As the probe shows, any write under a path whose folder is a plain file throws Failure. The
// window built over that store must absorb the write errors from the clicks, with no report, while
// the widgets still change.
TEST_F(Form1Test, PreferenceThatCannotBeStoredIsIgnoredQuietly)
{
    // The store's folder is a plain file, so no write can succeed.
    QFile blocker(m_dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsStore broken(m_dir.filePath(QStringLiteral("blocked/Halvery.ini")));
    EXPECT_THROW(broken.write(QStringLiteral("Probe"), QStringLiteral("1")), Failure);

    // The window is built directly because start always creates its store from iniPath(). With no
    // hooks argument, the defaults are used.
    Form1 form(broken, m_prompter, m_automation, programFolder(), [] { return 50; });
    form.Form_Load();
    form.show();
    clickCheckBox(form.Check2);
    clickTab(form.TabControl1, 1);
    EXPECT_TRUE(form.Check2->isChecked());
    EXPECT_EQ(form.TabControl1->currentIndex(), 1);
    EXPECT_TRUE(m_prompter.records().empty());
}

// The window takes a callable that supplies the draw. Only 7 produces an openExternal record
// carrying the home page address, and the values 6 and 8 check both sides of it.
TEST_F(Form1Test, HomePageOpensOnlyWhenTheDrawIsSeven)
{
    for (int draw : { 1, 6, 7, 8, 100 }) {
        m_prompter.clear();
        start(draw);
        const auto &records = m_prompter.records();
        if (draw == 7) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].kind, QStringLiteral("openExternal"));
            EXPECT_EQ(records[0].text, QString::fromLatin1(Main::homePageAddress));
        } else {
            EXPECT_TRUE(records.empty()) << "draw " << draw;
        }
    }
}

// failOpenExternal makes the open fail with this prefix. The report joins the prefix and the
// address at statement 104, and later steps still set the caption and the list header.
TEST_F(Form1Test, AHomePageThatCannotOpenIsReportedAndStartUpGoesOn)
{
    m_prompter.acknowledgeNotices();
    m_prompter.failOpenExternal(QStringLiteral("Cannot open "));
    Form1 &form = start(7);
    ASSERT_EQ(m_prompter.messageTexts().size(), 1);
    EXPECT_EQ(m_prompter.messageTexts()[0],
        startupReportText(
            QStringLiteral("Cannot open ") + QString::fromLatin1(Main::homePageAddress), 104));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brimwell"));
    EXPECT_EQ(form.ListView1->model()->headerData(0, Qt::Horizontal).toString(),
        QStringLiteral(" Visio File(s)"));
}

// Each hook records the caption it sees. The skin and sample hooks run before the caption is set,
// so their captions are empty. The installed check runs after the caption, the stored tab (1) and
// the list header are in place.
TEST_F(Form1Test, StartUpHooksRunInTheirPlaces)
{
    QStringList trace;
    StartupHooks hooks;
    hooks.applySkin = [&](Form1 &form) {
        trace << QStringLiteral("skin, caption \"%1\"").arg(form.windowTitle());
    };
    hooks.recordSampleList = [&](Form1 &form) {
        trace << QStringLiteral("samples, caption \"%1\"").arg(form.windowTitle());
    };
    hooks.checkVisioInstalled = [&](Form1 &form) {
        trace << QStringLiteral("visio, caption \"%1\", tab %2, header \"%3\"")
                     .arg(form.windowTitle())
                     .arg(form.TabControl1->currentIndex())
                     .arg(form.ListView1->model()->headerData(0, Qt::Horizontal).toString());
    };
    store(QStringLiteral("TabSel"), QStringLiteral("1"));
    start(50, hooks);
    EXPECT_EQ(trace,
        QStringList({ QStringLiteral("skin, caption \"\""), QStringLiteral("samples, caption \"\""),
            QStringLiteral("visio, caption \"Brimwell\", tab 1, "
                           "header \" Visio File(s)\"") }));
    EXPECT_TRUE(m_prompter.records().empty());

    // A recorded sample list is not recorded again; an empty one counts as absent.
    trace.clear();
    // A non-empty Snapshot skips the sample hook, which leaves two trace entries. Storing an empty
    // Snapshot makes it run again, which gives three.
    store(QStringLiteral("Snapshot"), QStringLiteral("x"));
    start(50, hooks);
    EXPECT_EQ(trace.size(), 2);
    EXPECT_FALSE(trace.join(QLatin1Char('|')).contains(QStringLiteral("samples")));
    trace.clear();
    store(QStringLiteral("Snapshot"), QString());
    start(50, hooks);
    EXPECT_EQ(trace.size(), 3);
}

// Both throwing hooks are reported in order, at statements 100 and 122. Because the steps between
// them still run, the caption is set and the window shows.
TEST_F(Form1Test, AFailingHookIsReportedAtItsStatementAndStartUpGoesOn)
{
    m_prompter.acknowledgeNotices();
    StartupHooks hooks;
    hooks.applySkin = [](Form1 &) {
        throw Failure(QStringLiteral("Skin broke"));
    };
    hooks.checkVisioInstalled = [](Form1 &) {
        throw Failure(QStringLiteral("Visio broke"));
    };
    Form1 &form = start(50, hooks);
    EXPECT_EQ(m_prompter.messageTexts(),
        QStringList({ startupReportText(QStringLiteral("Skin broke"), 100),
            startupReportText(QStringLiteral("Visio broke"), 122) }));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brimwell"));
    EXPECT_TRUE(form.isVisible());
}

// failOn("create") makes the automation fail at creation. Start-up then shows one plain notice
// with no icon, answered Ok, and the window still opens.
TEST_F(Form1Test, StartUpSaysSoWhenTheDrawingApplicationCannotBeStarted)
{
    m_automation.failOn(QStringLiteral("create"));
    m_prompter.answerMessage(MessageAnswer::Ok);
    Form1 &form = start();
    ASSERT_EQ(m_prompter.records().size(), 1u);
    EXPECT_EQ(m_prompter.records()[0].text,
        QStringLiteral("Visio is not installed on this computer. You need to have it "
                       "installed to use this software without error."));
    EXPECT_EQ(m_prompter.records()[0].icon, MessageIcon::None);
    EXPECT_TRUE(form.isVisible());
}

// The close is queued with a zero-delay timer so that it runs inside exec. Closing must end the
// loop with code 0, hide the other top-level widget and mark the form unloaded. The guard instead
// exits with 1 after ten seconds.
TEST_F(Form1Test, ClosingTheMainWindowEndsTheProgram)
{
    Form1 &form = start();
    QWidget other;
    other.show();
    QTimer::singleShot(0, &form, [&] { form.close(); });
    // Should the program not end, this ends the loop with a failure code instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_FALSE(form.isUnloaded());
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(form.isUnloaded());
}
