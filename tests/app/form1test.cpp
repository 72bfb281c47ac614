/*
 * Shared helpers for the window tests, and the Form1Test fixture. Each test gets its own temporary
 * folder holding the INI file and an empty "program" folder. start builds a SettingsStore over
 * that INI, then a Form1 over it, the FakeAutomation and a prompter, and runs Form_Load before
 * show. store and stored open a fresh SettingsStore on the same file at each call, so they read
 * what the window has written.
 */
#include "form1test.h"

#include "core/errorreport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

const QStringList pushButtonNames = { QStringLiteral("PushButton1"), QStringLiteral("PushButton2"),
    QStringLiteral("PushButton3"), QStringLiteral("PushButton4"), QStringLiteral("PushButton5"),
    QStringLiteral("PushButton6"), QStringLiteral("PushButton7"), QStringLiteral("PushButton8"),
    QStringLiteral("PushButton9"), QStringLiteral("PushButton10") };

// The expected text must match byte for byte: "\r\n" follows the description and "\r\r" comes
// before the closing request.
QString startupReportText(const QString &description, int line)
{
    return description + QStringLiteral("\r\nin Skelder2021/08/31.Form1.Form_Load at line ")
        + QString::number(line) + QStringLiteral("\r\rPlease email screenshot of this message to ")
        + QString::fromLatin1(supportEmailAddress);
}

void hover(QWidget *widget, QPoint position)
{
    // position is local to the widget, and the global point comes from mapToGlobal. sendEvent
    // delivers the event at once and moves no real cursor.
    QMouseEvent move(QEvent::MouseMove, QPointF(position), QPointF(widget->mapToGlobal(position)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void hover(QWidget *widget)
{
    hover(widget, widget->rect().center());
}

void clickCheckBox(QWidget *checkBox)
{
    // The click lands 8 pixels in from the left at mid-height, over the tick rather than the
    // label.
    QTest::mouseClick(checkBox, Qt::LeftButton, {}, QPoint(8, checkBox->height() / 2));
}

void clickTab(QTabWidget *tabs, int index)
{
    QTabBar *bar = tabs->tabBar();
    // Clicking the centre of the tab's rectangle on the bar switches tabs the way a user would,
    // not through setCurrentIndex.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

void Form1Test::SetUp()
{
    // An ASSERT in SetUp ends the test before any use of a folder that could not be made.
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("program")));
}

QString Form1Test::iniPath() const
{
    return m_dir.filePath(QStringLiteral("Halvery.ini"));
}

QString Form1Test::programFolder() const
{
    return m_dir.filePath(QStringLiteral("program"));
}

void Form1Test::store(const QString &key, const QString &text)
{
    // Each write goes through a temporary store that is destroyed at once, so the next store that
    // opens the file sees the value.
    SettingsStore(iniPath()).write(key, text);
}

QString Form1Test::stored(const QString &key) const
{
    // "(absent)" tells a missing key apart from a key stored with empty text.
    return SettingsStore(iniPath()).read(key, QStringLiteral("(absent)"));
}

void Form1Test::installHandCursor()
{
    // QFile::copy fails when the target already exists, so this is meant to be called once per
    // test.
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRIMWELL_RESOURCES_DIR "/HAND-M.CUR"),
        QDir(programFolder()).filePath(QStringLiteral("HAND-M.CUR"))));
}

Form1 &Form1Test::start(int draw, StartupHooks hooks, Prompter *prompter)
{
    // The old window is destroyed first because the new window takes *m_settings, and replacing
    // m_settings under a live window would leave that window with a dangling reference.
    m_form.reset();
    m_settings = std::make_unique<SettingsStore>(iniPath());
    m_form = std::make_unique<Form1>(
        *m_settings, prompter ? *prompter : m_prompter, m_automation, programFolder(),
        [draw] { return draw; }, std::move(hooks));
    m_form->Form_Load();
    m_form->show();
    return *m_form;
}
