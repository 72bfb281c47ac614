// The Options menu of the main window: whole words, regular expressions and the places to
// search, stored with the other settings; a find or replace text that does not fit them shown
// at the fields and refused by Start Replacing; the recent texts offered in the fields.
#include "form1test.h"

#include "app/matchchoice.h"
#include "filelist/filelistmodel.h"
#include "qstringprinter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringListModel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Collects the texts of the ticked place actions in menu order, so that a test can compare the
// whole set of places with one list.
QStringList tickedPlaces(const Form1 &form)
{
    QStringList names;
    for (const QAction *action : form.PlaceActions) {
        if (action->isChecked())
            names << action->text();
    }
    return names;
}

// The cast only holds if the window gave the field's completer a QStringListModel; the order
// returned is the order in which the field offers the texts.
QStringList offered(const QLineEdit *field)
{
    return static_cast<QStringListModel *>(field->completer()->model())->stringList();
}

// Builds a one-page fake drawing with a single shape, ID 1, that holds the given text; the
// replacing tests read it back as pages[0].shapes[0].
FakeDrawing drawingWithText(const QString &text)
{
    FakeDrawing drawing;
    drawing.pages.push_back({ { FakeShape { 1, text, u"1"_s, {} } } });
    return drawing;
}

} // namespace

// Each trigger is expected to write the settings at once, before any restart, and the restart must
// bring back what was written.
TEST_F(Form1Test, TheOptionsAreStoredAndComeBackAtTheNextStart)
{
    Form1 &form = start();
    // At first: the plain match in shape text, as the window always searched.
    EXPECT_EQ(Form1::shownCaption(form.OptionsButton->text()), u"Options"_s);
    EXPECT_FALSE(form.WholeWordsAction->isChecked());
    EXPECT_FALSE(form.RegexAction->isChecked());
    EXPECT_EQ(tickedPlaces(form), QStringList { u"Shape text"_s });
    EXPECT_EQ(form.OptionsButton->toolTip(), u"Matching plain text, in shape text."_s);
    QStringList offeredPlaces;
    for (const QAction *action : form.PlaceActions)
        offeredPlaces << action->text();
    // The tests here and in the preview tests reach places by position in PlaceActions, so the
    // menu order checked here is part of what they rely on.
    EXPECT_EQ(offeredPlaces,
        QStringList({ u"Shape text"_s, u"Shape data"_s, u"User-defined cells"_s, u"Page names"_s,
            u"Comments"_s, u"Hyperlinks"_s, u"Document properties"_s, u"Headers and footers"_s,
            u"Shape names"_s }));

    form.WholeWordsAction->trigger();
    form.RegexAction->trigger();
    // By the order above, index 1 is Shape data and index 3 is Page names; with Shape text still
    // ticked from the start, the stored list comes out in menu order as text,data,pages.
    form.PlaceActions[1]->trigger();
    form.PlaceActions[3]->trigger();
    // The two ticks are stored as 1, and unticking stores 0, as the end of this test checks.
    EXPECT_EQ(stored(u"WholeWords"_s), u"1"_s);
    EXPECT_EQ(stored(u"RegularExpressions"_s), u"1"_s);
    EXPECT_EQ(stored(u"Places"_s), u"text,data,pages"_s);
    EXPECT_EQ(form.OptionsButton->toolTip(),
        u"Matching whole words and regular expressions, in shape text, shape data, page names."_s);

    // The checks after this go through m_form, the window that restart leaves there, read from the
    // same stored settings.
    restart();
    Form1 &again = *m_form;
    EXPECT_TRUE(again.WholeWordsAction->isChecked());
    EXPECT_TRUE(again.RegexAction->isChecked());
    EXPECT_EQ(
        tickedPlaces(again), QStringList({ u"Shape text"_s, u"Shape data"_s, u"Page names"_s }));
    // matchOptions gives back the two ticks that the restart restored from the stored values.
    EXPECT_EQ(again.matchOptions(), (MatchOptions { true, true }));

    // Unticked again, and the last place searched cannot be unticked.
    again.WholeWordsAction->trigger();
    // Triggers every ticked place in menu order; the checks below expect Shape text alone to be
    // left, and the stored list to become text.
    for (QAction *action : again.PlaceActions) {
        if (action->isChecked())
            action->trigger();
    }
    EXPECT_EQ(tickedPlaces(again), QStringList { u"Shape text"_s });
    EXPECT_EQ(stored(u"WholeWords"_s), u"0"_s);
    EXPECT_EQ(stored(u"Places"_s), u"text"_s);
}

// The error label is shown as soon as the fields stop fitting the options, with no run needed, and
// PushButton7 refuses the run with the same text.
TEST_F(Form1Test, AnInvalidPatternIsShownAtTheFieldsAndStartRefusesIt)
{
    m_automation.addFile(u"/d/a.vsdx"_s, drawingWithText(u"pump (pump)"_s));
    Form1 &form = start();
    form.files->append(u"/d/a.vsdx"_s);
    // The caret line counts the characters as shown. In the last case the library reports
    // character 8, because the emoji takes two UTF-16 units and the fault comes after the 7 units
    // of the text. The caret is indented by 6, the one emoji plus "[pump", so it stands just after
    // the shown text.
    const struct
    {
        const char *name;
        QString find;
        QString replace;
        // The error as shown: its first line, then the text at fault with a mark under it.
        QString shown;
    } cases[] = {
        { "an unclosed group", u"(pump"_s, u"fan"_s,
            u"The find text is no valid regular expression: missing closing parenthesis at "
            u"character 6\n(pump\n     ^"_s },
        { "a capture the expression does not have", u"(pump)"_s, u"$2"_s,
            u"The replace text does not fit the regular expression: the expression has no capture "
            u"2 "
            u"(it has 1) at "
            u"character 1\n$2\n^"_s },
        { "a fault after a character outside the basic plane", u"\U0001F600[pump"_s, u"fan"_s,
            u"The find text is no valid regular expression: missing terminating ] for character "
            u"class at character 8\n\U0001F600[pump\n      ^"_s },
    };
    // "(pump" is typed while matching is still plain, so it shows that the label depends on the
    // regular-expression option and not on the text alone.
    QTest::keyClicks(form.Text1, u"(pump"_s);
    // As plain text, nothing is wrong with it.
    EXPECT_FALSE(form.PatternError->isVisible());
    // From here on regular expressions stay on. Each case sets both fields, because the second
    // case is only wrong against the capture count of its find text.
    form.RegexAction->trigger();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        form.Text1->setText(c.find);
        form.Text2->setText(c.replace);
        EXPECT_TRUE(form.PatternError->isVisible());
        EXPECT_EQ(form.PatternError->text(), c.shown);

        // The refusal comes as a message, so its answer is queued before the click that shows it.
        m_prompter.answerMessage(MessageAnswer::Ok);
        QTest::mouseClick(form.PushButton7, Qt::LeftButton);
        // The message repeats the label's text, and the shape keeps its original text, so no
        // drawing was touched. The button stays enabled so that the next case can try again.
        EXPECT_EQ(m_prompter.messageTexts(), QStringList { c.shown });
        EXPECT_EQ(m_automation.file(u"/d/a.vsdx"_s).pages[0].shapes[0].text, u"pump (pump)"_s);
        EXPECT_TRUE(form.PushButton7->isEnabled());
        // Clears the recorded messages, so that each case's messageTexts holds only its own
        // refusal.
        m_prompter.clear();
    }
    // A text that fits hides it, and the run goes on.
    form.Text1->setText(u"\\((\\w+)\\)"_s);
    form.Text2->setText(u"[$1]"_s);
    EXPECT_FALSE(form.PatternError->isVisible());
    // The run ends in notices rather than a refusal, so these are answered without queueing each
    // one.
    m_prompter.acknowledgeNotices();
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    EXPECT_EQ(m_automation.file(u"/d/a.vsdx"_s).pages[0].shapes[0].text, u"pump [pump]"_s);
}

// The fault is in the second combo row, a+*: the error names set 2, counting from one, and puts
// the caret under the *, at index 2, which is character 3.
TEST_F(Form1Test, AnInvalidPatternAmongTheSetsIsRefusedByStart)
{
    m_automation.addFile(u"/d/a.vsdx"_s, drawingWithText(u"pump"_s));
    Form1 &form = start();
    form.files->append(u"/d/a.vsdx"_s);
    form.Combo1->addItems({ u"pump"_s, u"a+*"_s });
    form.Combo2->addItems({ u"fan"_s, u"b"_s });
    // Tab 1 holds the sets that the combos pair up by row. The valid first set is not applied
    // either, because the shape still reads pump, so every set is checked before any drawing is
    // opened.
    clickTab(form.TabControl1, 1);
    form.RegexAction->trigger();
    m_prompter.answerMessage(MessageAnswer::Ok);
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    EXPECT_EQ(m_prompter.messageTexts(),
        QStringList { u"The find text of set 2 is no valid regular expression: quantifier does "
                      u"not follow a repeatable item at character 3\na+*\n  ^"_s });
    EXPECT_EQ(m_automation.file(u"/d/a.vsdx"_s).pages[0].shapes[0].text, u"pump"_s);
}

// Every run records its find and replace texts, even a run that stops because no drawings are
// listed. The lists survive a restart and feed the fields' completers.
TEST_F(Form1Test, TheFieldsOfferTheTextsOfTheLastRuns)
{
    Form1 &form = start();
    EXPECT_EQ(offered(form.Text1), QStringList());
    // Traced: the find texts pump, valve, pump keep one copy of each, newest first, which gives
    // pump, valve. The replace texts fan, gate, blower are all different, so they come out
    // reversed as blower, gate, fan.
    for (const auto &[find, replace] : { std::pair(u"pump"_s, u"fan"_s),
             std::pair(u"valve"_s, u"gate"_s), std::pair(u"pump"_s, u"blower"_s) }) {
        form.Text1->setText(find);
        form.Text2->setText(replace);
        // No drawings listed: the run says so, and the texts are kept all the same.
        m_prompter.answerMessage(MessageAnswer::Ok);
        QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    }
    EXPECT_EQ(offered(form.Text1), QStringList({ u"pump"_s, u"valve"_s }));
    EXPECT_EQ(offered(form.Text2), QStringList({ u"blower"_s, u"gate"_s, u"fan"_s }));

    // After a restart the lists are read back from the settings with the same order and no
    // duplicates.
    restart();
    EXPECT_EQ(offered(m_form->Text1), QStringList({ u"pump"_s, u"valve"_s }));
    EXPECT_EQ(offered(m_form->Text2), QStringList({ u"blower"_s, u"gate"_s, u"fan"_s }));
    // Typing the start of one offers it.
    m_form->Text1->clear();
    // The completer only reacts to typed keys in a focused field, so the field is emptied and
    // focused before "va" is typed; of the two recent find texts, only valve starts with it.
    m_form->Text1->setFocus();
    QTest::keyClicks(m_form->Text1, u"va"_s);
    EXPECT_EQ(m_form->Text1->completer()->currentCompletion(), u"valve"_s);
}

// remembered puts the new text at the front, drops any earlier copy and cuts the list to
// recentCount. After 1 to 25 the twenty newest, 25 down to 6, are left.
TEST(MatchChoice, KeepsTheRecentTextsNewestFirstAndAtMostTwenty)
{
    QStringList recent;
    for (int i = 1; i <= 25; ++i)
        recent = MatchChoice::remembered(recent, QString::number(i));
    ASSERT_EQ(recent.size(), MatchChoice::recentCount);
    EXPECT_EQ(recent.first(), u"25"_s);
    EXPECT_EQ(recent.last(), u"6"_s);
    // Re-adding 10, which is already in the list, moves it to the front; the size stays at the cap
    // because the old copy is removed first.
    recent = MatchChoice::remembered(recent, u"10"_s);
    EXPECT_EQ(recent.mid(0, 3), QStringList({ u"10"_s, u"25"_s, u"24"_s }));
    EXPECT_EQ(recent.size(), MatchChoice::recentCount);
    // An empty text is not remembered, and the list comes back unchanged.
    EXPECT_EQ(MatchChoice::remembered(recent, QString()), recent);

    // recentText and recentFromText must round-trip quotes, commas, tabs and characters outside
    // the basic plane.
    const QStringList texts = { u"a \"quoted\", text"_s, u"tab\there"_s, u"\U0001F600"_s };
    EXPECT_EQ(MatchChoice::recentFromText(MatchChoice::recentText(texts)), texts);
    // A text that is not a list gives an empty list. From a list, entries that are not strings,
    // are empty, or repeat an earlier one are dropped, so ["a", 3, "", "a", "b"] gives a, b.
    EXPECT_EQ(MatchChoice::recentFromText(u"not a list"_s), QStringList());
    EXPECT_EQ(MatchChoice::recentFromText(u"[\"a\", 3, \"\", \"a\", \"b\"]"_s),
        QStringList({ u"a"_s, u"b"_s }));
}

// Reading a places text and writing it back gives menu order with unknown names dropped. When
// nothing known is left, as with nowhere, an empty text, or only unknown names, the result falls
// back to text alone.
TEST(MatchChoice, NamesThePlacesAsTheBatchProgramDoes)
{
    const struct
    {
        QString stored;
        QString read; // the places as stored again
    } cases[] = {
        { u"text"_s, u"text"_s },
        { u"data,pages,names"_s, u"data,pages,names"_s },
        { u"names,text"_s, u"text,names"_s },
        { u"text,user,comments,links,properties,headers"_s,
            u"text,user,comments,links,properties,headers"_s },
        { u"nowhere"_s, u"text"_s },
        { QString(), u"text"_s },
        { u"data,,unknown"_s, u"data"_s },
    };
    // SCOPED_TRACE names the stored text, so that a failing case can be told apart.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(MatchChoice::placesText(MatchChoice::placesFromText(c.stored)), c.read);
    }
}

TEST_F(Form1Test, TheOptionsSitInTheMatchOptionFrameAndTheErrorUnderTheFields)
{
    Form1 &form = start();
    // Checked at the design size and at a larger size, so that the layout must hold when the
    // window is resized as well as at its first size.
    for (const QSize size : { Form1::designSize, QSize(900, 700) }) {
        SCOPED_TRACE(size.width());
        form.resize(size);
        // The Options button must be a child of Frame1 and lie wholly inside it, without covering
        // the match case or preview boxes.
        EXPECT_EQ(form.OptionsButton->parentWidget(), form.Frame1);
        EXPECT_TRUE(form.Frame1->rect().contains(form.OptionsButton->geometry()));
        for (QWidget *box : { form.Check2, form.Check3 })
            EXPECT_FALSE(box->geometry().intersects(form.OptionsButton->geometry()));
        QWidget *page = form.TabControl1->widget(0);
        EXPECT_EQ(form.PatternError->parentWidget(), page);
        EXPECT_TRUE(page->rect().contains(form.PatternError->geometry()));
        // The error label sits below the replace field on the first tab page and matches its
        // width.
        EXPECT_LT(form.Text2->geometry().bottom(), form.PatternError->geometry().top());
        EXPECT_EQ(form.PatternError->width(), form.Text2->width());
    }
}

// Preserve case is stored as soon as it is ticked, is named in the tooltip and in the run's
// details, and adapts each replacement to its match's letter case.
TEST_F(Form1Test, PreserveCaseIsStoredAndTheRunKeepsEachMatchsLetterCase)
{
    m_automation.addFile(u"/d/a.vsdx"_s, drawingWithText(u"PUMP, pump, Pump and pUMP"_s));
    Form1 &form = start();
    EXPECT_FALSE(form.PreserveCaseAction->isChecked());
    // The tooltip puts "preserving case" after the matching mode and before the places, which is
    // the same wording the run's details begin with below.
    form.PreserveCaseAction->trigger();
    EXPECT_EQ(stored(u"PreserveCase"_s), u"1"_s);
    EXPECT_EQ(
        form.OptionsButton->toolTip(), u"Matching plain text, preserving case, in shape text."_s);

    restart();
    Form1 &again = *m_form;
    EXPECT_TRUE(again.PreserveCaseAction->isChecked());
    again.files->append(u"/d/a.vsdx"_s);
    again.Text1->setText(u"pump"_s);
    again.Text2->setText(u"fan"_s);
    m_prompter.acknowledgeNotices();
    QTest::mouseClick(again.PushButton7, Qt::LeftButton);
    // Upper, lower and capitalised matches keep their case; a mixed one gets the text as typed.
    EXPECT_EQ(
        m_automation.file(u"/d/a.vsdx"_s).pages[0].shapes[0].text, u"FAN, fan, Fan and fan"_s);
    // The details of the last record start with the same line as the tooltip, followed by a
    // newline.
    EXPECT_TRUE(m_prompter.records().back().details.startsWith(
        u"Matching plain text, preserving case, in shape text.\n"_s))
        << m_prompter.records().back().details.toStdString();
}
