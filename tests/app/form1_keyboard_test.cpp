// The window for the keyboard and for screen readers, and its size: Enter on a button, the
// shortcut letters, the check boxes kept however they change, the window's role, and a window
// that grows from its design size and opens again at the size it was left.
#include "form1test.h"

#include "filelist/filelistmodel.h"
#include "sets/form2.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <map>

namespace {

// Places of the window's controls, by object name.
std::map<QString, QRect> placesOf(const QList<QWidget *> &controls)
{
    std::map<QString, QRect> places;
    for (QWidget *control : controls)
        places[control->objectName()] = control->geometry();
    return places;
}

// Closes the window as the user does. That ends the program: the quit it asks for is taken up
// by an application loop that ends at once, so that the modal loops of later tests still run.
void closeWindow(Form1 &form)
{
    form.close();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

} // namespace

TEST_F(Form1Test, EnterPressesEveryButtonOfTheWindow)
{
    Form1 &form = start();
    const struct
    {
        QPushButton *button;
        int tab;
        // What the user answers to what the button brings up.
        std::function<void()> answer;
    } cases[] = {
        { form.PushButton3, 0,
            [&] {
                m_prompter.answerFiles({});
            } },
        { form.PushButton6, 0,
            [&] {
                m_prompter.answerText(QString());
            } },
        { form.PushButton2, 0,
            [] {
            } },
        { form.PushButton8, 0,
            [&] {
                m_prompter.answerMessage(MessageAnswer::No);
            } },
        { form.PushButton1, 1,
            [&] {
                m_prompter.answerText(QString());
            } },
        { form.PushButton10, 1,
            [&] {
                m_prompter.answerModal([](QObject &window) {
                    QTest::mouseClick(qobject_cast<Form2 *>(&window)->PushButton2, Qt::LeftButton);
                });
            } },
        { form.PushButton9, 1,
            [&] {
                m_prompter.answerText(QString());
            } },
        { form.PushButton4, 1,
            [] {
            } },
        { form.PushButton5, 1,
            [] {
            } },
        { form.PushButton7, 1,
            [&] {
                m_prompter.answerMessage(MessageAnswer::Ok);
            } },
    };
    for (const auto &c : cases) {
        for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
            SCOPED_TRACE(c.button->objectName().toStdString()
                + (key == Qt::Key_Enter ? " Enter" : " Return"));
            clickTab(form.TabControl1, c.tab);
            ASSERT_TRUE(c.button->isVisible());
            QSignalSpy pressed(c.button, &QPushButton::clicked);
            c.answer();
            QTest::keyClick(c.button, key);
            EXPECT_EQ(pressed.count(), 1);
            EXPECT_EQ(m_prompter.unusedAnswers(), 0);
        }
    }
    EXPECT_EQ(m_prompter.messageTexts().count(QStringLiteral("No files added.")), 2);

    // Enter in a field presses nothing.
    m_prompter.clear();
    clickTab(form.TabControl1, 0);
    QTest::keyClick(form.Text1, Qt::Key_Return);
    QTest::keyClick(form.Text2, Qt::Key_Enter);
    EXPECT_TRUE(m_prompter.records().empty());
}

TEST_F(Form1Test, TheMainCommandsHaveShortcutLettersNoTwoAlike)
{
    Form1 &form = start();
    // Each control, its shown caption and its letter; -1 for a control on no tab.
    const struct
    {
        QWidget *control;
        const char *shown;
        char letter;
        int tab;
    } cases[] = {
        { form.PushButton3, "Add Visio File(s)", 'A', -1 },
        { form.PushButton6, "Add All Visio File(s) In Folder", 'F', -1 },
        { form.PushButton2, "Clear List", 'C', -1 },
        { form.PushButton8, "Load Sample/Example Files", 'X', -1 },
        { form.Check2, "Match Case", 'M', -1 },
        { form.Check3, "Preview changes first", 'P', -1 },
        { form.PushButton7, "Start Replacing", 'S', -1 },
        { form.Label1, " Find what (exact case):", 'N', 0 },
        { form.Label2, " Replace with:", 'W', 0 },
        { form.Label3, " Find what (exact case):", 'N', 1 },
        { form.Label4, " Replace with:", 'W', 1 },
        { form.PushButton1, "Add Set", 'D', 1 },
        { form.PushButton10, "Load Sets", 'L', 1 },
        { form.PushButton9, "Save Sets", 'V', 1 },
        { form.PushButton4, "Remove Selected Set", 'R', 1 },
        { form.PushButton5, "Clear Sets", 'E', 1 },
    };
    std::map<int, QStringList> lettersOnTab;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        const auto *label = qobject_cast<QLabel *>(c.control);
        const QString text = label ? label->text() : c.control->property("text").toString();
        EXPECT_EQ(Form1::shownCaption(text), QString::fromUtf8(c.shown));
        EXPECT_EQ(QKeySequence::mnemonic(text), QKeySequence(Qt::ALT | Qt::Key(c.letter)));
        EXPECT_EQ(c.control->accessibleName(), QString::fromUtf8(c.shown).trimmed());
        for (const int tab : { 0, 1 }) {
            if (c.tab == -1 || c.tab == tab) {
                EXPECT_FALSE(lettersOnTab[tab].contains(QString(QLatin1Char(c.letter))));
                lettersOnTab[tab] << QString(QLatin1Char(c.letter));
            }
        }
    }

    // The letters work: Alt+N and Alt+W go to the fields of the tab shown, Alt+M ticks
    // Match Case.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const int tab : { 0, 1 }) {
        clickTab(form.TabControl1, tab);
        QTest::keyClick(&form, Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(),
            tab == 0 ? static_cast<QWidget *>(form.Text1) : static_cast<QWidget *>(form.Combo1));
        QTest::keyClick(&form, Qt::Key_W, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(),
            tab == 0 ? static_cast<QWidget *>(form.Text2) : static_cast<QWidget *>(form.Combo2));
    }
    QTest::keyClick(&form, Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Check2->isChecked(); }));
}

TEST_F(Form1Test, TheCheckBoxesAreStoredHoweverTheyChange)
{
    Form1 &form = start();
    const struct
    {
        const char *name;
        QCheckBox *box;
        QString key;
    } boxes[] = {
        { "Match Case", form.Check2, QStringLiteral("Check2") },
        { "Preview changes first", form.Check3, QStringLiteral("Check3") },
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.name);
        b.box->setChecked(true);
        EXPECT_EQ(stored(b.key), QStringLiteral("1"));
        QTest::keyClick(b.box, Qt::Key_Space);
        EXPECT_EQ(stored(b.key), QStringLiteral("0"));
        b.box->toggle();
        EXPECT_EQ(stored(b.key), QStringLiteral("1"));
    }
    restart();
    EXPECT_TRUE(m_form->Check2->isChecked());
    EXPECT_TRUE(m_form->Check3->isChecked());
}

TEST_F(Form1Test, TheWindowSpeaksAsAWindowWithItsTitle)
{
    Form1 &form = start();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Brimwell"));
    // Its controls are its children, as before.
    EXPECT_GT(window->childCount(), 0);
    QAccessibleInterface *start = QAccessible::queryAccessibleInterface(form.PushButton7);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->parent(), window);
    EXPECT_EQ(start->text(QAccessible::Name), QStringLiteral("Start Replacing"));
}

TEST_F(Form1Test, ExtraRoomGoesToTheFileListAndTheRestKeepsItsPlaceBelowIt)
{
    Form1 &form = start();
    const QList<QWidget *> controls = { form.ListView1, form.PushButton3, form.PushButton6,
        form.PushButton2, form.PushButton8, form.Frame1, form.TabControl1, form.PushButton7,
        form.ProgressBar1, form.Text1, form.Text2, form.Combo1, form.Combo2, form.PushButton1,
        form.PushButton5, form.Check2, form.Check3 };
    const std::map<QString, QRect> design = placesOf(controls);
    // The design's places at its size.
    EXPECT_EQ(design.at(QStringLiteral("ListView1")), QRect(8, 8, 520, 150));
    EXPECT_EQ(design.at(QStringLiteral("PushButton6")), QRect(272, 164, 256, 27));
    EXPECT_EQ(design.at(QStringLiteral("ProgressBar1")), QRect(8, 523, 520, 20));
    EXPECT_EQ(design.at(QStringLiteral("Text1")).width(), 488);

    // 201 wider and 100 higher.
    form.resize(737, 646);
    std::map<QString, QRect> grown = placesOf(controls);
    const std::map<QString, QRect> expected = {
        { QStringLiteral("ListView1"), QRect(8, 8, 721, 250) },
        { QStringLiteral("PushButton3"), QRect(8, 264, 356, 27) },
        { QStringLiteral("PushButton6"), QRect(373, 264, 356, 27) },
        { QStringLiteral("PushButton2"), QRect(8, 295, 356, 27) },
        { QStringLiteral("PushButton8"), QRect(373, 295, 356, 27) },
        { QStringLiteral("Frame1"), QRect(8, 328, 721, 46) },
        { QStringLiteral("TabControl1"), QRect(8, 378, 721, 210) },
        { QStringLiteral("PushButton7"), QRect(8, 592, 721, 27) },
        { QStringLiteral("ProgressBar1"), QRect(8, 623, 721, 20) },
    };
    for (const auto &[name, place] : expected)
        EXPECT_EQ(grown.at(name), place) << name.toStdString();
    // The fields take the width; what sits inside the tabs and the frame keeps its place.
    for (const char *field : { "Text1", "Text2", "Combo1", "Combo2" }) {
        const QString name = QLatin1String(field);
        EXPECT_EQ(grown.at(name).width(), 689) << field;
        EXPECT_EQ(grown.at(name).topLeft(), design.at(name).topLeft()) << field;
    }
    for (const char *fixed : { "PushButton1", "PushButton5", "Check2", "Check3" })
        EXPECT_EQ(grown.at(QLatin1String(fixed)), design.at(QLatin1String(fixed))) << fixed;

    // Back at the design's size, the design's places; smaller is not possible.
    form.resize(300, 200);
    EXPECT_EQ(form.size(), Form1::designSize);
    EXPECT_EQ(placesOf(controls), design);
}

TEST_F(Form1Test, TheWindowOpensAtTheSizeItWasClosedAt)
{
    Form1 &form = start();
    EXPECT_EQ(form.size(), QSize(536, 546));
    form.resize(700, 580);
    closeWindow(form);
    EXPECT_EQ(stored(QStringLiteral("Form1.Width")), QStringLiteral("700"));
    EXPECT_EQ(stored(QStringLiteral("Form1.Height")), QStringLiteral("580"));
    restart();
    EXPECT_EQ(m_form->size(), QSize(700, 580));
    EXPECT_EQ(m_form->ListView1->geometry(), QRect(8, 8, 684, 184));
    // Centred on its screen at that size, as it is at the design's.
    const QScreen *screen = m_form->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(m_form->pos(), screen->availableGeometry().center() - m_form->rect().center());

    // A stored size is kept within the design's least and the screen's most; one that cannot
    // be read leaves the design's size, without a word.
    const QSize screenSize = screen->availableGeometry().size();
    const struct
    {
        const char *width;
        const char *height;
        QSize size;
    } cases[] = {
        { "100", "100", QSize(536, 546) },
        { "30000", "30000", screenSize },
        { "600", "-5", QSize(600, 546) },
        { "wide", "tall", QSize(536, 546) },
        { "99999", "600", QSize(536, 546) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.width) + " by " + c.height);
        store(QStringLiteral("Form1.Width"), QLatin1String(c.width));
        store(QStringLiteral("Form1.Height"), QLatin1String(c.height));
        restart();
        EXPECT_EQ(m_form->size(), c.size);
        EXPECT_TRUE(m_prompter.records().empty());
    }
}
