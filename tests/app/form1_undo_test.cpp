// Taking a run of the window back: "Undo This Run" on its result and Ctrl+Z "Undo Last Run",
// through the real window and the built-in engine, on drawings in a temporary folder.
#include "form1test.h"

#include "drawingfixture.h"
#include "engine/direct/directapplicationfactory.h"
#include "filelist/filelistmodel.h"
#include "independentreader.h"
#include "run/journal.h"
#include "testdrawings.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Replaces the base fixture's FakeAutomation with DirectApplicationFactory, so a run really
// rewrites the drawing files in m_dir and an undo has bytes on disk to restore.
class UndoTest : public Form1Test
{
protected:
    // A journal of this test's own: the runs of the tests before it are not its runs.
    void SetUp() override
    {
        Form1Test::SetUp();
        // The earlier value is kept so TearDown can restore it for the tests that run after this
        // one.
        m_state = qgetenv("XDG_STATE_HOME");
        // The state folder sits inside m_dir, so the journal disappears with the temporary folder
        // at the end of the test.
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("state"))));
    }
    void TearDown() override { qputenv("XDG_STATE_HOME", m_state); }

    // The window over the built-in engine with two copies of a drawing, finding "station".
    Form1 &startWithDrawings()
    {
        // Two copies of one fixture give the run two drawings to change, which is where the "2
        // drawings" in the undo texts comes from.
        for (const QString &name : { QStringLiteral("a.vsdx"), QStringLiteral("b.vsdx") }) {
            paths << TestDrawings::copy(
                TestDrawings::fixture(QStringLiteral("background-page.vsdx")),
                m_dir.filePath(name));
            // before holds each file's bytes at the same index as its path in paths;
            // drawingsAsBefore relies on that pairing.
            before << DrawingFixture::readFile(paths.back());
        }
        // Built like Form1Test::start, but over m_factory instead of m_automation. The draw always
        // returns 50, never the 7 on which the home page opens.
        m_settings = std::make_unique<SettingsStore>(iniPath());
        m_form = std::make_unique<Form1>(
            *m_settings, m_prompter, m_factory, programFolder(), [] { return 50; });
        m_form->Form_Load();
        m_form->show();
        // The list and both texts are filled only after Form_Load, so start-up cannot overwrite
        // them with stored values.
        m_form->files->append(paths);
        m_form->Text1->setText(QStringLiteral("station"));
        m_form->Text2->setText(QStringLiteral("depot"));
        return *m_form;
    }

    void pressCtrlZ()
    {
        // A key click reaches the window only if it is active. An ASSERT inside a void helper
        // returns early, so no key is sent when activation fails.
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        QTest::keyClick(m_form.get(), Qt::Key_Z, Qt::ControlModifier);
    }

    // A comparison byte for byte: a single changed drawing makes the result false.
    bool drawingsAsBefore() const
    {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (DrawingFixture::readFile(paths[i]) != before[i])
                return false;
        }
        return true;
    }

    QByteArray m_state;
    DirectApplicationFactory m_factory;
    QStringList paths;
    QList<QByteArray> before;
};

} // namespace

// The answers are queued before the click. UndoRun answers the run's "Done." notice with its undo
// offer, and acknowledgeNotices answers the "Undone." notice that follows.
TEST_F(UndoTest, TheResultOffersUndoThisRunWhichPutsTheDrawingsBack)
{
    Form1 &form = startWithDrawings();
    m_prompter.answerMessage(MessageAnswer::UndoRun);
    m_prompter.acknowledgeNotices();
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    const std::vector<PromptRecord> &records = m_prompter.records();
    // On a failure the recorded texts are printed, joined with "|".
    ASSERT_EQ(records.size(), 2u) << m_prompter.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(records[0].text, QStringLiteral("Done."));
    EXPECT_EQ(records[0].offers, NoticeOffers::SaveListAndUndo);
    // The undo's result is shown as a run's is, without a list to save.
    EXPECT_EQ(records[1].text, QStringLiteral("Undone."));
    EXPECT_EQ(records[1].offers, NoticeOffers::None);
    EXPECT_TRUE(records[1].details.contains(paths[0] + QStringLiteral(": put back\n")))
        << records[1].details.toStdString();
    EXPECT_TRUE(records[1].details.contains(QStringLiteral("2 drawings put back, 0 left")))
        << records[1].details.toStdString();
    EXPECT_TRUE(drawingsAsBefore());
    // The restored text is read back with a separate reader, so this checks that the drawing's
    // text is usable as well as its bytes.
    EXPECT_TRUE(IndependentReader::text(paths[0]).contains(QStringLiteral("Pump station – Süd")));
    // The undone run is no longer held, so a later Ctrl+Z would find nothing to undo.
    EXPECT_TRUE(Journal::heldRuns().empty());
}

// A find text that matches nothing changes no drawing, so no run is held and the result offers
// only to save the list.
TEST_F(UndoTest, ARunThatChangedNothingOffersNoUndo)
{
    Form1 &form = startWithDrawings();
    form.Text1->setText(QStringLiteral("nowhere to be found"));
    m_prompter.acknowledgeNotices();
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    ASSERT_EQ(m_prompter.records().size(), 1u);
    EXPECT_EQ(m_prompter.records()[0].offers, NoticeOffers::SaveList);
    EXPECT_TRUE(Journal::heldRuns().empty());
}

// Three Ctrl+Z presses in turn: answered No, answered Yes with one drawing changed behind the
// run's back, and then with nothing left to undo.
TEST_F(UndoTest, CtrlZNamesTheLastRunAsksAndUndoesItOnYes)
{
    Form1 &form = startWithDrawings();
    m_prompter.acknowledgeNotices();
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    // Without a real change, the later checks that drawings are put back would prove nothing.
    ASSERT_FALSE(drawingsAsBefore());
    const std::vector<Journal::HeldRun> runs = Journal::heldRuns();
    ASSERT_EQ(runs.size(), 1u);
    // Clearing the records puts the Ctrl+Z question at index 0.
    m_prompter.clear();

    // No leaves everything as it is.
    m_prompter.answerMessage(MessageAnswer::No);
    pressCtrlZ();
    ASSERT_EQ(m_prompter.records().size(), 1u);
    const PromptRecord &asked = m_prompter.records()[0];
    EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
    // The question gives the held run's time in local time, to the second, together with its pair
    // of texts and its count of drawings.
    EXPECT_EQ(asked.text,
        QStringLiteral("Undo the run of %1 that replaced \"station\" → \"depot\" in 2 drawings?")
            .arg(runs[0].time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    EXPECT_FALSE(drawingsAsBefore());
    m_prompter.clear();

    // A drawing changed since the run is left, and the result says so.
    const QByteArray changedSince = DrawingFixture::readFile(paths[1]) + QByteArray("x");
    DrawingFixture::writeFile(paths[1], changedSince);
    m_prompter.answerMessage(MessageAnswer::Yes);
    m_prompter.acknowledgeNotices();
    pressCtrlZ();
    ASSERT_EQ(m_prompter.records().size(), 2u);
    const PromptRecord &shown = m_prompter.records()[1];
    EXPECT_EQ(shown.text, QStringLiteral("Undone, except for 1 drawing: see the details."));
    EXPECT_TRUE(shown.details.contains(
        paths[1] + QStringLiteral(": changed since that run; left as it is")))
        << shown.details.toStdString();
    // a gets its original bytes back while b keeps the outside edit, so an undo is applied drawing
    // by drawing.
    EXPECT_EQ(DrawingFixture::readFile(paths[0]), before[0]);
    EXPECT_EQ(DrawingFixture::readFile(paths[1]), changedSince);
    m_prompter.clear();

    // Nothing is left to undo.
    m_prompter.acknowledgeNotices();
    // The partial undo used up the run as well: this press finds nothing held.
    pressCtrlZ();
    ASSERT_EQ(m_prompter.records().size(), 1u);
    EXPECT_EQ(m_prompter.records()[0].text, QStringLiteral("There is no run to undo."));
}
