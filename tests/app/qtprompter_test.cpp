/*
 * Tests the Qt prompter in two ways: the static text conversions displayText and dialogFilter are
 * checked directly, and the modal prompts are checked through ModalWatch. Each prompter call
 * blocks in its dialog's own event loop. A watch built just before the call polls that loop until
 * the dialog it waits for is active, copies the dialog's state into variables the test captured,
 * then clicks a button or rejects so the call returns with an answer the test can check. A watch
 * that never sees its dialog fails the test when it is destroyed.
 */
#include "app/qtprompter.h"

#include "filelist/addfiles.h"
#include "run/runresult.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Acts on the modal dialog of type Dialog as soon as it shows. A dialog that has not shown
// within a few seconds, or not at all by the end of the watch, fails the test; any dialog still
// open is then closed, so a dialog that never comes (or comes without being modal) cannot hang
// the run.
template<typename Dialog> class ModalWatch
{
public:
    // The timer only fires while an event loop runs, which here is the prompter's modal loop, so
    // the watch must be built before the blocking call it is meant to answer.
    explicit ModalWatch(std::function<void(Dialog &)> act)
        : m_act(std::move(act))
    {
        // The slot captures this; the timer is a member and is destroyed with the watch, so the
        // slot cannot outlive the object it calls.
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_waited.start();
        // Every 10 ms; the elapsed clock starts with it, so the time limit counts from
        // construction.
        m_poll.start(10);
    }
    // Runs once the test's scope ends, after the prompter call has returned; m_done is still false
    // only if poll neither found the dialog nor reached the time limit.
    ~ModalWatch()
    {
        m_poll.stop();
        if (!m_done)
            ADD_FAILURE() << "no modal " << Dialog::staticMetaObject.className() << " showed";
    }

private:
    // Only a guard against a box that never comes: a loaded machine may take its time.
    static constexpr qint64 timeLimitMs = 60000;

    // The first branch that applies calls finish before anything else, so the timer stops and
    // m_act runs at most once even if acting on the dialog spins further events.
    void poll()
    {
        // Only the active modal widget is looked at, so a dialog of the right type that is shown
        // without being modal is never acted on and ends in the time-limit branch.
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            finish();
            m_act(*dialog);
        } else if (m_waited.elapsed() > timeLimitMs) {
            finish();
            ADD_FAILURE() << "no modal " << Dialog::staticMetaObject.className()
                          << " showed within " << timeLimitMs << " ms";
            // QMessageBox and QFileDialog both derive from QDialog, so rejecting every visible
            // top-level dialog ends whichever modal loop the prompter is blocked in, and the test
            // then fails instead of hanging.
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
                    dialog->reject();
            }
        }
    }
    void finish()
    {
        m_poll.stop();
        m_done = true;
    }

    // Called with the found dialog; it must close the dialog, or the prompter call it answers
    // never returns.
    std::function<void(Dialog &)> m_act;
    QTimer m_poll;
    QElapsedTimer m_waited;
    // Set by finish; read by the destructor to report a dialog that never showed.
    bool m_done = false;
};

using MessageBoxWatch = ModalWatch<QMessageBox>;
using FileDialogWatch = ModalWatch<QFileDialog>;

} // namespace

// "\r\n" becomes one "\n" and a lone "\r" becomes one "\n", so "\r\r" gives two line breaks; text
// with no line ends is returned unchanged.
TEST(QtPrompter, LineEndsOfMessageTextsBecomeLineBreaks)
{
    EXPECT_EQ(QtPrompter::displayText(QStringLiteral("Bad\r\nin X at line 100\r\rPlease")),
        QStringLiteral("Bad\nin X at line 100\n\nPlease"));
    EXPECT_EQ(QtPrompter::displayText(QStringLiteral("one line")), QStringLiteral("one line"));
}

// Pipe filters alternate description and patterns. Each pair becomes "description (patterns)",
// with ";" between patterns turned into a space and "*.*" into "*", and pairs are joined by ";;".
// A string without a pipe passes through unchanged, and a trailing pipe adds no empty filter.
TEST(QtPrompter, PipeFiltersBecomeQtFilters)
{
    EXPECT_EQ(QtPrompter::dialogFilter(QStringLiteral("Visio Files|*.vsd;*.vdx|All Files|*.*")),
        QStringLiteral("Visio Files (*.vsd *.vdx);;All Files (*)"));
    EXPECT_EQ(
        QtPrompter::dialogFilter(QStringLiteral("Text (*.txt)")), QStringLiteral("Text (*.txt)"));
    // Descriptions that already name their patterns do not show them twice.
    EXPECT_EQ(
        QtPrompter::dialogFilter(QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|")),
        QStringLiteral("Text Files (*.txt);;All Files (*)"));
}

// Markup in the message must reach the box as literal characters: the text keeps "<b>" and the
// format is PlainText, while "\r\n" is still turned into "\n".
TEST(QtPrompter, ErrorReportShowsTitleTextWarningAndOkOnly)
{
    QtPrompter prompter;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
    // Starts as RichText so that only the box itself can make the check for PlainText pass.
    Qt::TextFormat format = Qt::RichText;
    const MessageBoxWatch watch([&](QMessageBox &box) {
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        format = box.textFormat();
        buttonCount = int(box.buttons().size());
        box.button(QMessageBox::Ok)->click();
    });
    const MessageAnswer answer = prompter.message(QStringLiteral("Application Error"),
        QStringLiteral("<b>x</b>\r\nline"), MessageButtons::Ok, MessageIcon::Warning);
    EXPECT_EQ(answer, MessageAnswer::Ok);
    EXPECT_EQ(title, QStringLiteral("Application Error"));
    EXPECT_EQ(text, QStringLiteral("<b>x</b>\nline"));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttonCount, 1);
}

// The loop answers once with each button so both answers are checked against their mapping; icon
// starts as Warning so NoIcon can only come from the box.
TEST(QtPrompter, QuestionsHaveYesAndNoWithoutIcon)
{
    QtPrompter prompter;
    for (const auto button : { QMessageBox::Yes, QMessageBox::No }) {
        QMessageBox::Icon icon = QMessageBox::Warning;
        QMessageBox::StandardButtons buttons;
        const MessageBoxWatch watch([&](QMessageBox &box) {
            icon = box.icon();
            buttons = box.standardButtons();
            box.button(button)->click();
        });
        const MessageAnswer answer = prompter.message(QStringLiteral("Brimwell"),
            QStringLiteral("Proceed?"), MessageButtons::YesNo, MessageIcon::None);
        EXPECT_EQ(answer, button == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No);
        EXPECT_EQ(icon, QMessageBox::NoIcon);
        EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
    }
}

// 5000 lines of details must go to the box's detailed text, not its main text, and the box must
// still fit within the screen's available area.
TEST(QtPrompter, ANoticeWithDetailsKeepsTheListBehindShowDetailsAndOffersToSaveIt)
{
    QtPrompter prompter;
    QStringList lines;
    for (int i = 0; i < 5000; ++i)
        lines << QStringLiteral("/drawings/%1.vsdx: changed, 1 replacement").arg(i);
    const QString details = lines.join(QLatin1Char('\n'));
    for (const bool save : { true, false }) {
        QString text;
        QString detailedText;
        QStringList captions;
        bool fitsScreen = false;
        const MessageBoxWatch watch([&](QMessageBox &box) {
            text = box.text();
            detailedText = box.detailedText();
            for (QAbstractButton *button : box.buttons())
                captions << button->text();
            const QRect screen = box.screen()->availableGeometry();
            fitsScreen = screen.contains(box.frameGeometry());
            for (QAbstractButton *button : box.buttons()) {
                // When save is true this clicks the "Save List..." button; otherwise it clicks the
                // first button whose caption differs, which the test expects to answer Ok.
                if ((button->text() == QLatin1String("Save List...")) == save) {
                    button->click();
                    break;
                }
            }
        });
        const MessageAnswer answer = prompter.noticeWithDetails(
            QStringLiteral("Brimwell"), QStringLiteral("Done."), details);
        EXPECT_EQ(answer, save ? MessageAnswer::SaveList : MessageAnswer::Ok);
        EXPECT_EQ(text, QStringLiteral("Done."));
        EXPECT_EQ(detailedText, details);
        EXPECT_TRUE(captions.contains(QStringLiteral("Save List...")));
        // The caption may carry a mnemonic ampersand, depending on the platform style, so both
        // forms are accepted.
        EXPECT_TRUE(
            captions.contains(QStringLiteral("OK")) || captions.contains(QStringLiteral("&OK")));
        EXPECT_TRUE(fitsScreen);
    }
}

// Rejecting the dialog must yield an empty list. The dialog must allow several existing files and
// offer exactly the three filters built from the add-files filter string.
TEST(QtPrompter, TheAddDialogOffersVisioFilesEveryDrawingExtensionAndAllFiles)
{
    QtPrompter prompter;
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    const FileDialogWatch watch([&](QFileDialog &dialog) {
        filters = dialog.nameFilters();
        mode = dialog.fileMode();
        dialog.reject();
    });
    EXPECT_TRUE(
        prompter.openFiles(AddFiles::dialogTitle(), QString(), AddFiles::dialogFilter()).isEmpty());
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    // A wrong count prints all the filters, joined, so the mismatch shows in the failure message.
    ASSERT_EQ(filters.size(), 3) << filters.join(QStringLiteral(";;")).toStdString();
    EXPECT_EQ(filters[0], QStringLiteral("Visio Files (*.vs*)"));
    EXPECT_EQ(filters[1],
        QStringLiteral(
            "All Visio drawings (*.vsd *.vss *.vst *.vdw *.vdx *.vsx *.vtx *.vsdx *.vssx "
            "*.vstx *.vsdm *.vssm *.vstm)"));
    EXPECT_EQ(filters[2], QStringLiteral("All files (*)"));
}

// For each filter index, the index the dialog ends on must come back as the choice's fileType,
// together with the chosen path.
TEST(QtPrompter, TheSaveDialogTellsTheFileTypeChosen)
{
    QtPrompter prompter;
    QTemporaryDir dir;
    for (const int chosen : { 0, 1 }) {
        QStringList filters;
        const FileDialogWatch watch([&](QFileDialog &dialog) {
            filters = dialog.nameFilters();
            // value returns an empty string for an out-of-range index, in which case no filter is
            // selected and the check on fileType fails.
            dialog.selectNameFilter(filters.value(chosen));
            dialog.selectFile(dir.filePath(QStringLiteral("list")));
            // QFileDialog's own accept, as its Save button calls it.
            static_cast<QDialog &>(dialog).accept();
        });
        const SaveChoice choice = prompter.saveFileOfType(
            QStringLiteral("Save List"), dir.path(), RunResult::listFileTypes());
        EXPECT_EQ(filters,
            QStringList({ QStringLiteral("CSV (*.csv)"), QStringLiteral("JSON Lines (*.jsonl)") }));
        EXPECT_EQ(choice.fileType, chosen);
        EXPECT_EQ(choice.path, dir.filePath(QStringLiteral("list")));
    }
}
