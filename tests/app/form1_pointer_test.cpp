// The mouse pointer: the hand over buttons, the arrow elsewhere, the busy pointer.
#include "form1test.h"

#include "core/errorreport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeView>

// Each button is hovered right after the bare window surface, so the hand seen over it comes from
// the arrow and is not left over from the previous button.
TEST_F(Form1Test, HoverRulesShowHandOverButtonsAndArrowElsewhere)
{
    installHandCursor();
    Form1 &form = start();
    ASSERT_TRUE(form.hasHandCursor());

    // pushButtonNames covers the buttons that carry the hand rule; each one must switch the
    // pointer to Custom with the bitmap cursor.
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
    // Following a hover of PushButton7 that set the hand, the list view and the match case box
    // keep Custom, because only the window and frame surfaces give the arrow back.
    hover(&form, form.ListView1->geometry().center());
    hover(form.Frame1, form.Check2->geometry().center());
    EXPECT_EQ(form.pointer(), Form1::Pointer::Custom);
}

// With no hand cursor installed, the hand rule still records Custom as the pointer, but the cursor
// shape stays the arrow.
TEST_F(Form1Test, WithoutACursorFileTheHandRuleShowsTheArrow)
{
    Form1 &form = start();
    EXPECT_FALSE(form.hasHandCursor());
    hover(form.PushButton3);
    EXPECT_EQ(form.pointer(), Form1::Pointer::Custom);
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
}

// While the pointer is Busy, neither the hovers nor direct calls of either rule may change it or
// the wait cursor.
TEST_F(Form1Test, BusyPointerIsNeverReplacedByTheHoverRules)
{
    installHandCursor();
    Form1 &form = start();
    form.setPointer(Form1::Pointer::Busy);
    for (const QString &name : pushButtonNames)
        hover(form.findChild<QPushButton *>(name));
    hover(form.Frame1, QPoint(form.Frame1->width() - 4, form.Frame1->height() - 4));
    hover(&form, QPoint(2, 2));
    // The rules are called directly as well, so the check does not depend on hover events reaching
    // them.
    form.applyHandPointerRule();
    form.applyDefaultPointerRule();
    EXPECT_EQ(form.pointer(), Form1::Pointer::Busy);
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);

    // Once the long operation clears it, the rules work again.
    form.setPointer(Form1::Pointer::Default);
    // Once the pointer is Default again, the hand rule applies on the next hover.
    hover(form.PushButton7);
    EXPECT_EQ(form.cursor().shape(), Qt::BitmapCursor);
}

// A cursor file that holds plain text must give one start-up report, and the window must then load
// as if no cursor file were there.
TEST_F(Form1Test, AnUnreadableCursorFileIsReportedAndStartUpGoesOn)
{
    // The file is written under the name the program folder's hand cursor is read from.
    QFile broken(QDir(programFolder()).filePath(QStringLiteral("HAND-M.CUR")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a cursor at all, just some text");
    broken.close();
    m_prompter.acknowledgeNotices();
    Form1 &form = start();
    // Only the report's ending is compared: the place where it was raised and the support address
    // that follows.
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
