// The Load Sets dialog as a widget: constructed over the lists it fills, typed into and clicked.
#include "sets/form2.h"

#include "core/errorreport.h"
#include "core/failure.h"
#include "core/settingsstore.h"
#include "scriptedprompter.h"
#include "sets/combotextlist.h"
#include "sets/setslist.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each dialog is given this as its title, and every message it shows is expected under it.
const QString title = QStringLiteral("Brimwell");

// Builds the expected error report: the description, a CR LF, where the error arose (the procedure
// and the line number passed in), then a request to send a screenshot. The checks compare whole
// texts, or only the end of a text when the description is not known.
QString reportText(const QString &description, const QString &procedure, int line)
{
    return description + QStringLiteral("\r\nin Skelder2021/08/31.Form2.") + procedure
        + QStringLiteral(" at line ") + QString::number(line)
        + QStringLiteral("\r\rPlease email screenshot of this message to ")
        + QString::fromLatin1(supportEmailAddress);
}

// Encodes text as UTF-16 little-endian after the byte-order mark FF FE, low byte first, so é
// (U+00E9) becomes E9 00 and € (U+20AC) becomes AC 20. Each QChar is one UTF-16 code unit, so a
// character beyond the basic plane comes out as its two surrogates.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Holds the dialog's collaborators: a temporary folder, a settings file inside it, a scripted
// prompter whose records and answers the checks read and set, and the two drop-down lists joined
// into a SetsList.
class Form2Test : public ::testing::Test
{
protected:
    // Runs Form_Load before showing, so the separator and the look are in place before any check
    // touches a control. The caller owns the dialog, and it is destroyed when the pointer goes.
    std::unique_ptr<Form2> open(Form2::Look look = {})
    {
        auto dialog
            = std::make_unique<Form2>(m_sets, m_settings, m_prompter, title, std::move(look));
        dialog->Form_Load();
        dialog->show();
        return dialog;
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        // EXPECT is used rather than ASSERT, since an ASSERT can only return from a function
        // returning void.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    QString storedSeparator() const
    {
        // Reads through a second store over the same ini file, with a marker default so a key
        // never written can be told apart from an empty separator.
        return SettingsStore(m_dir.filePath(QStringLiteral("Halvery.ini")))
            .read(QStringLiteral("Form2.Text2"), QStringLiteral("(absent)"));
    }

    // Types into a field as the user does, replacing what it holds.
    static void retype(QLineEdit *field, const QString &text)
    {
        // Selecting all and deleting first lets an empty text clear the field, and going through
        // key events fires the field's change handling just as typing does.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    QStringList findTexts() const { return m_findTexts.texts(); }
    QStringList replaceTexts() const { return m_replaceTexts.texts(); }

    // Members are built in the order declared: the folder before the settings file inside it, the
    // combo boxes before the lists over them, and both lists before the SetsList that joins them.
    QTemporaryDir m_dir;
    SettingsStore m_settings { m_dir.filePath(QStringLiteral("Halvery.ini")) };
    ScriptedPrompter m_prompter;
    QComboBox m_findCombo;
    QComboBox m_replaceCombo;
    ComboTextList m_findTexts { m_findCombo };
    ComboTextList m_replaceTexts { m_replaceCombo };
    SetsList m_sets { m_findTexts, m_replaceTexts };
};

} // namespace

TEST_F(Form2Test, ControlsSitWhereTheDesignPutsThemWithTheirCaptionsAndFonts)
{
    const auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Load Sets"));
    // The dialog is 536 by 108 pixels, and equal minimum and maximum sizes keep it from being
    // resized.
    EXPECT_EQ(dialog->size(), QSize(536, 108));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());

    // Left, top and width in twips, as the design gives them.
    const struct
    {
        const char *name;
        const char *caption;
        int left;
        int top;
        int width;
        bool button;
    } controls[] = {
        { "Label1(0)", "File To Load:", 120, 180, 1050, false },
        { "Text1", "", 1320, 120, 5880, false },
        { "PushButton16", "...", 7320, 120, 600, true },
        { "Label1(1)", "Separator:", 120, 660, 900, false },
        { "Text2", "::", 1320, 600, 5880, false },
        { "PushButton3", "?", 7320, 600, 600, true },
        { "PushButton1", "Load", 120, 1080, 3840, true },
        { "PushButton2", "Cancel", 4080, 1080, 3840, true },
    };
    for (const auto &c : controls) {
        auto *widget = dialog->findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        // Twips become pixels by dividing by 15, so Label1(0) at 120, 180 sits at (8, 12), and
        // Text1's width of 5880 gives 392.
        EXPECT_EQ(widget->geometry().topLeft(), QPoint(c.left, c.top) / 15) << c.name;
        // A caption may grow to show its whole text, never into its field.
        if (qobject_cast<QLabel *>(widget)) {
            EXPECT_GE(widget->width(), c.width / 15) << c.name;
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << c.name;
            EXPECT_LT(widget->geometry().right(), dialog->Text1->x()) << c.name;
        } else {
            EXPECT_EQ(widget->width(), c.width / 15) << c.name;
        }
        EXPECT_TRUE(dialog->rect().contains(widget->geometry())) << c.name;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *field = qobject_cast<QLineEdit *>(widget))
            text = field->text();
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            text = button->text();
        EXPECT_EQ(text, QString::fromLatin1(c.caption)) << c.name;
        EXPECT_EQ(widget->font().family(), QStringLiteral("Arial")) << c.name;
        EXPECT_TRUE(widget->font().bold()) << c.name;
        EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), c.button ? 11.25 : 9.0) << c.name;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << c.name;
    }
    EXPECT_EQ(dialog->Label1[0]->buddy(), dialog->Text1);
    EXPECT_EQ(dialog->Label1[1]->buddy(), dialog->Text2);
}

TEST_F(Form2Test, FocusStartsInThePathAndMovesInTheDesignOrder)
{
    const auto dialog = open();
    dialog->activateWindow();
    // Focus is only reported once the window is active, so the wait comes before reading it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    EXPECT_EQ(QApplication::focusWidget(), dialog->Text1);

    const QList<QWidget *> expected = { dialog->Text1, dialog->Text2, dialog->PushButton1,
        dialog->PushButton2, dialog->PushButton16, dialog->PushButton3 };
    QList<QWidget *> order;
    // Six tabs visit the six controls in turn, and the last one wraps round to the path field.
    for (int i = 0; i < expected.size(); ++i) {
        order << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(QApplication::focusWidget(), dialog->Text1);
}

TEST_F(Form2Test, OpeningOffersTheLastSeparatorAndStoresIt)
{
    const struct
    {
        const char *name;
        const char *stored; // nullptr: never stored
        const char *offered;
    } cases[] = {
        { "the first opening offers ::", nullptr, "::" },
        { "a comma stored earlier", ",", "," },
        { "a separator with spaces", " - ", " - " },
    };
    // Settings persist between cases, so the case with nothing stored must come first. Each
    // opening writes the offered separator back, which is why even the default :: ends up stored.
    for (const auto &c : cases) {
        if (c.stored)
            m_settings.write(QStringLiteral("Form2.Text2"), QString::fromLatin1(c.stored));
        const auto dialog = open();
        EXPECT_EQ(dialog->Text2->text(), QString::fromLatin1(c.offered)) << c.name;
        EXPECT_EQ(dialog->Text1->text(), QString()) << c.name;
        EXPECT_EQ(storedSeparator(), QString::fromLatin1(c.offered)) << c.name;
    }
    EXPECT_TRUE(m_prompter.records().empty());
}

TEST_F(Form2Test, EveryChangeOfTheSeparatorIsStoredAtOnceEvenWithoutLoading)
{
    const auto dialog = open();
    // Clearing the field stores an empty separator, not the absence of one.
    dialog->Text2->clear();
    EXPECT_EQ(storedSeparator(), QString());
    QString typed;
    for (const QChar c : QStringLiteral("=>|")) {
        // Each keystroke is stored before the next. Cancel keeps what was stored, and a dialog
        // opened afterwards offers it.
        QTest::keyClick(dialog->Text2, c.toLatin1());
        typed += c;
        EXPECT_EQ(storedSeparator(), typed);
    }
    QTest::mouseClick(dialog->PushButton2, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(storedSeparator(), QStringLiteral("=>|"));
    EXPECT_EQ(open()->Text2->text(), QStringLiteral("=>|"));
}

TEST_F(Form2Test, BrowsePutsTheChosenFileInThePathAndCancelLeavesIt)
{
    const auto dialog = open();
    dialog->Text1->setText(QStringLiteral("typed before"));
    // An empty answer is what a cancelled file dialog returns, so the typed path is kept.
    m_prompter.answerText(QString());
    QTest::mouseClick(dialog->PushButton16, Qt::LeftButton);
    EXPECT_EQ(dialog->Text1->text(), QStringLiteral("typed before"));

    m_prompter.answerText(QStringLiteral("/data/my sets.txt"));
    QTest::mouseClick(dialog->PushButton16, Qt::LeftButton);
    EXPECT_EQ(dialog->Text1->text(), QStringLiteral("/data/my sets.txt"));

    ASSERT_EQ(m_prompter.records().size(), 2u);
    for (const PromptRecord &record : m_prompter.records()) {
        EXPECT_EQ(record.kind, QStringLiteral("openFile"));
        EXPECT_EQ(record.title, QStringLiteral("Select Text File"));
        // No start folder, then the filter.
        EXPECT_EQ(record.text, QStringLiteral("|Text Files (*.txt)|*.txt|"));
    }
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(Form2Test, TheHelpButtonExplainsTheSeparatorInEighteenLines)
{
    const auto dialog = open();
    // The help message offers only OK, shows no icon, appears under the dialog's title, and the
    // dialog stays open after it.
    m_prompter.answerMessage(MessageAnswer::Ok);
    QTest::mouseClick(dialog->PushButton3, Qt::LeftButton);
    ASSERT_EQ(m_prompter.records().size(), 1u);
    const PromptRecord &help = m_prompter.records().front();
    EXPECT_EQ(help.text,
        QStringLiteral("If the text file you are loading looks like this:\r\n"
                       "\r\n"
                       "hi::hello\r\n"
                       "peter::pete\r\n"
                       "\r\n"
                       "then use :: as a Separator\r\n"
                       "\r\n"
                       "If the text file you are loading looks like this:\r\n"
                       "\r\n"
                       "hi,hello\r\n"
                       "peter,pete\r\n"
                       "\r\n"
                       "then use , as a Separator\r\n"
                       "\r\n"
                       "NOTE: The 'Save Sets' feature in this software always saves in "
                       "this format:\r\n"
                       "\r\n"
                       "hi::hello\r\n"
                       "peter::pete"));
    EXPECT_EQ(help.title, title);
    EXPECT_EQ(help.buttons, MessageButtons::Ok);
    EXPECT_EQ(help.icon, MessageIcon::None);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(Form2Test, LoadChecksTheSeparatorThenThePathThenTheFile)
{
    // These files cover each check: sets to load, a hidden file, lines without a usable set, an
    // empty file, and a path to nothing.
    const QString sets = file(QStringLiteral("sets.txt"), "hi::hello\r\npeter::pete\r\n");
    const QString hidden = file(QStringLiteral(".hidden.txt"), "hi::hello\r\n");
    const QString useless = file(QStringLiteral("useless.txt"), "no separator\r\n\r\n   \r\n");
    const QString empty = file(QStringLiteral("empty.txt"), "");
    const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
    const QString separatorMessage = QStringLiteral("You must enter separating character(s).");
    const QStringList loaded
        = { QStringLiteral("old"), QStringLiteral("hi"), QStringLiteral("peter") };
    const QStringList unchanged = { QStringLiteral("old") };

    // The checks run in order. An empty separator is refused even with no path, and an empty or
    // blank path does nothing and shows nothing. The path is looked up exactly as typed, so a
    // trailing space makes it not found, and folders and hidden files count as not found too. Once
    // a file is read the dialog closes, even when no line held the separator.
    const struct
    {
        const char *name;
        QString path;
        QString separator;
        QString message; // empty: no message
        bool closes;
        QStringList findTexts;
    } cases[] = {
        { "an empty separator is refused first, even without a path", QString(), QString(),
            separatorMessage, false, unchanged },
        { "an empty separator with a good file", sets, QString(), separatorMessage, false,
            unchanged },
        { "an empty path does nothing", QString(), QStringLiteral("::"), QString(), false,
            unchanged },
        { "a path of spaces does nothing", QStringLiteral("   "), QStringLiteral("::"), QString(),
            false, unchanged },
        { "a missing file is not found", missing, QStringLiteral("::"),
            missing + QStringLiteral(" not found."), false, unchanged },
        { "a folder is not found", m_dir.path(), QStringLiteral("::"),
            m_dir.path() + QStringLiteral(" not found."), false, unchanged },
        { "a hidden file is not found", hidden, QStringLiteral("::"),
            hidden + QStringLiteral(" not found."), false, unchanged },
        { "the path is looked up exactly as typed", sets + QLatin1Char(' '), QStringLiteral("::"),
            sets + QStringLiteral("  not found."), false, unchanged },
        { "a file of sets is appended and the dialog closes", sets, QStringLiteral("::"), QString(),
            true, loaded },
        { "a file without a usable line closes all the same", useless, QStringLiteral("::"),
            QString(), true, unchanged },
        { "an empty file closes all the same", empty, QStringLiteral("::"), QString(), true,
            unchanged },
        { "another separator skips the lines that lack it", sets, QStringLiteral(","), QString(),
            true, unchanged },
    };
    // Each case starts from one set named old, selected in both lists, and from a prompter with no
    // records that acknowledges notices. That way the lists and messages seen belong to this case
    // alone.
    for (const auto &c : cases) {
        m_sets.clearSets(m_prompter);
        m_sets.append({ QStringLiteral("old"), QStringLiteral("set") });
        m_findTexts.select(0);
        m_replaceTexts.select(0);
        m_prompter.clear();
        m_prompter.acknowledgeNotices();

        const auto dialog = open();
        retype(dialog->Text2, c.separator);
        retype(dialog->Text1, c.path);
        QTest::mouseClick(dialog->PushButton1, Qt::LeftButton);

        const QStringList expectedMessages
            = c.message.isEmpty() ? QStringList() : QStringList({ c.message });
        // Only a refusal shows a message; a successful load shows none.
        EXPECT_EQ(m_prompter.messageTexts(), expectedMessages) << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(m_prompter.records().back().title, title) << c.name;
            EXPECT_EQ(m_prompter.records().back().icon, MessageIcon::None) << c.name;
        }
        EXPECT_EQ(dialog->isVisible(), !c.closes) << c.name;
        EXPECT_EQ(findTexts(), c.findTexts) << c.name;
        // Both lists always grow together, one find text and one replace text per set.
        EXPECT_EQ(m_findTexts.count(), m_replaceTexts.count()) << c.name;
        // Loading never moves the selection.
        EXPECT_EQ(m_findTexts.selectedIndex(), 0) << c.name;
        EXPECT_EQ(m_replaceTexts.selectedIndex(), 0) << c.name;
    }
}

TEST_F(Form2Test, LoadingAppendsAfterTheSetsThereAndTwiceGivesEveryLineTwice)
{
    // LF endings and a missing final line ending load the same as CR LF.
    const QString path = file(QStringLiteral("sets.txt"), "hi::hello\npeter::pete");
    m_sets.append({ QStringLiteral("hi"), QStringLiteral("hello") });
    // Duplicates are kept: the set already there comes first and each load adds its lines after
    // it, giving hi, hi, peter, hi, peter.
    for (int i = 0; i < 2; ++i) {
        const auto dialog = open();
        QTest::keyClicks(dialog->Text1, path);
        QTest::mouseClick(dialog->PushButton1, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
    }
    EXPECT_EQ(findTexts(),
        QStringList({ QStringLiteral("hi"), QStringLiteral("hi"), QStringLiteral("peter"),
            QStringLiteral("hi"), QStringLiteral("peter") }));
    EXPECT_EQ(replaceTexts(),
        QStringList({ QStringLiteral("hello"), QStringLiteral("hello"), QStringLiteral("pete"),
            QStringLiteral("hello"), QStringLiteral("pete") }));
    // Nothing was selected before the loads, and loading does not select.
    EXPECT_EQ(m_findTexts.selectedIndex(), -1);
    EXPECT_TRUE(m_prompter.records().empty());
}

TEST_F(Form2Test, AUtf16FileWithItsMarkLoadsTheSameSetsAsTheEightBitFile)
{
    // The eight-bit bytes E9 and 80 must read as é and € for both files to give the same sets. The
    // last line gives a set whose find text is empty.
    const QString text = QStringLiteral("café::Kaffee\r\nprice €::cost\r\n::empty find\r\n");
    const QString eightBit = file(
        QStringLiteral("ansi.txt"), "caf\xE9::Kaffee\r\nprice \x80::cost\r\n::empty find\r\n");
    const QString utf16 = file(QStringLiteral("unicode.txt"), utf16le(text));
    QList<QStringList> loaded;
    for (const QString &path : { eightBit, utf16 }) {
        m_sets.clearSets(m_prompter);
        const auto dialog = open();
        QTest::keyClicks(dialog->Text1, path);
        QTest::mouseClick(dialog->PushButton1, Qt::LeftButton);
        // Find texts and replace texts are joined so both lists are compared at once.
        loaded << findTexts() + replaceTexts();
    }
    EXPECT_EQ(loaded[0],
        QStringList({ QStringLiteral("café"), QStringLiteral("price €"), QString(),
            QStringLiteral("Kaffee"), QStringLiteral("cost"), QStringLiteral("empty find") }));
    EXPECT_EQ(loaded[1], loaded[0]);
}

TEST_F(Form2Test, AFailedReadIsReportedAndTheDialogClosesWithNothingAdded)
{
    // A regular file that refuses to be read, whoever runs the test.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    // Systems without this file skip the check.
    if (!QFileInfo(unreadable).isFile())
        GTEST_SKIP() << "this system has no " << unreadable.toStdString();
    m_prompter.acknowledgeNotices();
    const auto dialog = open();
    QTest::keyClicks(dialog->Text1, unreadable);
    QTest::mouseClick(dialog->PushButton1, Qt::LeftButton);
    ASSERT_EQ(m_prompter.messageTexts().size(), 1);
    // Only the end of the report is checked, since the description comes from the failed read. The
    // report shows under Application Error, and the dialog still closes with nothing added.
    EXPECT_TRUE(m_prompter.messageTexts().front().endsWith(
        reportText(QString(), QStringLiteral("PushButton1_Click"), 104)))
        << m_prompter.messageTexts().front().toStdString();
    EXPECT_EQ(m_prompter.records().front().title, QStringLiteral("Application Error"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(m_findTexts.count(), 0);
}

TEST_F(Form2Test, CancelAndTheCloseBoxCloseWithoutLoading)
{
    const QString path = file(QStringLiteral("sets.txt"), "hi::hello\r\n");
    for (const bool closeBox : { false, true }) {
        const auto dialog = open();
        QTest::keyClicks(dialog->Text1, path);
        if (closeBox)
            dialog->close();
        else
            QTest::mouseClick(dialog->PushButton2, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible()) << closeBox;
    }
    EXPECT_EQ(m_findTexts.count(), 0);
    EXPECT_TRUE(m_prompter.records().empty());
}

TEST_F(Form2Test, EnterPressesTheButtonItIsOnAndNothingFromAField)
{
    const QString path = file(QStringLiteral("sets.txt"), "hi::hello\r\n");
    const auto dialog = open();
    QTest::keyClicks(dialog->Text1, path);
    // Enter in either field presses no button.
    for (QLineEdit *field : { dialog->Text1, dialog->Text2 }) {
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter);
    }
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(m_prompter.records().empty());

    // On a button, Enter (either key) presses it.
    m_prompter.answerText(QString());
    QTest::keyClick(dialog->PushButton16, Qt::Key_Return);
    m_prompter.answerMessage(MessageAnswer::Ok);
    QTest::keyClick(dialog->PushButton3, Qt::Key_Enter);
    ASSERT_EQ(m_prompter.records().size(), 2u);
    EXPECT_EQ(m_prompter.records()[0].kind, QStringLiteral("openFile"));
    EXPECT_EQ(m_prompter.records()[1].kind, QStringLiteral("message"));
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog->PushButton1, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(findTexts(), QStringList({ QStringLiteral("hi") }));

    const auto second = open();
    QTest::keyClick(second->PushButton2, Qt::Key_Enter);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(findTexts(), QStringList({ QStringLiteral("hi") }));
}

TEST_F(Form2Test, OpeningTakesTheMainWindowsLookAndHandCursor)
{
    // A filled pixmap gives an icon whose cache key can be matched on the dialog.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    Form2::Look look;
    look.windowIcon = QIcon(pixmap);
    // The hand cursor comes from a callback returning an optional cursor, and the colouring
    // callback records the window it is handed.
    look.handCursor = [] {
        return std::optional<QCursor>(QCursor(Qt::PointingHandCursor));
    };
    QWidget *coloured = nullptr;
    look.applyButtonFaceColours = [&](QWidget &window) {
        coloured = &window;
    };
    const auto dialog = open(look);
    // The colouring step is applied to the dialog itself.
    EXPECT_EQ(coloured, dialog.get());
    EXPECT_EQ(dialog->windowIcon().cacheKey(), look.windowIcon.cacheKey());
    for (QPushButton *button :
        { dialog->PushButton16, dialog->PushButton3, dialog->PushButton1, dialog->PushButton2 })
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor) << button->text().toStdString();
    // Only buttons take the hand; the field keeps its text cursor.
    EXPECT_EQ(dialog->Text1->cursor().shape(), Qt::IBeamCursor);

    // Without the cursor file the buttons keep the ordinary arrow.
    look.handCursor = [] {
        return std::optional<QCursor>();
    };
    EXPECT_EQ(open(look)->PushButton1->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(m_prompter.records().empty());
}

TEST_F(Form2Test, AFailingOpeningStepIsReportedAndTheRestStillRuns)
{
    Form2::Look look;
    look.handCursor = []() -> std::optional<QCursor> {
        throw Failure(QStringLiteral("Invalid picture"));
    };
    m_settings.write(QStringLiteral("Form2.Text2"), QStringLiteral(";"));
    m_prompter.acknowledgeNotices();
    // The throwing cursor step is reported as a Form_Load failure, and loading the stored
    // separator still runs after it.
    const auto dialog = open(look);
    EXPECT_EQ(m_prompter.messageTexts(),
        QStringList(
            { reportText(QStringLiteral("Invalid picture"), QStringLiteral("Form_Load"), 104) }));
    EXPECT_EQ(dialog->Text2->text(), QStringLiteral(";"));
}

TEST_F(Form2Test, LoadingStopsAtTheMostSetsTheListsHoldWithOneReport)
{
    QByteArray lines;
    // Writes maximumCount + 3 sets, f0 onwards, each with replace text r.
    for (int i = 0; i < SetsList::maximumCount + 3; ++i)
        lines += "f" + QByteArray::number(i) + "::r\n";
    const QString path = file(QStringLiteral("many.txt"), lines);
    m_prompter.acknowledgeNotices();
    const auto dialog = open();
    QTest::keyClicks(dialog->Text1, path);
    QTest::mouseClick(dialog->PushButton1, Qt::LeftButton);
    // There is one report once the lists are full, not one per line left over. The first 32,767
    // sets are kept, the last being f32766 at index 32766, and the dialog closes.
    EXPECT_EQ(m_prompter.messageTexts(),
        QStringList(
            { reportText(QStringLiteral("The sets list is full: it holds at most 32,767 sets."),
                QStringLiteral("PushButton1_Click"), 106) }));
    EXPECT_EQ(m_findTexts.count(), 32767);
    EXPECT_EQ(m_replaceTexts.count(), 32767);
    EXPECT_EQ(m_findTexts.text(32766), QStringLiteral("f32766"));
    EXPECT_FALSE(dialog->isVisible());
}
