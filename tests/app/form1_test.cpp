/*
 * Tests the main window Form1 through a fixture that builds a settings store, a scripted prompter
 * and a fake automation layer over a temporary folder, then constructs the window, runs Form_Load
 * and shows it. Each start discards the previous window and opens a new store over the same INI
 * file, so values written by one window are read by the next. The tests cover layout, captions,
 * accessible names and focus order, stored preferences, start-up failure reports, the hover rules
 * for the pointer, and replace runs that drive the fake automation over the listed files. Expected
 * reports are assembled by reportText.
 */
#include "app/form1.h"

#include "core/errorreport.h"
#include "core/failure.h"
#include "fakeautomation.h"
#include "app/homepage.h"
#include "scriptedprompter.h"
#include "core/settingsstore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include "filelist/filelistmodel.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// These are the ten push buttons that the hand-pointer rule covers. The hover tests walk every one
// of them.
const QStringList pushButtonNames = {
    QStringLiteral("PushButton1"), QStringLiteral("PushButton2"), QStringLiteral("PushButton3"),
    QStringLiteral("PushButton4"), QStringLiteral("PushButton5"), QStringLiteral("PushButton6"),
    QStringLiteral("PushButton7"), QStringLiteral("PushButton8"), QStringLiteral("PushButton9"),
    QStringLiteral("PushButton10")};

QString reportText(const QString &description, int line)
{
    return description + QStringLiteral("\r\nin Skelder2021/08/31.Form1.Form_Load at line ")
           + QString::number(line)
           + QStringLiteral("\r\rPlease email screenshot of this message to ")
           + QString::fromLatin1(supportEmailAddress);
}

// Looks up a child of type T by objectName. On a miss it records a non-fatal failure that names
// the widget and returns null, so callers guard with if or ASSERT before dereferencing.
template<typename T>
T *child(QWidget &form, const char *name)
{
    T *widget = form.findChild<T *>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// A mouse move with no button pressed, as the window system delivers it while hovering.
void hover(QWidget *widget, QPoint position)
{
    // The position is in widget coordinates, and the global point is derived with mapToGlobal.
    // sendEvent delivers the event synchronously, so the pointer state can be checked right after
    // the call.
    QMouseEvent move(QEvent::MouseMove, QPointF(position),
                     QPointF(widget->mapToGlobal(position)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void hover(QWidget *widget)
{
    // Hovers at the centre of the widget's own rect, which for a button lands on the button face.
    hover(widget, widget->rect().center());
}

// One run of the program: its settings store and its main window over a temporary folder
// that holds the INI file and the program folder.
class Form1Test : public ::testing::Test
{
protected:
    // The program subfolder is where installHandCursor places the cursor file that the window
    // loads during start-up. Both checks are fatal, so no test runs without the folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("program")));
    }

    QString iniPath() const { return m_dir.filePath(QStringLiteral("Halvery.ini")); }
    QString programFolder() const { return m_dir.filePath(QStringLiteral("program")); }

    // Each call opens a fresh SettingsStore on the INI file. Tests therefore see what is on disk,
    // independent of the window's own store instance.
    void store(const QString &key, const QString &text)
    {
        SettingsStore(iniPath()).write(key, text);
    }
    QString stored(const QString &key) const
    {
        // The "(absent)" default lets a test tell a key that was never written from any stored
        // text, including an empty one.
        return SettingsStore(iniPath()).read(key, QStringLiteral("(absent)"));
    }

    // The window reads the cursor file while it starts, so this must run before start. Otherwise
    // hasHandCursor stays false.
    void installHandCursor()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(BRIMWELL_RESOURCES_DIR "/HAND-M.CUR"),
                                QDir(programFolder()).filePath(QStringLiteral("HAND-M.CUR"))));
    }

    // Starts the program: constructs the window, runs its start-up and shows it.
    Form1 &start(int draw = 50, StartupHooks hooks = {}, Prompter *prompter = nullptr)
    {
        // The old window is destroyed first, so it has released its store before a new store is
        // opened on the same file.
        m_form.reset();
        m_settings = std::make_unique<SettingsStore>(iniPath());
        // When no prompter is given, the fixture's own is used. The draw is captured by value, so
        // the callable always returns the number passed to this call.
        m_form = std::make_unique<Form1>(*m_settings, prompter ? *prompter : m_prompter,
                                         m_automation, programFolder(), [draw] { return draw; },
                                         std::move(hooks));
        m_form->Form_Load();
        m_form->show();
        return *m_form;
    }

    // A restart uses draw 50 and default hooks, so the home page never opens and no hook from an
    // earlier start is reused.
    void restart() { start(); }

    // Declared first, so it is destroyed last, after the window and the store that use files
    // inside it.
    QTemporaryDir m_dir;
    FakeAutomation m_automation;
    ScriptedPrompter m_prompter;
    // Declared before m_form, so it is destroyed after the window, which holds a reference to it.
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<Form1> m_form;
};

} // namespace

// A first start with no INI file must show every default, raise no prompt and leave Check2 and
// TabSel unwritten, which proves that Form_Load only reads them.
TEST_F(Form1Test, FirstStartWithNoSettingsShowsTheDefaults)
{
    Form1 &form = start();

    EXPECT_TRUE(m_prompter.records().empty());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brimwell"));
    EXPECT_EQ(form.applicationTitle(), QStringLiteral("Brimwell"));
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_FALSE(form.Check2->isChecked());
    EXPECT_EQ(form.TabControl1->currentIndex(), 0);
    EXPECT_EQ(form.TabControl1->tabText(0), QStringLiteral("Find and replace"));
    ASSERT_EQ(form.ListView1->model()->columnCount(), 1);
    EXPECT_EQ(form.ListView1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral(" Visio File(s)"));
    EXPECT_EQ(form.ListView1->columnWidth(0), 467);
    EXPECT_FALSE(form.ListView1->rootIsDecorated());
    EXPECT_EQ(form.ProgressBar1->text(), QStringLiteral("Progress Bar"));
    EXPECT_EQ(form.pointer(), Form1::Pointer::Default);
    // Nothing was stored just by starting.
    EXPECT_EQ(stored(QStringLiteral("Check2")), QStringLiteral("(absent)"));
    EXPECT_EQ(stored(QStringLiteral("TabSel")), QStringLiteral("(absent)"));
}

TEST_F(Form1Test, EveryControlCarriesItsNameAndCaption)
{
    Form1 &form = start();
    const struct {
        const char *name;
        const char *caption;
    } buttons[] = {
        {"PushButton3", "Add Visio File(s)"},
        {"PushButton6", "Add All Visio File(s) In Folder"},
        {"PushButton2", "Clear List"},
        {"PushButton8", "Load Sample/Example Files"},
        {"PushButton1", "Add Set"},
        {"PushButton10", "Load Sets"},
        {"PushButton9", "Save Sets"},
        {"PushButton4", "Remove Selected Set"},
        {"PushButton5", "Clear Sets"},
        {"PushButton7", "Start Replacing"},
    };
    // A missing button has already been reported by child, and the guard avoids dereferencing
    // null.
    for (const auto &b : buttons) {
        if (auto *button = child<QPushButton>(form, b.name)) {
            EXPECT_EQ(button->text(), QString::fromLatin1(b.caption)) << b.name;
        }
    }
    EXPECT_EQ(child<QPushButton>(form, "PushButton7"), form.PushButton7);
    EXPECT_EQ(child<QGroupBox>(form, "Frame1")->title(), QStringLiteral("Match Option"));
    EXPECT_EQ(child<QCheckBox>(form, "Check2")->text(), QStringLiteral("Match Case"));
    EXPECT_EQ(child<QCheckBox>(form, "Check2")->parentWidget(), form.Frame1);
    auto *tabs = child<QTabWidget>(form, "TabControl1");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Multiple find and replace (sets)"));
    EXPECT_EQ(child<QTreeView>(form, "ListView1")->toolTip(),
              QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                             "line to right and out of window to reveal full names."));
    EXPECT_EQ(child<QProgressBar>(form, "ProgressBar1")->format(), QStringLiteral("Progress Bar"));

    // Each edit field and list sits on its tab below its label.
    const struct {
        const char *label;
        const char *control;
        const char *text;
        int tab;
    } fields[] = {
        {"Label1", "Text1", " Find what (exact case):", 0},
        {"Label2", "Text2", " Replace with:", 0},
        {"Label3", "Combo1", " Find what (exact case):", 1},
        {"Label4", "Combo2", " Replace with:", 1},
    };
    // Each label must name its edit control as its buddy, share a tab page with it and end above
    // it, so the label reads before its field.
    for (const auto &f : fields) {
        auto *label = child<QLabel>(form, f.label);
        auto *control = child<QWidget>(form, f.control);
        ASSERT_TRUE(label && control);
        EXPECT_EQ(label->text(), QString::fromLatin1(f.text)) << f.label;
        EXPECT_EQ(label->buddy(), control) << f.label;
        EXPECT_TRUE(tabs->widget(f.tab)->isAncestorOf(control)) << f.control;
        EXPECT_LT(label->geometry().bottom(), control->geometry().top()) << f.control;
    }
    EXPECT_NE(child<QLineEdit>(form, "Text1"), nullptr);
    EXPECT_NE(child<QComboBox>(form, "Combo2"), nullptr);
    // All set commands must sit on the second page, next to the drop-downs they act on.
    for (const char *name : {"PushButton1", "PushButton10", "PushButton9", "PushButton4",
                             "PushButton5"})
        EXPECT_TRUE(tabs->widget(1)->isAncestorOf(child<QWidget>(form, name))) << name;
}

// The size is fixed at 536 by 546, since equal minimum and maximum sizes forbid resizing. Only the
// minimize and close buttons are offered.
TEST_F(Form1Test, WindowIsFixedWithMinimizeOnlyInArialNine)
{
    Form1 &form = start();
    EXPECT_EQ(form.size(), QSize(536, 546));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(form.font().pointSize(), 9);
    EXPECT_EQ(form.Text1->font().family(), QStringLiteral("Arial"));

    // Every control lies inside the window and nothing overlaps along the column.
    const QList<QWidget *> column = {form.ListView1, form.PushButton3, form.PushButton2,
                                     form.Frame1,    form.TabControl1, form.PushButton7,
                                     form.ProgressBar1};
    // The controls are listed top to bottom, so each one must end above the next one's top, as
    // well as fit inside the window.
    for (qsizetype i = 0; i < column.size(); ++i) {
        EXPECT_TRUE(form.rect().contains(column[i]->geometry()))
            << column[i]->objectName().toStdString();
        if (i > 0) {
            EXPECT_LT(column[i - 1]->geometry().bottom(), column[i]->geometry().top());
        }
    }
    // The widest tab page holds all of its controls.
    form.TabControl1->setCurrentIndex(1);
    QWidget *page = form.TabControl1->widget(1);
    for (QWidget *control : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(page->rect().contains(control->geometry()))
            << control->objectName().toStdString();
}

TEST_F(Form1Test, MatchCaseAndSetsTabSurviveARestart)
{
    {
        Form1 &form = start();
        // Clicking at x 8 and mid-height lands near the left edge, where the check indicator sits,
        // rather than at the widget's centre.
        QTest::mouseClick(form.Check2, Qt::LeftButton, {},
                          QPoint(8, form.Check2->height() / 2));
        ASSERT_TRUE(form.Check2->isChecked());
        QTabBar *bar = form.TabControl1->tabBar();
        // The tab is chosen through its tab-bar rectangle, so the store is written by a real user
        // click and not by setCurrentIndex.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        ASSERT_EQ(form.TabControl1->currentIndex(), 1);
    }
    EXPECT_EQ(stored(QStringLiteral("Check2")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("TabSel")), QStringLiteral("1"));

    restart();
    EXPECT_TRUE(m_form->Check2->isChecked());
    EXPECT_EQ(m_form->TabControl1->currentIndex(), 1);

    // And back: unticking and the first tab are stored as well.
    QTest::mouseClick(m_form->Check2, Qt::LeftButton, {}, QPoint(8, m_form->Check2->height() / 2));
    QTabBar *bar = m_form->TabControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    restart();
    EXPECT_FALSE(m_form->Check2->isChecked());
    EXPECT_EQ(m_form->TabControl1->currentIndex(), 0);
    EXPECT_EQ(stored(QStringLiteral("Check2")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("TabSel")), QStringLiteral("0"));
    EXPECT_TRUE(m_prompter.records().empty());
}

TEST_F(Form1Test, BadStoredMatchCaseGivesOneReportAndTheWindowStillOpens)
{
    const struct {
        const char *stored;
        const char *description;
    } cases[] = {
        {"abc", "Type mismatch"},
        {"", "Type mismatch"},
        {"70000", "Overflow"},
        {"5", "Invalid property value"},
    };
    // Each bad Check2 text maps to its own description, yet all four report at statement 118.
    // Start-up still applies TabSel 1 and calls the installed-check hook. The stored text is left
    // unchanged rather than being rewritten with the fallback.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        m_prompter.clear();
        m_prompter.acknowledgeNotices();
        store(QStringLiteral("Check2"), QString::fromLatin1(c.stored));
        store(QStringLiteral("TabSel"), QStringLiteral("1"));
        bool visioChecked = false;
        StartupHooks hooks;
        hooks.checkVisioInstalled = [&](Form1 &) { visioChecked = true; };
        Form1 &form = start(50, hooks);

        ASSERT_EQ(m_prompter.records().size(), 1u);
        const PromptRecord &report = m_prompter.records()[0];
        EXPECT_EQ(report.title, QStringLiteral("Application Error"));
        EXPECT_EQ(report.icon, MessageIcon::Warning);
        EXPECT_EQ(report.buttons, MessageButtons::Ok);
        EXPECT_EQ(report.text, reportText(QString::fromLatin1(c.description), 118));
        // Start-up went on with the steps after the failing one.
        EXPECT_FALSE(form.Check2->isChecked());
        EXPECT_EQ(form.TabControl1->currentIndex(), 1);
        EXPECT_TRUE(visioChecked);
        EXPECT_TRUE(form.isVisible());
        // The stored value is left as it was.
        EXPECT_EQ(stored(QStringLiteral("Check2")), QString::fromLatin1(c.stored));
    }
}

// A TabSel of "sets" is reported at statement 120, and the first tab stays selected. Check2's
// valid "1" still ticks the box, which shows that the two reads fail independently.
TEST_F(Form1Test, BadStoredTabIsReportedAtItsOwnStatement)
{
    m_prompter.acknowledgeNotices();
    store(QStringLiteral("Check2"), QStringLiteral("1"));
    store(QStringLiteral("TabSel"), QStringLiteral("sets"));
    Form1 &form = start();
    ASSERT_EQ(m_prompter.messageTexts().size(), 1);
    EXPECT_EQ(m_prompter.messageTexts()[0], reportText(QStringLiteral("Type mismatch"), 120));
    EXPECT_TRUE(form.Check2->isChecked());
    EXPECT_EQ(form.TabControl1->currentIndex(), 0);
}

TEST_F(Form1Test, HomePageOpensOnlyWhenTheDrawIsSeven)
{
    // Only draw 7 opens the home page, and the values on either side of it stay quiet.
    for (int draw : {1, 6, 7, 8, 100}) {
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

// A failed open is reported at statement 104 with the prefix and the address joined. Later steps
// still set the caption and the list header.
TEST_F(Form1Test, AHomePageThatCannotOpenIsReportedAndStartUpGoesOn)
{
    m_prompter.acknowledgeNotices();
    m_prompter.failOpenExternal(QStringLiteral("Cannot open "));
    Form1 &form = start(7);
    ASSERT_EQ(m_prompter.messageTexts().size(), 1);
    EXPECT_EQ(m_prompter.messageTexts()[0],
              reportText(QStringLiteral("Cannot open ")
                             + QString::fromLatin1(Main::homePageAddress),
                         104));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brimwell"));
    EXPECT_EQ(form.ListView1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral(" Visio File(s)"));
}

// The caption each hook records pins down its place in start-up. Skin and samples run before the
// caption is set. The installed check runs after the caption, the stored tab and the list header.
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
    EXPECT_EQ(trace, QStringList({QStringLiteral("skin, caption \"\""),
                                  QStringLiteral("samples, caption \"\""),
                                  QStringLiteral("visio, caption \"Brimwell\", tab 1, "
                                                 "header \" Visio File(s)\"")}));
    EXPECT_TRUE(m_prompter.records().empty());

    // A recorded sample list is not recorded again; an empty one counts as absent.
    trace.clear();
    // A Snapshot of "x" suppresses the sample hook, which leaves two trace entries. An empty
    // Snapshot counts as absent, so all three run again.
    store(QStringLiteral("Snapshot"), QStringLiteral("x"));
    start(50, hooks);
    EXPECT_EQ(trace.size(), 2);
    EXPECT_FALSE(trace.join(QLatin1Char('|')).contains(QStringLiteral("samples")));
    trace.clear();
    store(QStringLiteral("Snapshot"), QString());
    start(50, hooks);
    EXPECT_EQ(trace.size(), 3);
}

// Each throwing hook gets its own report, at statements 100 and 122 in order, and start-up
// continues past both.
TEST_F(Form1Test, AFailingHookIsReportedAtItsStatementAndStartUpGoesOn)
{
    m_prompter.acknowledgeNotices();
    StartupHooks hooks;
    hooks.applySkin = [](Form1 &) { throw Failure(QStringLiteral("Skin broke")); };
    hooks.checkVisioInstalled = [](Form1 &) { throw Failure(QStringLiteral("Visio broke")); };
    Form1 &form = start(50, hooks);
    EXPECT_EQ(m_prompter.messageTexts(),
              QStringList({reportText(QStringLiteral("Skin broke"), 100),
                           reportText(QStringLiteral("Visio broke"), 122)}));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brimwell"));
    EXPECT_TRUE(form.isVisible());
}

// For each button, hovering the bare window at (2, 2) must first give the default arrow. Hovering
// the button then gives the custom bitmap with hot spot (10, 1), so every button turns the rule on
// afresh.
TEST_F(Form1Test, HoverRulesShowHandOverButtonsAndArrowElsewhere)
{
    installHandCursor();
    Form1 &form = start();
    ASSERT_TRUE(form.hasHandCursor());

    for (const QString &name : pushButtonNames) {
        SCOPED_TRACE(name.toStdString());
        hover(&form, QPoint(2, 2)); // the bare window surface
        EXPECT_EQ(form.pointer(), Form1::Pointer::Default);
        EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
        hover(form.findChild<QPushButton *>(name));
        EXPECT_EQ(form.pointer(), Form1::Pointer::Custom);
        EXPECT_EQ(form.cursor().shape(), Qt::BitmapCursor);
        EXPECT_EQ(form.cursor().hotSpot(), QPoint(10, 1));
    }
    // The frame's own surface gives the arrow back.
    hover(form.Frame1, QPoint(form.Frame1->width() - 4, form.Frame1->height() - 4));
    EXPECT_EQ(form.pointer(), Form1::Pointer::Default);
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);

    // Controls without a rule of their own leave the pointer as it is.
    hover(form.PushButton7);
    hover(&form, form.ListView1->geometry().center());
    hover(form.Frame1, form.Check2->geometry().center());
    EXPECT_EQ(form.pointer(), Form1::Pointer::Custom);
}

// With no cursor file the state still becomes Custom, but the shape shown is the plain arrow.
TEST_F(Form1Test, WithoutACursorFileTheHandRuleShowsTheArrow)
{
    Form1 &form = start();
    EXPECT_FALSE(form.hasHandCursor());
    hover(form.PushButton3);
    EXPECT_EQ(form.pointer(), Form1::Pointer::Custom);
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
}

// The Busy state blocks every rule, whether triggered by hover or by a direct call to
// applyHandPointerRule and applyDefaultPointerRule. The wait cursor stays until setPointer clears
// it.
TEST_F(Form1Test, BusyPointerIsNeverReplacedByTheHoverRules)
{
    installHandCursor();
    Form1 &form = start();
    form.setPointer(Form1::Pointer::Busy);
    for (const QString &name : pushButtonNames)
        hover(form.findChild<QPushButton *>(name));
    hover(form.Frame1, QPoint(form.Frame1->width() - 4, form.Frame1->height() - 4));
    hover(&form, QPoint(2, 2));
    form.applyHandPointerRule();
    form.applyDefaultPointerRule();
    EXPECT_EQ(form.pointer(), Form1::Pointer::Busy);
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);

    // Once the long operation clears it, the rules work again.
    form.setPointer(Form1::Pointer::Default);
    hover(form.PushButton7);
    EXPECT_EQ(form.cursor().shape(), Qt::BitmapCursor);
}

// A text file in place of the cursor makes loading fail at statement 102. Only the location and
// the trailer are fixed here, so the report is matched by its suffix. Start-up then continues
// without the hand cursor.
TEST_F(Form1Test, AnUnreadableCursorFileIsReportedAndStartUpGoesOn)
{
    QFile broken(QDir(programFolder()).filePath(QStringLiteral("HAND-M.CUR")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a cursor at all, just some text");
    broken.close();
    m_prompter.acknowledgeNotices();
    Form1 &form = start();
    ASSERT_EQ(m_prompter.messageTexts().size(), 1);
    EXPECT_TRUE(m_prompter.messageTexts()[0].endsWith(
        QStringLiteral("\r\nin Skelder2021/08/31.Form1.Form_Load at line 102\r\r"
                       "Please email screenshot of this message to ")
        + QString::fromLatin1(supportEmailAddress)));
    EXPECT_FALSE(form.hasHandCursor());
    hover(form.PushButton7);
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brimwell"));
}

// The table checks each exact spoken name. The loop after it then requires a name for every widget
// that has an objectName, except Qt's own internal children, whose names begin with "qt_".
TEST_F(Form1Test, EveryControlHasTheAccessibleNameAUserHears)
{
    Form1 &form = start();
    const struct {
        const char *name;
        const char *accessibleName;
    } cases[] = {
        {"ListView1", "Visio File(s)"},
        {"PushButton3", "Add Visio File(s)"},
        {"PushButton6", "Add All Visio File(s) In Folder"},
        {"PushButton2", "Clear List"},
        {"PushButton8", "Load Sample/Example Files"},
        {"Frame1", "Match Option"},
        {"Check2", "Match Case"},
        {"TabControl1", "Find and replace mode"},
        {"TabPage1", "Find and replace"},
        {"TabPage2", "Multiple find and replace (sets)"},
        {"Label1", "Find what (exact case):"},
        {"Text1", "Find what (exact case):"},
        {"Label2", "Replace with:"},
        {"Text2", "Replace with:"},
        {"Label3", "Find what (exact case):"},
        {"Combo1", "Find what (exact case):"},
        {"Label4", "Replace with:"},
        {"Combo2", "Replace with:"},
        {"PushButton1", "Add Set"},
        {"PushButton10", "Load Sets"},
        {"PushButton9", "Save Sets"},
        {"PushButton4", "Remove Selected Set"},
        {"PushButton5", "Clear Sets"},
        {"PushButton7", "Start Replacing"},
        {"ProgressBar1", "Progress Bar"},
    };
    for (const auto &c : cases) {
        if (QWidget *widget = child<QWidget>(form, c.name)) {
            EXPECT_EQ(widget->accessibleName(), QString::fromLatin1(c.accessibleName)) << c.name;
        }
    }
    // No named control is left without a spoken name.
    for (QWidget *widget : form.findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << name.toStdString();
        }
    }
}

// The test walks the focus chain from Combo1 and keeps only tab-focusable widgets on the same
// page. It stops once the expected count is reached, or when the chain wraps back to Combo1 so
// that a short chain cannot loop forever.
TEST_F(Form1Test, SetsTabFocusFollowsTheCommandOrder)
{
    Form1 &form = start();
    const QList<QWidget *> expected = {form.Combo1,      form.Combo2,      form.PushButton1,
                                       form.PushButton10, form.PushButton4, form.PushButton5,
                                       form.PushButton9};
    QList<QWidget *> order = {form.Combo1};
    QWidget *widget = form.Combo1;
    while (order.size() < expected.size()) {
        widget = widget->nextInFocusChain();
        if ((widget->focusPolicy() & Qt::TabFocus)
            && widget->parentWidget() == form.Combo1->parentWidget())
            order << widget;
        if (widget == form.Combo1)
            break;
    }
    EXPECT_EQ(order, expected);
}

// Writes into a path under a plain file always throw. The window must keep the new check and tab
// states without showing any report.
TEST_F(Form1Test, PreferenceThatCannotBeStoredIsIgnoredQuietly)
{
    // The store's folder is a plain file, so no write can succeed.
    QFile blocker(m_dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsStore broken(m_dir.filePath(QStringLiteral("blocked/Halvery.ini")));
    EXPECT_THROW(broken.write(QStringLiteral("Probe"), QStringLiteral("1")), Failure);

    Form1 form(broken, m_prompter, m_automation, programFolder(), [] { return 50; });
    form.Form_Load();
    form.show();
    QTest::mouseClick(form.Check2, Qt::LeftButton, {}, QPoint(8, form.Check2->height() / 2));
    QTabBar *bar = form.TabControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_TRUE(form.Check2->isChecked());
    EXPECT_EQ(form.TabControl1->currentIndex(), 1);
    EXPECT_TRUE(m_prompter.records().empty());
}

// The close is queued so that it runs inside exec. A clean end returns 0, hides the other widget
// and marks the form unloaded, while the guard exits with 1 after ten seconds.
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

namespace {

// Builds a one-page drawing with a single shape that holds the given text and a lock cell of "1",
// so tests can check that the lock is restored after a run.
FakeDrawing drawingWithText(const QString &text)
{
    FakeDrawing drawing;
    drawing.pages.push_back({{FakeShape{1, text, QStringLiteral("1"), {}}}});
    return drawing;
}

// Adds a row straight to the window's file model, bypassing the add-file dialogs.
void addRow(Form1 &form, const QString &path)
{
    form.files->append(path);
}

} // namespace

// Three files give progress steps of 33, 66 and 100 as integer percentages of 1/3, 2/3 and 3/3.
// The listener samples the bar and the pointer each time a file is opened. Without match case,
// "site" replaces both "Site" and "site", so "Site A, site B" becomes "Place A, Place B".
// Afterwards the bar, its text and the pointer must all be reset.
TEST_F(Form1Test, StartReplacingCarriesThePairOverEveryRowWithProgressOnTheWindow)
{
    const QStringList paths = {QStringLiteral("/d/a.vsdx"), QStringLiteral("/d/b.vsdx"),
                               QStringLiteral("/d/c.vsdx")};
    for (const QString &path : paths)
        m_automation.addFile(path, drawingWithText(QStringLiteral("Site A, site B")));
    Form1 &form = start();
    for (const QString &path : paths)
        addRow(form, path);
    form.Text1->setText(QStringLiteral("site"));
    form.Text2->setText(QStringLiteral("Place"));

    QStringList seen;
    // The listener runs on each transcript line from the automation. Only the "open " lines are
    // sampled, so there is one entry per file.
    m_automation.setListener([&](const QString &line) {
        if (line.startsWith(QLatin1String("open ")))
            seen << QStringLiteral("%1 %2 %3").arg(form.ProgressBar1->value())
                        .arg(form.ProgressBar1->format())
                        .arg(int(form.pointer()));
    });
    m_prompter.answerMessage(MessageAnswer::Ok);
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    EXPECT_EQ(seen, QStringList({QStringLiteral("33 Processing: a.vsdx 11"),
                                 QStringLiteral("66 Processing: b.vsdx 11"),
                                 QStringLiteral("100 Processing: c.vsdx 11")}));
    for (const QString &path : paths)
        EXPECT_EQ(m_automation.file(path).pages[0].shapes[0].text,
                  QStringLiteral("Place A, Place B"));
    EXPECT_EQ(m_prompter.messageTexts(), QStringList({QStringLiteral("Done.")}));
    EXPECT_EQ(m_prompter.records().back().title, form.applicationTitle());
    EXPECT_EQ(form.ProgressBar1->value(), 0);
    EXPECT_EQ(form.ProgressBar1->format(), QStringLiteral("Progress Bar"));
    EXPECT_EQ(form.pointer(), Form1::Pointer::Default);
    // Lock cells end as they were.
    EXPECT_EQ(m_automation.file(paths[0]).pages[0].shapes[0].lock, QStringLiteral("1"));
}

// The pairs run in list order under match case. a→x turns "ab AB" into "xb AB", and xb→done then
// gives "done AB". The second pair only matches because the first ran before it, and "AB" is
// untouched because of the case.
TEST_F(Form1Test, TheSetsTabAppliesTheDropDownsInOrderUnderMatchCase)
{
    m_automation.addFile(QStringLiteral("/d/a.vsdx"), drawingWithText(QStringLiteral("ab AB")));
    Form1 &form = start();
    addRow(form, QStringLiteral("/d/a.vsdx"));
    form.TabControl1->setCurrentIndex(1);
    form.Combo1->addItems({QStringLiteral("a"), QStringLiteral("xb")});
    form.Combo2->addItems({QStringLiteral("x"), QStringLiteral("done")});
    form.Check2->setChecked(true);

    m_prompter.answerMessage(MessageAnswer::Ok);
    form.PushButton7->click();
    EXPECT_EQ(m_automation.file(QStringLiteral("/d/a.vsdx")).pages[0].shapes[0].text,
              QStringLiteral("done AB"));
}

// With no rows, the run only shows "No files added." The transcript is cleared after start, so an
// empty transcript proves that no automation call was made.
TEST_F(Form1Test, StartReplacingOnAnEmptyListOnlySaysSo)
{
    Form1 &form = start();
    m_automation.clearTranscript();
    m_prompter.answerMessage(MessageAnswer::Ok);
    form.PushButton7->click();
    EXPECT_EQ(m_prompter.messageTexts(), QStringList({QStringLiteral("No files added.")}));
    EXPECT_TRUE(m_automation.transcriptLines().isEmpty());
}

// A creation failure gives one notice with no icon, answered Ok, and the window still shows.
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
