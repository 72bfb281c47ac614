/*
 * Stands in for every prompt the program can show. Each call first appends a PromptRecord, then
 * takes its answer from the front of the queue for its kind. When that queue is empty it fails the
 * running test and returns a default, so the program can go on past the failure. input, openFile,
 * saveFile and browseFolder all draw on one text queue, so answers queued with answerText must
 * follow the order in which those dialogs come. clear and the destructor both report answers left
 * over, so a test that clears between stages checks each stage on its own.
 */
#include "scriptedprompter.h"

#include "core/failure.h"

#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

QStringList ScriptedPrompter::messageTexts() const
{
    QStringList texts;
    for (const PromptRecord &record : m_records) {
        // Notices with details are recorded as "message" too, so their texts appear here.
        if (record.kind == QLatin1String("message"))
            texts << record.text;
    }
    return texts;
}

int ScriptedPrompter::unusedAnswers() const
{
    // Counts queued entries: each queued file list or modal action counts as one.
    return int(m_messageAnswers.size() + m_textAnswers.size() + m_fileAnswers.size()
        + m_fileTypeAnswers.size() + m_modalAnswers.size());
}

namespace {

QString answerName(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Ok:
        return QStringLiteral("OK");
    case MessageAnswer::Yes:
        return QStringLiteral("Yes");
    case MessageAnswer::No:
        return QStringLiteral("No");
    case MessageAnswer::SaveList:
        return QStringLiteral("Save List...");
    case MessageAnswer::UndoRun:
        return QStringLiteral("Undo This Run");
    }
    // Only reached for a value outside the listed ones, which is then named by an empty string.
    return QString();
}

} // namespace

ScriptedPrompter::~ScriptedPrompter()
{
    checkAllAnswersUsed();
}

void ScriptedPrompter::checkAllAnswersUsed() const
{
    QStringList unused;
    for (const MessageAnswer answer : m_messageAnswers)
        unused << QStringLiteral("message box answered %1").arg(answerName(answer));
    for (const QString &text : m_textAnswers)
        unused << QStringLiteral("text \"%1\"").arg(text);
    for (const QStringList &paths : m_fileAnswers)
        unused << QStringLiteral("files \"%1\"").arg(paths.join(QStringLiteral("\", \"")));
    for (const int fileType : m_fileTypeAnswers)
        unused << QStringLiteral("file type %1").arg(fileType);
    // Modal actions are functions with nothing to print, so only their number is reported.
    if (!m_modalAnswers.empty())
        unused << QStringLiteral("%1 modal window action(s)").arg(m_modalAnswers.size());
    if (!unused.isEmpty()) {
        ADD_FAILURE() << "answers queued for prompts that never came: "
                      << unused.join(QStringLiteral("; ")).toStdString();
    }
}

void ScriptedPrompter::clear()
{
    // The check must come before the queues are emptied, or leftover answers would be dropped
    // unreported.
    checkAllAnswersUsed();
    m_records.clear();
    m_messageAnswers.clear();
    m_textAnswers.clear();
    m_fileAnswers.clear();
    m_fileTypeAnswers.clear();
    m_modalAnswers.clear();
}

MessageAnswer ScriptedPrompter::message(
    const QString &title, const QString &text, MessageButtons buttons, MessageIcon icon)
{
    m_records.push_back({ QStringLiteral("message"), title, text, buttons, icon });
    if (m_messageListener)
        m_messageListener(text);
    // acknowledgeNotices covers only OK-only boxes; a Yes/No question still takes a queued answer.
    if (buttons == MessageButtons::Ok && m_acknowledgeNotices)
        return MessageAnswer::Ok;
    if (m_messageAnswers.empty()) {
        ADD_FAILURE() << "unexpected message box: " << title.toStdString() << ": "
                      << text.toStdString();
        // An unexpected question is answered No, an unexpected OK-only box OK.
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
    const MessageAnswer answer = m_messageAnswers.front();
    m_messageAnswers.pop_front();
    return answer;
}

MessageAnswer ScriptedPrompter::noticeWithDetails(
    const QString &title, const QString &text, const QString &details, NoticeOffers offers)
{
    m_records.push_back({ QStringLiteral("message"), title, text, MessageButtons::Ok,
        MessageIcon::None, details, offers });
    if (m_messageListener)
        m_messageListener(text);
    // The front answer is taken here only when the notice offers it: SaveList needs any offer,
    // UndoRun needs SaveListAndUndo. A queued UndoRun on a notice offering only SaveList is
    // skipped; with acknowledgeNotices on, that notice returns Ok and UndoRun stays queued for a
    // later notice.
    const bool offered = !m_messageAnswers.empty()
        && ((m_messageAnswers.front() == MessageAnswer::SaveList && offers != NoticeOffers::None)
            || (m_messageAnswers.front() == MessageAnswer::UndoRun
                && offers == NoticeOffers::SaveListAndUndo));
    if (offered) {
        const MessageAnswer answer = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        return answer;
    }
    if (m_acknowledgeNotices)
        return MessageAnswer::Ok;
    // Without acknowledgeNotices, the front answer is taken even when the notice does not offer
    // it.
    if (m_messageAnswers.empty()) {
        ADD_FAILURE() << "unexpected message box: " << title.toStdString() << ": "
                      << text.toStdString();
        return MessageAnswer::Ok;
    }
    const MessageAnswer answer = m_messageAnswers.front();
    m_messageAnswers.pop_front();
    return answer;
}

QString ScriptedPrompter::input(
    const QString &title, const QString &prompt, const QString &proposed)
{
    // Prompt and proposed text are joined with '|' into one record text, so a test matches both at
    // once; the file dialogs join folder and filter the same way.
    m_records.push_back({ QStringLiteral("input"), title, prompt + QLatin1Char('|') + proposed });
    if (m_textAnswers.empty()) {
        ADD_FAILURE() << "unexpected input box: " << prompt.toStdString();
        return {};
    }
    const QString answer = m_textAnswers.front();
    m_textAnswers.pop_front();
    return answer;
}

QStringList ScriptedPrompter::openFiles(
    const QString &title, const QString &folder, const QString &filter)
{
    m_records.push_back({ QStringLiteral("openFiles"), title, folder + QLatin1Char('|') + filter });
    if (m_fileAnswers.empty()) {
        ADD_FAILURE() << "unexpected open dialog: " << title.toStdString();
        return {};
    }
    const QStringList answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    return answer;
}

QString ScriptedPrompter::openFile(
    const QString &title, const QString &folder, const QString &filter)
{
    m_records.push_back({ QStringLiteral("openFile"), title, folder + QLatin1Char('|') + filter });
    // Shares the text queue with input, saveFile and browseFolder.
    if (m_textAnswers.empty()) {
        ADD_FAILURE() << "unexpected open dialog: " << title.toStdString();
        return {};
    }
    const QString answer = m_textAnswers.front();
    m_textAnswers.pop_front();
    return answer;
}

QString ScriptedPrompter::saveFile(
    const QString &title, const QString &folder, const QString &filter)
{
    m_records.push_back({ QStringLiteral("saveFile"), title, folder + QLatin1Char('|') + filter });
    if (m_textAnswers.empty()) {
        ADD_FAILURE() << "unexpected save dialog: " << title.toStdString();
        return {};
    }
    const QString answer = m_textAnswers.front();
    m_textAnswers.pop_front();
    return answer;
}

SaveChoice ScriptedPrompter::saveFileOfType(
    const QString &title, const QString &folder, const QString &filter)
{
    // The path comes from saveFile, so this is recorded as a "saveFile" prompt and fails the test
    // when no text is queued. Without a queued type, fileType keeps the value SaveChoice starts
    // with.
    SaveChoice choice { saveFile(title, folder, filter) };
    if (!m_fileTypeAnswers.empty()) {
        choice.fileType = m_fileTypeAnswers.front();
        m_fileTypeAnswers.pop_front();
    }
    return choice;
}

QString ScriptedPrompter::browseFolder(const QString &title, const QString &startFolder)
{
    m_records.push_back({ QStringLiteral("browseFolder"), title, startFolder });
    if (m_textAnswers.empty()) {
        ADD_FAILURE() << "unexpected folder browser: " << title.toStdString();
        return {};
    }
    const QString answer = m_textAnswers.front();
    m_textAnswers.pop_front();
    return answer;
}

void ScriptedPrompter::showModal(QObject &window)
{
    const QString title = window.property("windowTitle").toString();
    m_records.push_back({ QStringLiteral("modal"), title, window.objectName() });
    if (m_modalAnswers.empty()) {
        ADD_FAILURE() << "unexpected modal window: " << title.toStdString();
        return;
    }
    // Taken off the queue before it runs, so an action that opens another modal window gets the
    // next queued action, not itself.
    const std::function<void(QObject &)> action = std::move(m_modalAnswers.front());
    m_modalAnswers.pop_front();
    // Marked visible first, so the check after the action tells whether the action closed the
    // window.
    window.setProperty("visible", true);
    action(window);
    // A modal window that stays open would never give control back.
    if (window.property("visible").toBool()) {
        ADD_FAILURE() << "the modal window " << title.toStdString() << " was left open";
        window.setProperty("visible", false);
    }
}

void ScriptedPrompter::openExternal(const QString &target)
{
    m_records.push_back({ QStringLiteral("openExternal"), QString(), target });
    // The record is kept even when this throws; the target follows the description with no
    // separator.
    if (!m_openExternalFailure.isEmpty())
        throw Failure(m_openExternalFailure + target);
}
