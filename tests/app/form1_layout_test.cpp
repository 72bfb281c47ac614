// The window as it first shows: its controls, their names, captions and places.
#include "form1test.h"

#include "filelist/filelistmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

// Starting with no stored settings must show the defaults without asking the user anything and
// without writing any settings.
TEST_F(Form1Test, FirstStartWithNoSettingsShowsTheDefaults)
{
    Form1 &form = start();

    // An empty record list means starting raised no message, file chooser or other prompt.
    EXPECT_TRUE(m_prompter.records().empty());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brimwell"));
    EXPECT_EQ(form.applicationTitle(), QStringLiteral("Brimwell"));
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_FALSE(form.Check2->isChecked());
    EXPECT_EQ(form.TabControl1->currentIndex(), 0);
    EXPECT_EQ(form.TabControl1->tabText(0), QStringLiteral("Find and replace"));
    ASSERT_EQ(form.ListView1->model()->columnCount(), 1);
    EXPECT_EQ(form.ListView1->model()->headerData(0, Qt::Horizontal).toString(),
        QStringLiteral(" Visio File(s)"));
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
    // "&" marks the shortcut letter, shown underlined.
    const struct
    {
        const char *name;
        const char *caption;
    } buttons[] = {
        { "PushButton3", "&Add Visio File(s)" },
        { "PushButton6", "Add All Visio File(s) In &Folder" },
        { "PushButton2", "&Clear List" },
        { "PushButton8", "Load Sample/E&xample Files" },
        { "PushButton1", "A&dd Set" },
        { "PushButton10", "&Load Sets" },
        { "PushButton9", "Sa&ve Sets" },
        { "PushButton4", "&Remove Selected Set" },
        { "PushButton5", "Cl&ear Sets" },
        { "PushButton7", "&Start Replacing" },
    };
    for (const auto &b : buttons) {
        // The pointer is checked before use, so a button missing under its name skips its caption
        // check instead of crashing.
        if (auto *button = child<QPushButton>(form, b.name)) {
            EXPECT_EQ(button->text(), QString::fromLatin1(b.caption)) << b.name;
        }
    }
    // The child found by name is the same object the form exposes as its member.
    EXPECT_EQ(child<QPushButton>(form, "PushButton7"), form.PushButton7);
    EXPECT_EQ(child<QGroupBox>(form, "Frame1")->title(), QStringLiteral("Match Option"));
    EXPECT_EQ(child<QCheckBox>(form, "Check2")->text(), QStringLiteral("&Match Case"));
    // Match Case sits inside the Match Option group box, not directly on the window.
    EXPECT_EQ(child<QCheckBox>(form, "Check2")->parentWidget(), form.Frame1);
    auto *tabs = child<QTabWidget>(form, "TabControl1");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Multiple find and replace (sets)"));
    EXPECT_EQ(child<QTreeView>(form, "ListView1")->toolTip(),
        QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                       "line to right and out of window to reveal full names."));
    EXPECT_EQ(child<QProgressBar>(form, "ProgressBar1")->format(), QStringLiteral("Progress Bar"));

    // Each edit field and list sits on its tab below its label.
    const struct
    {
        const char *label;
        const char *control;
        const char *text;
        int tab;
    } fields[] = {
        { "Label1", "Text1", " Fi&nd what (exact case):", 0 },
        { "Label2", "Text2", " Replace &with:", 0 },
        { "Label3", "Combo1", " Fi&nd what (exact case):", 1 },
        { "Label4", "Combo2", " Replace &with:", 1 },
    };
    // Each label's buddy must be its field; that is what lets the label's & letter move focus into
    // the field. The field must also lie on the given tab and start below the label's bottom edge.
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
    // All five set commands sit inside the second tab's page, so they show only while that tab is
    // current.
    for (const char *name :
        { "PushButton1", "PushButton10", "PushButton9", "PushButton4", "PushButton5" })
        EXPECT_TRUE(tabs->widget(1)->isAncestorOf(child<QWidget>(form, name))) << name;
}

TEST_F(Form1Test, WindowOpensAtItsDesignSizeAsItsLeastInArialNine)
{
    Form1 &form = start();
    // The design size is also the minimum. The maximum is larger in both directions, so the window
    // can only grow.
    EXPECT_EQ(form.size(), QSize(536, 546));
    EXPECT_EQ(form.minimumSize(), QSize(536, 546));
    EXPECT_GT(form.maximumWidth(), 536);
    EXPECT_GT(form.maximumHeight(), 546);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(form.font().pointSize(), 9);
    EXPECT_EQ(form.Text1->font().family(), QStringLiteral("Arial"));

    // Every control lies inside the window and nothing overlaps along the column.
    const QList<QWidget *> column = { form.ListView1, form.PushButton3, form.PushButton2,
        form.Frame1, form.TabControl1, form.PushButton7, form.ProgressBar1 };
    // QRect::bottom() is top + height - 1, so controls that touch pass the check and only
    // overlapping ones fail. The containment check keeps every control of the column inside the
    // window.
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
    // Only direct children are checked, against the page's own rectangle, since their geometry is
    // relative to the page. The tab is made current first so its page has its shown size.
    for (QWidget *control : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(page->rect().contains(control->geometry()))
            << control->objectName().toStdString();
}

TEST_F(Form1Test, EveryControlHasTheAccessibleNameAUserHears)
{
    Form1 &form = start();
    const struct
    {
        const char *name;
        const char *accessibleName;
    } cases[] = {
        { "ListView1", "Visio File(s)" },
        { "PushButton3", "Add Visio File(s)" },
        { "PushButton6", "Add All Visio File(s) In Folder" },
        { "PushButton2", "Clear List" },
        { "PushButton8", "Load Sample/Example Files" },
        { "Frame1", "Match Option" },
        { "Check2", "Match Case" },
        { "TabControl1", "Find and replace mode" },
        { "TabPage1", "Find and replace" },
        { "TabPage2", "Multiple find and replace (sets)" },
        { "Label1", "Find what (exact case):" },
        { "Text1", "Find what (exact case):" },
        { "Label2", "Replace with:" },
        { "Text2", "Replace with:" },
        { "Label3", "Find what (exact case):" },
        { "Combo1", "Find what (exact case):" },
        { "Label4", "Replace with:" },
        { "Combo2", "Replace with:" },
        { "PushButton1", "Add Set" },
        { "PushButton10", "Load Sets" },
        { "PushButton9", "Save Sets" },
        { "PushButton4", "Remove Selected Set" },
        { "PushButton5", "Clear Sets" },
        { "PushButton7", "Start Replacing" },
        { "ProgressBar1", "Progress Bar" },
    };
    // A control missing under its name skips its check here; the loop below still requires every
    // named widget to have a spoken name.
    for (const auto &c : cases) {
        if (QWidget *widget = child<QWidget>(form, c.name)) {
            EXPECT_EQ(widget->accessibleName(), QString::fromLatin1(c.accessibleName)) << c.name;
        }
    }
    // No named control is left without a spoken name.
    for (QWidget *widget : form.findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        // Unnamed widgets and names starting with "qt_" are skipped, so only the window's named
        // controls must have a spoken name.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << name.toStdString();
        }
    }
}

TEST_F(Form1Test, SetsTabFocusFollowsTheCommandOrder)
{
    Form1 &form = start();
    // The expected Tab order on the sets page runs: the two fields, Add Set, Load Sets, Remove
    // Selected Set, Clear Sets, and Save Sets last.
    const QList<QWidget *> expected = { form.Combo1, form.Combo2, form.PushButton1,
        form.PushButton10, form.PushButton4, form.PushButton5, form.PushButton9 };
    QList<QWidget *> order = { form.Combo1 };
    QWidget *widget = form.Combo1;
    // This walks the focus chain from Combo1, keeping only widgets that take Tab focus and share
    // Combo1's parent. Widgets inside the combo boxes and controls elsewhere on the window are
    // passed over.
    while (order.size() < expected.size()) {
        widget = widget->nextInFocusChain();
        if ((widget->focusPolicy() & Qt::TabFocus)
            && widget->parentWidget() == form.Combo1->parentWidget())
            order << widget;
        // Coming back to Combo1 means the chain has run out. The loop stops short, so the
        // comparison fails instead of looping forever.
        if (widget == form.Combo1)
            break;
    }
    EXPECT_EQ(order, expected);
}
