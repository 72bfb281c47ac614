// A run of the window over drawings as people have them, through the built-in engine: one
// report per bad drawing, guarded text locks, the result behind "Done.", and Esc to stop.
#include "app/previewdialog.h"
#include "form1test.h"

#include "core/counted.h"
#include "core/errorreport.h"
#include "core/filehooks.h"
#include "drawingfixture.h"
#include "engine/direct/directapplicationfactory.h"
#include "filelist/filelistmodel.h"
#include "testdrawings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Shapes of a drawing page: a guarded lock (as Visio writes GUARD(1)) or a plain one, with text.
QByteArray shapeXml(int id, const QByteArray &text, bool guarded)
{
    // Both variants lock text editing with the value 1; only the guarded one also carries the
    // GUARD(1) formula, so a test that mixes them can check that the engine treats the two
    // differently rather than by the value.
    const QByteArray lock = guarded ? "<Cell N='LockTextEdit' V='1' F='GUARD(1)'/>"
                                    : "<Cell N='LockTextEdit' V='1'/>";
    // The text goes into the XML as given, with no escaping, so callers pass plain words without
    // markup characters; the id keeps shapes on one page apart.
    return "<Shape ID='" + QByteArray::number(id) + "' Type='Shape'>" + lock + "<Text>" + text
        + "</Text></Shape>";
}

// Runs the real window over the built-in engine against drawing files in the fixture's directory,
// so results are checked by reading the bytes written to disk.
class RunResultTest : public Form1Test
{
protected:
    // Every drawing, copy or saved list a test makes lives under the fixture's directory, named by
    // this join.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The value returned here is what the tests put in the file list as the drawing's row.
    QString copyFixture(const QString &fixture, const QString &name) const
    {
        return TestDrawings::copy(TestDrawings::fixture(fixture), path(name));
    }

    // Builds a one-page package from the given shape XML; the tests later read that page back as
    // the entry visio/pages/page1.xml.
    QString writeDrawing(const QString &name, const QByteArray &shapes) const
    {
        DrawingFixture::writeFile(path(name), DrawingFixture::package({ { { shapes } } }));
        return path(name);
    }

    // The window over the built-in engine with these rows, finding "pump".
    Form1 &startWithRows(const QStringList &rows)
    {
        // A fresh settings store over the same ini path replaces any earlier one, so a test that
        // calls this twice also gets a new store along with the new window.
        m_settings = std::make_unique<SettingsStore>(iniPath());
        // Replacing m_form destroys any earlier window first, which lets a test call this once per
        // loop pass; it uses the member factory, which has no file hooks.
        m_form = std::make_unique<Form1>(
            *m_settings, m_prompter, m_factory, programFolder(), [] { return 50; });
        // Form_Load runs before the rows and texts are set, so whatever it restores cannot
        // overwrite them.
        m_form->Form_Load();
        m_form->show();
        m_form->files->append(rows);
        m_form->Text1->setText(QStringLiteral("pump"));
        m_form->Text2->setText(QStringLiteral("compressor"));
        return *m_form;
    }

    // Keeps only the reports titled "Application Error", in the order they were shown; the first
    // test relies on that order following the rows.
    QStringList errorReports() const
    {
        QStringList texts;
        for (const PromptRecord &record : m_prompter.records()) {
            if (record.title == QLatin1String("Application Error"))
                texts << record.text;
        }
        return texts;
    }

    // The last prompt of a finished run is taken to be its result box; at least one record must
    // exist before this is called.
    const PromptRecord &doneBox() const { return m_prompter.records().back(); }

    // Default-built, so only windows from startWithRows use it; tests that need hooks build their
    // own factory.
    DirectApplicationFactory m_factory;
};

// Lets the test act at the moment a drawing's save is renamed into place.
class RenameWatch final : public FileHooks
{
public:
    // Receives the destination path of each rename.
    std::function<void(const QByteArray &to)> onRename;

    // The callback runs before the base rename, so whatever it does happens while that drawing's
    // new file is not yet in place; the rename itself then goes ahead unchanged.
    int rename(const QByteArray &from, const QByteArray &to, bool keepExisting) override
    {
        if (onRename)
            onRename(to);
        return FileHooks::rename(from, to, keepExisting);
    }
};

} // namespace

// Four rows: one good drawing, one cut in half, one in the binary format, and one deleted after it
// was listed. Each bad one should get one report, and the run should still go on and report all
// four.
TEST_F(RunResultTest, BadDrawingsGiveOneReportEachAndTheResultNamesEveryDrawing)
{
    const QString good
        = copyFixture(QStringLiteral("background-page.vsdx"), QStringLiteral("good.vsdx"));
    const QByteArray whole = DrawingFixture::readFile(good);
    const QString truncated = path(QStringLiteral("truncated.vsdx"));
    // Keeps only the first half of the bytes, for example 5000 of 10000, so the package cannot be
    // read.
    DrawingFixture::writeFile(truncated, whole.left(whole.size() / 2));
    // The binary format starts with the compound file's signature.
    const QString binary = path(QStringLiteral("old.vsd"));
    // 8 signature bytes plus 4088 zero bytes make a 4096-byte file.
    DrawingFixture::writeFile(
        binary, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4088, '\0'));
    const QString deleted
        = copyFixture(QStringLiteral("background-page.vsdx"), QStringLiteral("deleted.vsdx"));
    Form1 &form = startWithRows({ good, truncated, binary, deleted });
    // Removed after the row was added, so the list still names a file that is gone when the run
    // reaches it.
    ASSERT_TRUE(QFile::remove(deleted));
    // Taken before the run, so the checks below can show that failed drawings are left byte for
    // byte as they were.
    const QByteArray truncatedBytes = DrawingFixture::readFile(truncated);
    const QByteArray binaryBytes = DrawingFixture::readFile(binary);

    m_prompter.acknowledgeNotices();
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    const QStringList reports = errorReports();
    // On failure, every report is printed, separated by rules.
    ASSERT_EQ(reports.size(), 3) << reports.join(QStringLiteral("\n---\n")).toStdString();
    const QStringList badNames = { QStringLiteral("truncated.vsdx"), QStringLiteral("old.vsd"),
        QStringLiteral("deleted.vsdx") };
    for (int i = 0; i < 3; ++i) {
        // The first line of each report, up to the first CRLF, names its drawing, and the reports
        // come in row order.
        EXPECT_TRUE(reports[i].section(QStringLiteral("\r\n"), 0, 0).contains(badNames[i]))
            << reports[i].toStdString();
        EXPECT_TRUE(reports[i].contains(QStringLiteral("Visio1.ReplaceByFileXY at line ")));
    }
    EXPECT_EQ(doneBox().text, QStringLiteral("Done."));
    EXPECT_EQ(doneBox().title, form.applicationTitle());
    const QStringList lines = doneBox().details.split(QLatin1Char('\n'));
    EXPECT_TRUE(lines[0].startsWith(
        QStringLiteral("4 drawings processed: 1 changed, 0 unchanged, 3 failed; ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("follow-on report"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].startsWith(good + QStringLiteral(": changed, ")))
        << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith(truncated + QStringLiteral(": failed: ")));
    EXPECT_TRUE(lines[5].startsWith(binary + QStringLiteral(": failed: ")));
    EXPECT_TRUE(lines[6].startsWith(deleted + QStringLiteral(": failed: ")));
    // Each failed drawing is listed with the report that was shown for it.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines[4 + i].contains(reports[i].section(QStringLiteral("\r\nin "), 0, 0)))
            << lines[4 + i].toStdString();
    // Only the good drawing was rewritten, and the deleted one was not created again by a save.
    EXPECT_NE(DrawingFixture::readFile(good), whole);
    EXPECT_EQ(DrawingFixture::readFile(truncated), truncatedBytes);
    EXPECT_EQ(DrawingFixture::readFile(binary), binaryBytes);
    EXPECT_FALSE(QFile::exists(deleted));
}

// The first drawing has no text matching "pump"; the second has two guarded matches and one plain
// match.
TEST_F(RunResultTest, GuardedTextLocksAreReportedOnceAndOnlyWhereTheTextMatches)
{
    const QString noMatch = writeDrawing(QStringLiteral("guarded-no-match.vsdx"),
        shapeXml(1, "Valve", true) + shapeXml(2, "Tank", true) + shapeXml(3, "Pipe", false));
    const QString matching = writeDrawing(QStringLiteral("guarded-match.vsdx"),
        shapeXml(1, "Pump A", true) + shapeXml(2, "Pump B", true) + shapeXml(3, "Pump C", false));
    const QByteArray noMatchBytes = DrawingFixture::readFile(noMatch);
    // Match Case is not ticked here, so "pump" finds "Pump": "Pump C" becomes "compressor C".
    Form1 &form = startWithRows({ noMatch, matching });

    m_prompter.acknowledgeNotices();
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    // Guarded shapes whose text does not match cause neither a write nor a report.
    EXPECT_EQ(DrawingFixture::readFile(noMatch), noMatchBytes);
    const QStringList reports = errorReports();
    ASSERT_EQ(reports.size(), 1) << reports.join(QStringLiteral("\n---\n")).toStdString();
    // One report names both guarded matches together, not one report per shape.
    EXPECT_TRUE(reports[0].startsWith(
        QStringLiteral("2 shapes of \"guarded-match.vsdx\" are guarded and were left unchanged")))
        << reports[0].toStdString();
    const QByteArray page = DrawingFixture::entry(
        DrawingFixture::readFile(matching), QStringLiteral("visio/pages/page1.xml"));
    // The guarded texts stay as they were, while the plain shape on the same page is changed.
    EXPECT_TRUE(page.contains("Pump A"));
    EXPECT_TRUE(page.contains("Pump B"));
    EXPECT_TRUE(page.contains("compressor C")) << page.toStdString();
    EXPECT_TRUE(doneBox().details.contains(noMatch + QStringLiteral(": unchanged\n")));
    EXPECT_TRUE(
        doneBox().details.contains(matching + QStringLiteral(": changed, 1 replacement: ")));
}

TEST_F(RunResultTest, EscDuringARunStopsItOnceTheDrawingBeingSavedIsWritten)
{
    // The run Start Replacing begins, and the one a preview's Apply begins.
    for (const bool preview : { false, true }) {
        // Each pass builds its own files, factory, settings and window, so the two runs share only
        // the prompter, which is cleared.
        SCOPED_TRACE(preview ? "after a preview" : "without a preview");
        QStringList rows;
        std::vector<QByteArray> before;
        for (const char *name : { "a.vsdx", "b.vsdx", "c.vsdx" }) {
            // The first pass rewrote these names, so they are removed before the fixture is copied
            // again.
            QFile::remove(path(QString::fromLatin1(name)));
            rows << copyFixture(QStringLiteral("background-page.vsdx"), QString::fromLatin1(name));
            before.push_back(DrawingFixture::readFile(rows.back()));
        }
        RenameWatch watch;
        DrawingFileSettings settings;
        settings.hooks = &watch;
        // A factory of its own whose file saves go through the watch, unlike the fixture's member
        // factory.
        DirectApplicationFactory factory(settings);
        m_settings = std::make_unique<SettingsStore>(iniPath());
        m_prompter.clear();
        // A window on the stack, destroyed at the end of each pass.
        Form1 form(*m_settings, m_prompter, factory, programFolder(), [] { return 50; });
        form.Form_Load();
        form.show();
        form.files->append(rows);
        form.Text1->setText(QStringLiteral("pump"));
        form.Text2->setText(QStringLiteral("compressor"));
        form.Check3->setChecked(preview);
        if (preview) {
            m_prompter.answerModal([](QObject &window) {
                auto *dialog = qobject_cast<PreviewDialog *>(&window);
                ASSERT_NE(dialog, nullptr);
                QTest::mouseClick(dialog->ApplyButton, Qt::LeftButton);
            });
        }
        // Esc while the second drawing's save is being put in place.
        watch.onRename = [&](const QByteArray &to) {
            // Fires while b.vsdx, the second row, is being renamed into place, so the stop takes
            // effect after b and before c.
            if (to.endsWith("b.vsdx"))
                QTest::keyClick(&form, Qt::Key_Escape);
        };
        // Queued in the order they are asked: Yes to the stop question, then Ok to the result box.
        m_prompter.answerMessage(MessageAnswer::Yes);
        m_prompter.answerMessage(MessageAnswer::Ok);
        QTest::mouseClick(form.PushButton7, Qt::LeftButton);

        // Both queued answers were used, so each question was asked once.
        EXPECT_EQ(m_prompter.unusedAnswers(), 0);
        EXPECT_EQ(m_prompter.messageTexts(),
            QStringList({ QStringLiteral("Stop after this drawing?"), QStringLiteral("Done.") }));
        for (const auto &record : m_prompter.records()) {
            if (record.text == QStringLiteral("Stop after this drawing?")) {
                EXPECT_EQ(record.buttons, MessageButtons::YesNo);
            }
        }
        // a and b were written and c was never begun.
        EXPECT_NE(DrawingFixture::readFile(rows[0]), before[0]);
        EXPECT_NE(DrawingFixture::readFile(rows[1]), before[1]);
        EXPECT_EQ(DrawingFixture::readFile(rows[2]), before[2]);
        // Hidden files are listed too, so a leftover save file with ".vsdx" in its name would show
        // up here beside the three drawings.
        EXPECT_EQ(QDir(m_dir.path())
                      .entryList(QDir::Files | QDir::Hidden)
                      .filter(QStringLiteral(".vsdx")),
            QStringList(
                { QStringLiteral("a.vsdx"), QStringLiteral("b.vsdx"), QStringLiteral("c.vsdx") }));
        EXPECT_TRUE(m_prompter.records().back().details.contains(
            QStringLiteral("Stopped after b.vsdx as asked; 1 drawing was not begun.\n")));
        // After a stopped run, the progress bar and the start button go back to their idle state.
        EXPECT_EQ(form.ProgressBar1->format(), QStringLiteral("Progress Bar"));
        EXPECT_EQ(form.PushButton7->text(), QStringLiteral("&Start Replacing"));

        // Esc without a run asks nothing.
        QTest::keyClick(&form, Qt::Key_Escape);
        // Still only two messages, so Esc asked nothing.
        EXPECT_EQ(m_prompter.messageTexts().size(), 2);
        form.Check3->setChecked(false);
    }
}

TEST_F(RunResultTest, ClosingTheWindowDuringARunAsksAndNoLetsTheRunFinish)
{
    QStringList rows;
    for (const char *name : { "a.vsdx", "b.vsdx" })
        rows << copyFixture(QStringLiteral("background-page.vsdx"), QString::fromLatin1(name));
    const QByteArray before = DrawingFixture::readFile(rows[1]);
    Form1 &form = startWithRows(rows);
    // Starts true, so a false result shows that close() itself refused.
    bool closed = true;
    m_prompter.answerMessage(MessageAnswer::No);
    m_prompter.answerMessage(MessageAnswer::Ok);
    // The close arrives while the run lets events through before its first drawing.
    QTimer::singleShot(0, &form, [&] { closed = form.close(); });
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    EXPECT_FALSE(closed);
    EXPECT_FALSE(form.isUnloaded());
    EXPECT_EQ(m_prompter.messageTexts(),
        QStringList({ QStringLiteral("Stop after this drawing?"), QStringLiteral("Done.") }));
    // Answering No let the run go on to the second drawing and write it.
    EXPECT_NE(DrawingFixture::readFile(rows[1]), before);
}

namespace {

// Lets the test act when a save, or the rehearsed save of a preview, makes its new file.
class CreateWatch final : public FileHooks
{
public:
    // Receives the running count of files made through these hooks.
    std::function<void(int made)> onCreate;

    // Counts only Create steps, then passes every step on to the base.
    int fault(Step step, qint64 offset, qint64 &length) override
    {
        // Pre-increment makes the first file made report 1.
        if (step == Step::Create && onCreate)
            onCreate(++m_made);
        return FileHooks::fault(step, offset, length);
    }

private:
    int m_made = 0;
};

} // namespace

// Closing during the first drawing's save should ask to stop, show the result with a saved list,
// and only then close the window.
TEST_F(RunResultTest, ClosingTheWindowDuringARunShowsItsResultWithSaveListBeforeTheWindowGoes)
{
    QStringList rows;
    std::vector<QByteArray> before;
    for (const char *name : { "a.vsdx", "b.vsdx", "c.vsdx" }) {
        rows << copyFixture(QStringLiteral("background-page.vsdx"), QString::fromLatin1(name));
        before.push_back(DrawingFixture::readFile(rows.back()));
    }
    RenameWatch watch;
    DrawingFileSettings settings;
    settings.hooks = &watch;
    DirectApplicationFactory factory(settings);
    m_settings = std::make_unique<SettingsStore>(iniPath());
    Form1 form(*m_settings, m_prompter, factory, programFolder(), [] { return 50; });
    form.Form_Load();
    form.show();
    form.files->append(rows);
    form.Text1->setText(QStringLiteral("pump"));
    form.Text2->setText(QStringLiteral("compressor"));
    // The window is closed while the first drawing's save is put in place.
    bool closedAtOnce = true;
    // Fires during a's rename, so a is complete and b and c are not begun.
    watch.onRename = [&](const QByteArray &to) {
        if (to.endsWith("a.vsdx"))
            closedAtOnce = form.close();
    };
    const QString list = path(QStringLiteral("done.csv"));
    // Queued in order: Yes to stop, Save List on the result box, the list path, then file type 0.
    m_prompter.answerMessage(MessageAnswer::Yes);
    m_prompter.answerMessage(MessageAnswer::SaveList);
    m_prompter.answerText(list);
    m_prompter.answerFileType(0);
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    // The close was refused at first; the window went only after the result box.
    EXPECT_FALSE(closedAtOnce);
    EXPECT_EQ(m_prompter.unusedAnswers(), 0);
    EXPECT_EQ(m_prompter.messageTexts(),
        QStringList({ QStringLiteral("Stop after this drawing?"), QStringLiteral("Done.") }));
    // Record 0 is the stop question and record 1 is the result box.
    const PromptRecord &done = m_prompter.records()[1];
    EXPECT_TRUE(done.details.contains(
        QStringLiteral("Stopped after a.vsdx as asked; 2 drawings were not begun.\n")))
        << done.details.toStdString();
    EXPECT_TRUE(done.details.contains(rows[0] + QStringLiteral(": changed, ")));
    // The list the user saved names the drawing that was done.
    const QByteArray saved = DrawingFixture::readFile(list);
    // The saved list has a path followed by ",changed" for a.
    EXPECT_TRUE(saved.contains(rows[0].toUtf8() + ",changed")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("b.vsdx"));
    // Then the window went.
    EXPECT_TRUE(form.isUnloaded());
    EXPECT_FALSE(form.isVisible());
    EXPECT_NE(DrawingFixture::readFile(rows[0]), before[0]);
    EXPECT_EQ(DrawingFixture::readFile(rows[1]), before[1]);
    EXPECT_EQ(DrawingFixture::readFile(rows[2]), before[2]);
}

// Each case builds its own files, watch and window, so a stopped preview cannot leave state for
// the next case.
TEST_F(RunResultTest, EscDuringAPreviewShowsWhatWasGatheredAndApplyChangesOnlyThat)
{
    // Apply writes the drawings the stopped preview looked at; Cancel writes nothing; No lets
    // the preview go on over every drawing.
    const struct
    {
        const char *name;
        MessageAnswer stop;
        bool apply;
        std::vector<bool> changed;
    } cases[] = {
        { "stopped, then Apply", MessageAnswer::Yes, true, { true, false, false } },
        { "stopped, then Cancel", MessageAnswer::Yes, false, { false, false, false } },
        { "not stopped, then Apply", MessageAnswer::No, true, { true, true, true } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList rows;
        std::vector<QByteArray> before;
        for (const char *name : { "a.vsdx", "b.vsdx", "c.vsdx" }) {
            // The removal clears the previous case's rewritten copy before the fixture is copied
            // again.
            QFile::remove(path(QString::fromLatin1(name)));
            rows << copyFixture(QStringLiteral("background-page.vsdx"), QString::fromLatin1(name));
            before.push_back(DrawingFixture::readFile(rows.back()));
        }
        CreateWatch watch;
        DrawingFileSettings settings;
        settings.hooks = &watch;
        DirectApplicationFactory factory(settings);
        m_settings = std::make_unique<SettingsStore>(iniPath());
        m_prompter.clear();
        Form1 form(*m_settings, m_prompter, factory, programFolder(), [] { return 50; });
        form.Form_Load();
        form.show();
        form.files->append(rows);
        form.Text1->setText(QStringLiteral("pump"));
        form.Text2->setText(QStringLiteral("compressor"));
        form.Check3->setChecked(true);
        // Esc while the preview rehearses the first drawing's save.
        bool pressed = false;
        // Every rehearsed save makes a file, so the flag keeps the Esc to the first one only.
        watch.onCreate = [&](int) {
            if (!pressed) {
                pressed = true;
                QTest::keyClick(&form, Qt::Key_Escape);
            }
        };
        QString summary;
        int listed = 0;
        // The answer to "Stop the preview?" is queued before the run starts.
        m_prompter.answerMessage(c.stop);
        m_prompter.answerModal([&](QObject &window) {
            auto *dialog = qobject_cast<PreviewDialog *>(&window);
            ASSERT_NE(dialog, nullptr);
            summary = dialog->Summary->text();
            listed = int(dialog->drawings().size());
            QTest::mouseClick(c.apply ? dialog->ApplyButton : dialog->CancelButton, Qt::LeftButton);
        });
        // The result box only follows Apply, so its Ok is queued only then, which keeps
        // unusedAnswers at zero.
        if (c.apply)
            m_prompter.answerMessage(MessageAnswer::Ok);
        QTest::mouseClick(form.PushButton7, Qt::LeftButton);

        EXPECT_EQ(m_prompter.unusedAnswers(), 0);
        EXPECT_EQ(m_prompter.messageTexts().value(0), QStringLiteral("Stop the preview?"));
        const bool stopped = c.stop == MessageAnswer::Yes;
        // A stopped preview lists only the one drawing it had reached; No lets it reach all three.
        EXPECT_EQ(listed, stopped ? 1 : 3);
        // The sentence about drawings not looked at appears exactly when the preview was stopped.
        EXPECT_EQ(summary.contains(QStringLiteral(
                      "The preview was stopped as asked: 2 drawings were not looked at, and "
                      "Apply leaves them as they are.")),
            stopped)
            << summary.toStdString();
        for (int i = 0; i < 3; ++i) {
            // Each drawing's change is checked against the case's mask, for example true, false,
            // false after a stop and Apply.
            EXPECT_EQ(DrawingFixture::readFile(rows[i]) != before[size_t(i)], c.changed[size_t(i)])
                << rows[i].toStdString();
        }
        if (c.apply) {
            // The run that Apply starts counts only the drawings the dialog listed.
            EXPECT_TRUE(m_prompter.records().back().details.startsWith(
                counted(listed, u"drawing") + QStringLiteral(" processed: ")))
                << m_prompter.records().back().details.toStdString();
        }
        EXPECT_FALSE(form.isUnloaded());
        form.Check3->setChecked(false);
    }
}

// No lets the preview run on to its dialog, which is then cancelled; Yes stops the preview and
// lets the window close.
TEST_F(RunResultTest, ClosingTheWindowDuringAPreviewAsksFirst)
{
    QStringList rows;
    for (const char *name : { "a.vsdx", "b.vsdx" })
        rows << copyFixture(QStringLiteral("background-page.vsdx"), QString::fromLatin1(name));
    const QByteArray before = DrawingFixture::readFile(rows[0]);
    for (const MessageAnswer answer : { MessageAnswer::No, MessageAnswer::Yes }) {
        const bool yes = answer == MessageAnswer::Yes;
        SCOPED_TRACE(yes ? "Yes" : "No");
        m_prompter.clear();
        // Each pass replaces the fixture's window, so the second pass starts fresh.
        Form1 &form = startWithRows(rows);
        form.Check3->setChecked(true);
        bool closed = false;
        m_prompter.answerMessage(answer);
        if (!yes) {
            // The preview goes on to its dialog, which the user cancels.
            m_prompter.answerModal([](QObject &window) {
                auto *dialog = qobject_cast<PreviewDialog *>(&window);
                ASSERT_NE(dialog, nullptr);
                QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
            });
        }
        // The close arrives while the preview lets events through before its first drawing.
        QTimer::singleShot(0, &form, [&] { closed = form.close(); });
        QTest::mouseClick(form.PushButton7, Qt::LeftButton);

        EXPECT_EQ(m_prompter.unusedAnswers(), 0);
        EXPECT_EQ(m_prompter.messageTexts(), QStringList(QStringLiteral("Stop the preview?")));
        // The close succeeds only after Yes.
        EXPECT_EQ(closed, yes);
        EXPECT_EQ(form.isUnloaded(), yes);
        // Neither path wrote the first drawing: a preview alone writes nothing, and neither pass
        // reached Apply.
        EXPECT_EQ(DrawingFixture::readFile(rows[0]), before);
        form.Check3->setChecked(false);
    }
}
