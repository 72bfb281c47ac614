// What a run uses is fixed when it starts: while a run or a preview (and its Apply) is going
// on, the controls that set what it reads are locked, and even changes the program makes to
// them do not reach the drawings.
#include "form1test.h"

#include "app/previewdialog.h"
#include "filelist/filelistmodel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <functional>

namespace {

const QStringList paths
    = { QStringLiteral("/d/a.vsdx"), QStringLiteral("/d/b.vsdx"), QStringLiteral("/d/c.vsdx") };

FakeDrawing drawingWithText(const QString &text)
{
    FakeDrawing drawing;
    drawing.pages.push_back({ { FakeShape { 1, text, QStringLiteral("1"), {} } } });
    return drawing;
}

// The controls that set what a run reads.
QList<QWidget *> runInputs(Form1 &form)
{
    return { form.Text1, form.Text2, form.Combo1, form.Combo2, form.PushButton1, form.PushButton10,
        form.PushButton9, form.PushButton4, form.PushButton5, form.TabControl1->tabBar(),
        form.Check2, form.Check3, form.ListView1, form.PushButton3, form.PushButton6,
        form.PushButton2, form.PushButton8, form.OptionsButton };
}

QStringList disabledInputs(Form1 &form)
{
    QStringList names;
    for (QWidget *control : runInputs(form)) {
        if (!control->isEnabled())
            names << control->objectName();
    }
    return names;
}

QStringList allInputNames(Form1 &form)
{
    QStringList names;
    for (QWidget *control : runInputs(form))
        names << control->objectName();
    return names;
}

// What a user (or the program) tries while the run goes on.
struct Attempt
{
    const char *name;
    // The tab the run starts on: 0 for the pair "pump" -> "fan", 1 for the set "pump" ->
    // "blower".
    int tab;
    std::function<void(Form1 &)> act;
};

const Attempt attempts[] = {
    { "typing into the find and replace fields, and the program setting them", 0,
        [](Form1 &form) {
            QTest::keyClicks(form.Text1, QStringLiteral("x"));
            QTest::keyClicks(form.Text2, QStringLiteral("y"));
            form.Text1->setText(QStringLiteral("Pump"));
            form.Text2->setText(QStringLiteral("valve"));
        } },
    { "switching tabs", 0,
        [](Form1 &form) {
            clickTab(form.TabControl1, 1);
            form.TabControl1->setCurrentIndex(1);
        } },
    { "Match Case", 0,
        [](Form1 &form) {
            clickCheckBox(form.Check2);
            form.Check2->setChecked(false);
        } },
    { "Preview changes first", 0,
        [](Form1 &form) {
            clickCheckBox(form.Check3);
        } },
    { "the Options menu", 0,
        [](Form1 &form) {
            // Shape text unticked for shape data: a run that read it now would change nothing.
            form.PlaceActions[1]->trigger();
            form.PlaceActions[0]->trigger();
            form.WholeWordsAction->trigger();
            form.RegexAction->trigger();
        } },
    { "the sets list and its buttons", 1,
        [](Form1 &form) {
            for (QPushButton *button : { form.PushButton1, form.PushButton10, form.PushButton9,
                     form.PushButton4, form.PushButton5 })
                QTest::mouseClick(button, Qt::LeftButton);
            form.Combo1->clear();
            form.Combo2->clear();
            form.Combo1->addItem(QStringLiteral("Pump"));
            form.Combo2->addItem(QStringLiteral("valve"));
        } },
    { "the file list and its buttons", 0,
        [](Form1 &form) {
            for (QPushButton *button :
                { form.PushButton3, form.PushButton6, form.PushButton2, form.PushButton8 })
                QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(form.ListView1->viewport(), Qt::LeftButton, {},
                form.ListView1->visualRect(form.files->index(1)).center());
            QTest::keyClick(form.ListView1, Qt::Key_Delete);
            form.files->remove(2);
            form.files->append(paths[2]);
        } },
};

class RunInputsTest : public Form1Test
{
protected:
    // The window over a and b, each holding "Pump pump", with Match Case ticked, the pair
    // "pump" -> "fan", the set "pump" -> "blower" and this tab chosen.
    Form1 &window(int tab, bool preview)
    {
        for (const QString &path : paths)
            m_automation.addFile(path, drawingWithText(QStringLiteral("Pump pump")));
        Form1 &form = start();
        form.files->append(paths.mid(0, 2));
        form.Text1->setText(QStringLiteral("pump"));
        form.Text2->setText(QStringLiteral("fan"));
        form.Combo1->addItem(QStringLiteral("pump"));
        form.Combo2->addItem(QStringLiteral("blower"));
        form.Check2->setChecked(true);
        form.Check3->setChecked(preview);
        clickTab(form.TabControl1, tab);
        return form;
    }

    QString textOf(const QString &path) { return m_automation.file(path).pages[0].shapes[0].text; }

    // The attempt at the first drawing the run (or the preview) opens, with the controls it
    // finds locked there.
    void attemptAtFirstOpen(Form1 &form, const Attempt &attempt, QStringList &lockedSeen)
    {
        m_automation.setListener(
            [&form, &attempt, &lockedSeen, done = false](const QString &line) mutable {
                if (done || !line.startsWith(QLatin1String("open ")))
                    return;
                done = true;
                lockedSeen = disabledInputs(form);
                attempt.act(form);
            });
    }

    void expectRunUsedWhatItStartedWith(Form1 &form, const Attempt &attempt)
    {
        const QString expected
            = attempt.tab == 0 ? QStringLiteral("Pump fan") : QStringLiteral("Pump blower");
        EXPECT_EQ(textOf(paths[0]), expected);
        EXPECT_EQ(textOf(paths[1]), expected);
        EXPECT_EQ(textOf(paths[2]), QStringLiteral("Pump pump"));
        EXPECT_EQ(m_prompter.messageTexts(), QStringList({ QStringLiteral("Done.") }));
        // Unlocked once the run has ended.
        EXPECT_EQ(disabledInputs(form), QStringList());
    }
};

} // namespace

TEST_F(RunInputsTest, EditsDuringARunChangeNothingItWrites)
{
    for (const Attempt &attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        Form1 &form = window(attempt.tab, false);
        QStringList locked;
        attemptAtFirstOpen(form, attempt, locked);
        m_prompter.answerMessage(MessageAnswer::Ok);
        QTest::mouseClick(form.PushButton7, Qt::LeftButton);

        EXPECT_EQ(locked, allInputNames(form));
        expectRunUsedWhatItStartedWith(form, attempt);
        // What the user tried did not get through: the box keeps its state.
        EXPECT_FALSE(form.Check3->isChecked());
        m_automation.setListener({});
        m_prompter.clear();
    }
}

TEST_F(RunInputsTest, EditsDuringAPreviewAndInItsDialogChangeNothingItsApplyWrites)
{
    for (const Attempt &attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        Form1 &form = window(attempt.tab, true);
        QStringList lockedWhilePreviewing;
        attemptAtFirstOpen(form, attempt, lockedWhilePreviewing);
        QStringList lockedInTheDialog;
        QStringList listed;
        m_prompter.answerModal([&](QObject &window) {
            auto *dialog = qobject_cast<PreviewDialog *>(&window);
            ASSERT_NE(dialog, nullptr);
            lockedInTheDialog = disabledInputs(form);
            listed = dialog->drawings();
            // Once more while the dialog shows, then Apply.
            attempt.act(form);
            m_automation.setListener({});
            QTest::mouseClick(dialog->ApplyButton, Qt::LeftButton);
        });
        m_prompter.answerMessage(MessageAnswer::Ok);
        QTest::mouseClick(form.PushButton7, Qt::LeftButton);

        EXPECT_EQ(lockedWhilePreviewing, allInputNames(form));
        EXPECT_EQ(lockedInTheDialog, allInputNames(form));
        EXPECT_EQ(listed, paths.mid(0, 2));
        expectRunUsedWhatItStartedWith(form, attempt);
        EXPECT_TRUE(form.Check3->isChecked());
        m_automation.setListener({});
        m_prompter.clear();
    }
}
