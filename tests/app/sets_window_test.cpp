// The sets tab driven through the main window: Add Set, the lists' selection, Remove, Clear,
// Save Sets and Load Sets, and a run with the sets on a fixture drawing.
#include "form1test.h"

#include "core/errorreport.h"
#include "engine/direct/directapplicationfactory.h"
#include "filelist/filelistmodel.h"
#include "filesizelimit.h"
#include "independentreader.h"
#include "sets/form2.h"
#include "sets/setslist.h"
#include "testdrawings.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

// The input box's record text is this prompt, then '|', then the proposed text.
const QString addSetPrompt
    = QStringLiteral("Enter find and replace set (use :: to separate find text and replace text):");
// Pairs of description and pattern separated by '|', with a trailing '|'. A saveFile record's text
// is a '|' followed by this filter.
const QString saveFilter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");

QString reportText(const QString &description, const QString &procedure, int line)
{
    return description + QStringLiteral("\r\nin Skelder2021/08/31.Form1.") + procedure
        + QStringLiteral(" at line ") + QString::number(line)
        + QStringLiteral("\r\rPlease email screenshot of this message to ")
        + QString::fromLatin1(supportEmailAddress);
}

QStringList texts(const QComboBox *list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->itemText(i);
    return all;
}

// Selects an entry with the keyboard, as a user does: Home, then Down to the entry.
void pick(QComboBox *list, int index)
{
    // The list needs focus so the key clicks reach it. Starting from no selection, pick(list, 2)
    // changes the current index three times: Home to 0, Down to 1, Down to 2.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // EXPECT is used rather than ASSERT because gtest's ASSERT cannot be used in a function that
    // returns a value. A failed open still returns empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT here returns only from writeBytes, not from the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class SetsWindowTest : public Form1Test
{
protected:
    // Adds a set through "Add Set", answering the input box with text.
    void addSet(const QString &text)
    {
        // Add Set is PushButton1. An empty text answers the input box as Cancel or as OK on an
        // emptied field does.
        m_prompter.answerText(text);
        QTest::mouseClick(m_form->PushButton1, Qt::LeftButton);
    }

    // Opens "Load Sets" and does in the dialog what the action does; the action must close it.
    void loadSets(std::function<void(Form2 &)> action)
    {
        // The answer runs when the form shows its window modally. If the window is not a Form2,
        // the ASSERT returns from this lambda only, and the action is skipped.
        m_prompter.answerModal([action = std::move(action)](QObject &window) {
            auto *dialog = qobject_cast<Form2 *>(&window);
            ASSERT_NE(dialog, nullptr);
            action(*dialog);
        });
        QTest::mouseClick(m_form->PushButton10, Qt::LeftButton);
    }

    // Loads a file with the separator the dialog offers.
    void loadFile(const QString &path)
    {
        // The path is typed into Text1 and PushButton1 loads it. Text2 keeps whatever separator
        // the dialog opened with.
        loadSets([&](Form2 &dialog) {
            QTest::keyClicks(dialog.Text1, path);
            QTest::mouseClick(dialog.PushButton1, Qt::LeftButton);
        });
    }

    void saveAs(const QString &path)
    {
        // The path answers Save Sets' file dialog, which is PushButton9; an empty path cancels.
        m_prompter.answerText(path);
        QTest::mouseClick(m_form->PushButton9, Qt::LeftButton);
    }

    QStringList findTexts() const { return texts(m_form->Combo1); }
    QStringList replaceTexts() const { return texts(m_form->Combo2); }

    // The files of the test's folder other than the settings file.
    QStringList filesInDir() const
    {
        // Hidden files are included so that any leftover file from a save would show. The settings
        // file is removed from the list because every test has one.
        QStringList names
            = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("Halvery.ini"));
        return names;
    }
};

} // namespace

TEST_F(SetsWindowTest, TheSetsTabPlacesItsControlsAtTheDesignsTwips)
{
    Form1 &form = start();
    clickTab(form.TabControl1, 1);
    // Left, top, width and height in twips from the tab control's corner, header included.
    const struct
    {
        QWidget *control;
        int left;
        int top;
        int width;
        int height;
    } controls[] = {
        { form.Combo1, 240, 810, 7320, 345 },
        { form.Combo2, 240, 1635, 7320, 345 },
        { form.PushButton1, 240, 2100, 3600, 405 },
        { form.PushButton10, 3960, 2100, 1740, 405 },
        { form.PushButton9, 5820, 2100, 1740, 405 },
        { form.PushButton4, 240, 2640, 3600, 405 },
        { form.PushButton5, 3960, 2640, 3600, 405 },
    };
    QWidget *page = form.TabControl1->widget(1);
    for (const auto &c : controls) {
        const QString name = c.control->objectName();
        // Positions are taken relative to the tab control, so the tab header is included. Twips
        // are divided by 15, the twips per pixel at 96 dpi. For example, Combo1 at 240, 810 twips
        // is expected at 16, 54 pixels, and its 7320 by 345 twips at 488 by 23 pixels.
        EXPECT_EQ(c.control->mapTo(form.TabControl1, QPoint(0, 0)), QPoint(c.left, c.top) / 15)
            << name.toStdString();
        EXPECT_EQ(c.control->size(), QSize(c.width, c.height) / 15) << name.toStdString();
        // Each control must lie wholly inside the tab's page, so none is clipped.
        EXPECT_TRUE(page->rect().contains(c.control->geometry())) << name.toStdString();
    }
    // For the labels only position and width are checked: 16, 33 and 361 pixels for Label3, and
    // 16, 90 and 401 pixels for Label4.
    EXPECT_EQ(form.Label3->mapTo(form.TabControl1, QPoint(0, 0)), QPoint(240, 495) / 15);
    EXPECT_EQ(form.Label3->width(), 5415 / 15);
    EXPECT_EQ(form.Label4->mapTo(form.TabControl1, QPoint(0, 0)), QPoint(240, 1350) / 15);
    EXPECT_EQ(form.Label4->width(), 6015 / 15);
}

TEST_F(SetsWindowTest, LoadSetsDialogTakesTheWindowsIconHandCursorAndColours)
{
    // The hand cursor file is installed in the program folder; the test removes it further down.
    installHandCursor();
    StartupHooks hooks;
    QWidget *coloured = nullptr;
    // The hook records which window received the button-face colours; it must be the Load Sets
    // dialog.
    hooks.applyButtonFaceColours = [&](QWidget &window) {
        coloured = &window;
    };
    Form1 &form = start(50, hooks);
    loadSets([&](Form2 &dialog) {
        EXPECT_EQ(coloured, &dialog);
        // The icons are compared by cache key, so the dialog must carry the main window's own
        // icon.
        EXPECT_EQ(dialog.windowIcon().cacheKey(), form.windowIcon().cacheKey());
        EXPECT_EQ(dialog.PushButton1->cursor().shape(), Qt::BitmapCursor);
        dialog.close();
    });
    // The cursor file is looked for at each opening.
    ASSERT_TRUE(QFile::remove(QDir(programFolder()).filePath(QStringLiteral("HAND-M.CUR"))));
    loadSets([&](Form2 &dialog) {
        // Without the file the button falls back to the arrow cursor, and the missing file is not
        // reported.
        EXPECT_EQ(dialog.PushButton1->cursor().shape(), Qt::ArrowCursor);
        dialog.close();
    });
    EXPECT_EQ(m_prompter.messageTexts(), QStringList());
}

TEST_F(SetsWindowTest, AddSetSplitsTheTextAtTheSeparatorAndSelectsNothing)
{
    const QString missing
        = QStringLiteral("You must use :: to separate the find text from the replace text");
    const struct
    {
        const char *name;
        QString typed;
        bool added;
        QString find;
        QString replace;
        QString message;
    } cases[] = {
        { "a plain set", QStringLiteral("hi::hello"), true, QStringLiteral("hi"),
            QStringLiteral("hello"), {} },
        { "the proposed text accepted", QStringLiteral("findwhat::replacewith"), true,
            QStringLiteral("findwhat"), QStringLiteral("replacewith"), {} },
        { "a trailing separator gives an empty replace text", QStringLiteral("hi::"), true,
            QStringLiteral("hi"), QString(), {} },
        { "a leading separator gives an empty find text", QStringLiteral("::hello"), true,
            QString(), QStringLiteral("hello"), {} },
        { "the separator alone gives two empty texts", QStringLiteral("::"), true, QString(),
            QString(), {} },
        { "a second separator drops the rest", QStringLiteral("a::b::c"), true, QStringLiteral("a"),
            QStringLiteral("b"), {} },
        { "spaces around the separator belong to the texts", QStringLiteral(" a :: b "), true,
            QStringLiteral(" a "), QStringLiteral(" b "), {} },
        { "one colon is no separator", QStringLiteral("hi:hello"), false, {}, {}, missing },
        { "the separator is not found in other characters", QStringLiteral("hi: :hello"), false, {},
            {}, missing },
        { "Cancel, or OK on an emptied field", QString(), false, {}, {}, {} },
    };
    Form1 &form = start();
    // Each case starts from a list holding only "first"/"set": Clear Sets (PushButton5), then one
    // add. The prompter is then cleared, so the records begin with this case's input box.
    for (const auto &c : cases) {
        QTest::mouseClick(form.PushButton5, Qt::LeftButton);
        addSet(QStringLiteral("first::set"));
        m_prompter.clear();
        m_prompter.acknowledgeNotices();

        addSet(c.typed);

        ASSERT_FALSE(m_prompter.records().empty()) << c.name;
        const PromptRecord &input = m_prompter.records().front();
        EXPECT_EQ(input.kind, QStringLiteral("input")) << c.name;
        EXPECT_EQ(input.title, form.applicationTitle()) << c.name;
        // The proposed text is "findwhat::replacewith", so the case that answers with exactly that
        // text adds it as a set.
        EXPECT_EQ(input.text, addSetPrompt + QStringLiteral("|findwhat::replacewith")) << c.name;
        QStringList expectedFind = { QStringLiteral("first") };
        QStringList expectedReplace = { QStringLiteral("set") };
        // A new set is appended after "first"/"set". For example, "a::b::c" appends find "a" and
        // replace "b"; the text after the second separator is dropped.
        if (c.added) {
            expectedFind << c.find;
            expectedReplace << c.replace;
        }
        EXPECT_EQ(findTexts(), expectedFind) << c.name;
        EXPECT_EQ(replaceTexts(), expectedReplace) << c.name;
        // Only the two missing-separator cases show a message, with the program's title and no
        // icon. Cancel shows nothing.
        EXPECT_EQ(m_prompter.messageTexts(),
            c.message.isEmpty() ? QStringList() : QStringList({ c.message }))
            << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(m_prompter.records().back().title, form.applicationTitle());
            EXPECT_EQ(m_prompter.records().back().icon, MessageIcon::None);
        }
        // Whether the set was added or refused, neither list has a current entry afterwards.
        EXPECT_EQ(form.Combo1->currentIndex(), -1) << c.name;
        EXPECT_EQ(form.Combo2->currentIndex(), -1) << c.name;
    }
}

TEST_F(SetsWindowTest, TheSameSetTwiceGivesTwoEntriesAndTheSelectionStaysPut)
{
    Form1 &form = start();
    addSet(QStringLiteral("a::b"));
    // Entry 0 is selected before the duplicate is added.
    pick(form.Combo1, 0);
    addSet(QStringLiteral("a::b"));
    EXPECT_EQ(findTexts(), QStringList({ QStringLiteral("a"), QStringLiteral("a") }));
    EXPECT_EQ(replaceTexts(), QStringList({ QStringLiteral("b"), QStringLiteral("b") }));
    // A duplicate set is appended as a separate entry, and adding it leaves the existing selection
    // where it was.
    EXPECT_EQ(form.Combo1->currentIndex(), 0);
    EXPECT_EQ(form.Combo2->currentIndex(), 0);
}

TEST_F(SetsWindowTest, SelectingInEitherListSelectsTheSameSetInTheOther)
{
    Form1 &form = start();
    for (const char *set : { "a::1", "b::2", "c::3", "d::4" })
        addSet(QString::fromLatin1(set));

    QSignalSpy findChanges(form.Combo1, &QComboBox::currentIndexChanged);
    QSignalSpy replaceChanges(form.Combo2, &QComboBox::currentIndexChanged);
    pick(form.Combo1, 2);
    EXPECT_EQ(form.Combo1->currentText(), QStringLiteral("c"));
    EXPECT_EQ(form.Combo2->currentText(), QStringLiteral("3"));
    // Each list moved step by step with the keys, and the mirrored list followed each step
    // once, without bouncing back.
    EXPECT_EQ(findChanges.count(), 3);
    EXPECT_EQ(replaceChanges.count(), 3);

    findChanges.clear();
    // From entry 2, Home reaches entry 0 in a single step, so Combo1 follows exactly once.
    pick(form.Combo2, 0);
    EXPECT_EQ(form.Combo2->currentIndex(), 0);
    EXPECT_EQ(form.Combo1->currentIndex(), 0);
    EXPECT_EQ(findChanges.count(), 1);
    // Selecting shows no prompt; the only records are the four input boxes from adding the sets.
    EXPECT_TRUE(m_prompter.records().size() == 4u); // the four input boxes only
}

TEST_F(SetsWindowTest, RemoveSelectedSetRemovesOneWholeSetOnlyOnce)
{
    Form1 &form = start();
    for (const char *set : { "a::1", "b::2", "c::3" })
        addSet(QString::fromLatin1(set));
    const QStringList allFind = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };

    // Nothing selected: nothing changes.
    QTest::mouseClick(form.PushButton4, Qt::LeftButton);
    EXPECT_EQ(findTexts(), allFind);

    // Selecting "2" in the replace list also selects its set in the find list. Remove then drops
    // both halves of the "b::2" set.
    pick(form.Combo2, 1);
    QTest::mouseClick(form.PushButton4, Qt::LeftButton);
    EXPECT_EQ(findTexts(), QStringList({ QStringLiteral("a"), QStringLiteral("c") }));
    EXPECT_EQ(replaceTexts(), QStringList({ QStringLiteral("1"), QStringLiteral("3") }));
    // After a removal, neither list has a selection.
    EXPECT_EQ(form.Combo1->currentIndex(), -1);
    EXPECT_EQ(form.Combo2->currentIndex(), -1);

    // Pressed again after that one selection: no set is selected, so none goes.
    QTest::mouseClick(form.PushButton4, Qt::LeftButton);
    EXPECT_EQ(findTexts(), QStringList({ QStringLiteral("a"), QStringLiteral("c") }));
    EXPECT_EQ(replaceTexts(), QStringList({ QStringLiteral("1"), QStringLiteral("3") }));

    // The last set selected and removed.
    pick(form.Combo1, 1);
    QTest::mouseClick(form.PushButton4, Qt::LeftButton);
    EXPECT_EQ(findTexts(), QStringList({ QStringLiteral("a") }));
    EXPECT_EQ(replaceTexts(), QStringList({ QStringLiteral("1") }));
    EXPECT_EQ(m_prompter.messageTexts(), QStringList());
}

TEST_F(SetsWindowTest, ClearSetsEmptiesBothListsAndAnAddAfterItHoldsOnlyTheNewSet)
{
    Form1 &form = start();
    // Clearing lists that are already empty shows no prompt.
    QTest::mouseClick(form.PushButton5, Qt::LeftButton);
    EXPECT_TRUE(m_prompter.records().empty());
    EXPECT_EQ(form.Combo1->count(), 0);

    addSet(QStringLiteral("a::1"));
    addSet(QStringLiteral("b::2"));
    // An entry is selected first, to show that Clear empties both lists even with a selection in
    // place.
    pick(form.Combo1, 1);
    QTest::mouseClick(form.PushButton5, Qt::LeftButton);
    EXPECT_EQ(form.Combo1->count(), 0);
    EXPECT_EQ(form.Combo2->count(), 0);
    addSet(QStringLiteral("new::set"));
    EXPECT_EQ(findTexts(), QStringList({ QStringLiteral("new") }));
    EXPECT_EQ(replaceTexts(), QStringList({ QStringLiteral("set") }));
    EXPECT_EQ(m_prompter.messageTexts(), QStringList());
}

TEST_F(SetsWindowTest, AddSetOnAFullListIsReportedAndAddsNothing)
{
    Form1 &form = start();
    // The list is filled to its limit through setsList directly, without going through the input
    // box.
    for (int i = 0; i < SetsList::maximumCount; ++i)
        form.setsList().append({ QStringLiteral("f"), QStringLiteral("r") });
    m_prompter.acknowledgeNotices();
    addSet(QStringLiteral("one::more"));
    // The report names PushButton1_Click and gives the limit as 32,767 sets.
    EXPECT_EQ(m_prompter.messageTexts(),
        QStringList(
            { reportText(QStringLiteral("The sets list is full: it holds at most 32,767 sets."),
                QStringLiteral("PushButton1_Click"), 104) }));
    EXPECT_EQ(form.Combo1->count(), SetsList::maximumCount);
    EXPECT_EQ(form.Combo2->count(), SetsList::maximumCount);
}

TEST_F(SetsWindowTest, SaveSetsAsksForAFileAndWritesEverySet)
{
    Form1 &form = start();
    addSet(QStringLiteral("hi::hello"));
    addSet(QStringLiteral("peter::pete"));
    m_prompter.clear();

    // Cancel writes nothing.
    saveAs(QString());
    EXPECT_EQ(filesInDir(), QStringList());

    // The path has no extension, and the file is written to exactly the path the dialog returned.
    const QString path = m_dir.filePath(QStringLiteral("my sets"));
    saveAs(path);
    // Each set is written as its find text, "::", and its replace text, ended by CRLF; the last
    // set is ended the same way.
    EXPECT_EQ(readBytes(path), QByteArray("hi::hello\r\npeter::pete\r\n"));
    // There are two records, for the cancelled and the completed dialog, both saveFile prompts
    // titled Save.
    ASSERT_EQ(m_prompter.records().size(), 2u);
    for (const PromptRecord &record : m_prompter.records()) {
        EXPECT_EQ(record.kind, QStringLiteral("saveFile"));
        EXPECT_EQ(record.title, QStringLiteral("Save"));
        EXPECT_EQ(record.text, QLatin1Char('|') + saveFilter);
    }

    // Onto an existing file only after Yes; No leaves it byte for byte.
    addSet(QStringLiteral("third::set"));
    m_prompter.clear();
    m_prompter.answerMessage(MessageAnswer::No);
    saveAs(path);
    EXPECT_EQ(readBytes(path), QByteArray("hi::hello\r\npeter::pete\r\n"));
    ASSERT_EQ(m_prompter.messageTexts(),
        QStringList({ QStringLiteral("Are you sure you wish to overwrite ") + path
            + QStringLiteral(" ?") }));
    // The overwrite question uses Yes and No buttons and the program's title.
    EXPECT_EQ(m_prompter.records().back().buttons, MessageButtons::YesNo);
    EXPECT_EQ(m_prompter.records().back().title, form.applicationTitle());

    m_prompter.answerMessage(MessageAnswer::Yes);
    saveAs(path);
    EXPECT_EQ(readBytes(path), QByteArray("hi::hello\r\npeter::pete\r\nthird::set\r\n"));

    // An empty list gives an empty file.
    QTest::mouseClick(form.PushButton5, Qt::LeftButton);
    const QString empty = m_dir.filePath(QStringLiteral("empty.txt"));
    saveAs(empty);
    EXPECT_TRUE(QFileInfo(empty).isFile());
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    // Every queued answer was used up, so each expected prompt was shown.
    EXPECT_EQ(m_prompter.unusedAnswers(), 0);
}

TEST_F(SetsWindowTest, ASaveThatFailsPartWayIsReportedAndTheOldFileStaysWhole)
{
    Form1 &form = start();
    // Each line, such as "find 0::replace\r\n", is at least 17 bytes, so 300 sets need more than
    // 5,000 bytes, well past the 1,000-byte limit set below.
    for (int i = 0; i < 300; ++i)
        form.setsList().append({ QStringLiteral("find %1").arg(i), QStringLiteral("replace") });
    const QString path = m_dir.filePath(QStringLiteral("sets.txt"));
    const QByteArray old = "the user's own sets::kept\r\n";
    writeBytes(path, old);

    m_prompter.answerMessage(MessageAnswer::Yes);
    m_prompter.acknowledgeNotices();
    {
        // The limit applies only to this save, and it makes the write fail part way through.
        const FileSizeLimit limit(1000);
        saveAs(path);
    }
    const QStringList messages = m_prompter.messageTexts();
    // Two messages are shown: the overwrite question first, then the report.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(
        messages[1].endsWith(reportText(QString(), QStringLiteral("PushButton9_Click"), 102)))
        << messages[1].toStdString();
    // The report starts with the quoted file name and ends with the standard report tail naming
    // PushButton9_Click, with an empty description.
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("\"sets.txt\" could not be saved")))
        << messages[1].toStdString();
    // The old file is unchanged byte for byte, and no other file is left beside it.
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(filesInDir(), QStringList({ QStringLiteral("sets.txt") }));
}

TEST_F(SetsWindowTest, SavedSetsLoadBackTheSame)
{
    Form1 &form = start();
    // The sets include spaces around the separator, an empty find text, an empty replace text and
    // accented letters.
    for (const char *set :
        { "hi::hello", " spaced :: out ", "::empty find", "empty replace::", "café::crème" })
        addSet(QString::fromUtf8(set));
    const QStringList savedFind = findTexts();
    const QStringList savedReplace = replaceTexts();
    const QString path = m_dir.filePath(QStringLiteral("sets.txt"));
    saveAs(path);
    // The lists are cleared before loading so that they hold only what the file gives back.
    QTest::mouseClick(form.PushButton5, Qt::LeftButton);

    loadFile(path);
    EXPECT_EQ(findTexts(), savedFind);
    EXPECT_EQ(replaceTexts(), savedReplace);

    // Sets the code page cannot hold come back as typed, beside those it can.
    QTest::mouseClick(form.PushButton5, Qt::LeftButton);
    addSet(QStringLiteral("Łódź 東京::Kraków"));
    addSet(QStringLiteral("café::crème"));
    // Yes answers the overwrite question, because the file already exists from the first save.
    m_prompter.answerMessage(MessageAnswer::Yes);
    saveAs(path);
    QTest::mouseClick(form.PushButton5, Qt::LeftButton);
    loadFile(path);
    EXPECT_EQ(findTexts(), QStringList({ QStringLiteral("Łódź 東京"), QStringLiteral("café") }));
    EXPECT_EQ(replaceTexts(), QStringList({ QStringLiteral("Kraków"), QStringLiteral("crème") }));
    EXPECT_EQ(m_prompter.unusedAnswers(), 0);
}

TEST_F(SetsWindowTest, LoadSetsOpensAFreshModalDialogThatAppendsToTheLists)
{
    Form1 &form = start();
    addSet(QStringLiteral("old::set"));
    const QString path = m_dir.filePath(QStringLiteral("sets.txt"));
    // The file is written directly, in the same format Save Sets produces.
    writeBytes(path, "hi::hello\r\npeter::pete\r\n");
    m_prompter.clear();

    loadSets([&](Form2 &dialog) {
        // While the dialog is open it is visible, has an empty path, offers "::" as the separator,
        // and has the main window as its parent.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Load Sets"));
        EXPECT_EQ(dialog.Text1->text(), QString());
        EXPECT_EQ(dialog.Text2->text(), QStringLiteral("::"));
        EXPECT_EQ(dialog.parentWidget(), &form);
        QTest::keyClicks(dialog.Text1, path);
        QTest::mouseClick(dialog.PushButton1, Qt::LeftButton);
    });
    // The loaded sets are appended after the set the lists already held.
    EXPECT_EQ(findTexts(),
        QStringList({ QStringLiteral("old"), QStringLiteral("hi"), QStringLiteral("peter") }));
    EXPECT_EQ(replaceTexts(),
        QStringList({ QStringLiteral("set"), QStringLiteral("hello"), QStringLiteral("pete") }));
    // Loading showed only the modal record and no messages.
    ASSERT_EQ(m_prompter.records().size(), 1u);
    EXPECT_EQ(m_prompter.records().front().kind, QStringLiteral("modal"));
    // The dialog is gone once closed: the next opening makes a new one.
    EXPECT_TRUE(form.findChildren<Form2 *>().isEmpty());
}

TEST_F(SetsWindowTest, AWindows1252FileStartingWithThornOrYDiaeresisLoadsAsWritten)
{
    // 0xFE and 0xFF are also the bytes that begin the UTF-16 byte order marks. Each case checks
    // that a file starting with one is still read as Windows-1252 text, as the second line with
    // its "é" confirms.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString find;
        QString replace;
    } cases[] = {
        { "\"þ\" (FE) first", "\xFEing::thing\r\ncaf\xE9::cafe\r\n", QStringLiteral("þing"),
            QStringLiteral("thing") },
        { "\"ÿ\" (FF) first", "\xFF\xE8s::yes\r\ncaf\xE9::cafe\r\n", QStringLiteral("ÿès"),
            QStringLiteral("yes") },
    };
    Form1 &form = start();
    const QString path = m_dir.filePath(QStringLiteral("sets.txt"));
    for (const auto &c : cases) {
        // SCOPED_TRACE labels every failure inside this loop with the case's name.
        SCOPED_TRACE(c.name);
        // The lists are cleared for each case, so each load is checked on its own.
        QTest::mouseClick(form.PushButton5, Qt::LeftButton);
        writeBytes(path, c.bytes);
        loadFile(path);
        EXPECT_EQ(findTexts(), QStringList({ c.find, QStringLiteral("café") }));
        EXPECT_EQ(replaceTexts(), QStringList({ c.replace, QStringLiteral("cafe") }));
    }
    EXPECT_TRUE(m_prompter.messageTexts().isEmpty());
}

TEST_F(SetsWindowTest, ASeparatorTypedAndCancelledIsOfferedAtTheNextOpening)
{
    start();
    loadSets([](Form2 &dialog) {
        // The "::" is replaced with ",", and PushButton2 then closes the dialog without loading
        // anything.
        dialog.Text2->selectAll();
        QTest::keyClicks(dialog.Text2, QStringLiteral(","));
        QTest::mouseClick(dialog.PushButton2, Qt::LeftButton);
    });
    // The cancelled separator is still stored under Form2.Text2.
    EXPECT_EQ(stored(QStringLiteral("Form2.Text2")), QStringLiteral(","));

    const QString path = m_dir.filePath(QStringLiteral("commas.txt"));
    // With "," as the separator, only the first line splits. The "::" line has no comma and is
    // left out, so a single "hi"/"hello" set is loaded.
    writeBytes(path, "hi,hello\r\nhi::hello\r\n");
    loadSets([&](Form2 &dialog) {
        EXPECT_EQ(dialog.Text2->text(), QStringLiteral(","));
        QTest::keyClicks(dialog.Text1, path);
        QTest::mouseClick(dialog.PushButton1, Qt::LeftButton);
    });
    EXPECT_EQ(findTexts(), QStringList({ QStringLiteral("hi") }));
    EXPECT_EQ(replaceTexts(), QStringList({ QStringLiteral("hello") }));

    // And after the program starts again.
    restart();
    loadSets([](Form2 &dialog) {
        EXPECT_EQ(dialog.Text2->text(), QStringLiteral(","));
        dialog.close();
    });
    // Closing the dialog adds nothing to the lists.
    EXPECT_EQ(m_form->Combo1->count(), 0);
}

TEST_F(SetsWindowTest, ARunWithThreeChainedSetsChangesTheDrawingAsLibvisioReadsIt)
{
    const QString drawing
        = TestDrawings::copy(TestDrawings::fixture(QStringLiteral("formatted-runs-and-field.vsdx")),
            m_dir.filePath(QStringLiteral("drawings/pumps.vsdx")));
    // A reader independent of the program confirms the drawing's starting text.
    ASSERT_EQ(IndependentReader::textLines(drawing),
        QStringList({ QStringLiteral("Main pump runs at high pressure, check the pump daily"),
            QStringLiteral("Part P-101 of the spare pump") }));
    // Each set finds only what the one before it wrote.
    const QString sets = m_dir.filePath(QStringLiteral("sets.txt"));
    // The sets apply in order: "Main pump runs at high pressure" becomes "Main valve runs at
    // high", then "Main valve opens at high", then "Main valve opens at low pressure".
    writeBytes(sets, "pump::valve\r\nvalve runs::valve opens\r\nopens at high::opens at low\r\n");

    // The form is built by hand with a DirectApplicationFactory instead of through start().
    // m_settings and m_form are filled so that the fixture's helpers still work.
    DirectApplicationFactory factory;
    m_settings = std::make_unique<SettingsStore>(iniPath());
    m_form = std::make_unique<Form1>(
        *m_settings, m_prompter, factory, programFolder(), [] { return 50; });
    Form1 &form = *m_form;
    form.Form_Load();
    form.show();
    form.files->append(drawing);
    clickTab(form.TabControl1, 1);
    loadFile(sets);
    ASSERT_EQ(form.Combo1->count(), 3);

    // Ok answers the "Done." message shown when the run finishes.
    m_prompter.answerMessage(MessageAnswer::Ok);
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    EXPECT_EQ(m_prompter.messageTexts(), QStringList({ QStringLiteral("Done.") }));
    EXPECT_EQ(IndependentReader::textLines(drawing),
        QStringList({ QStringLiteral("Main valve opens at low pressure, check the valve daily"),
            QStringLiteral("Part P-101 of the spare valve") }));
    // Only the drawing itself remains in its folder; no other file is left there.
    EXPECT_EQ(
        QDir(m_dir.filePath(QStringLiteral("drawings"))).entryList(QDir::Files | QDir::Hidden),
        QStringList({ QStringLiteral("pumps.vsdx") }));
}
