#pragma once

#include "core/prompter.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// One prompt the program showed, as the user would have seen it.
struct PromptRecord
{
    // "message", "input", "openFiles", "openFile", "saveFile", "browseFolder", "modal",
    // "openExternal"
    QString kind;
    QString title;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    // What a notice with details keeps behind "Show Details...".
    QString details = {};
    // The buttons a notice with details offered beside OK.
    NoticeOffers offers = NoticeOffers::None;
};

// Answers prompts from a queue and records every one. A prompt with no queued answer fails the
// running test, and so does an answer still queued when the prompter is cleared or destroyed:
// it stands for a prompt the test expected and the program never showed.
class ScriptedPrompter final : public Prompter
{
public:
    ScriptedPrompter() = default;
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter &) = delete;
    ScriptedPrompter &operator=(const ScriptedPrompter &) = delete;

    // Queues answers, consumed in order by the prompts that take them.
    void answerMessage(MessageAnswer answer) { m_messageAnswers.push_back(answer); }
    void answerText(const QString &text) { m_textAnswers.push_back(text); }
    void answerFiles(const QStringList &paths) { m_fileAnswers.push_back(paths); }
    // Queues the file type (from 0) the next save dialog that tells it reports as chosen; the
    // path is queued with answerText. Without one, it reports -1, a type it cannot tell.
    void answerFileType(int fileType) { m_fileTypeAnswers.push_back(fileType); }
    // Queues what the user does in the next modal window: the window is shown, handed to the
    // action, and must be closed by it, as the user closes a modal dialog before going on.
    void answerModal(std::function<void(QObject &window)> action)
    {
        m_modalAnswers.push_back(std::move(action));
    }
    // Answers every OK-only message box without queueing (notices and error reports).
    void acknowledgeNotices(bool on = true) { m_acknowledgeNotices = on; }
    // Called with the text of every message box as it is shown.
    void setMessageListener(std::function<void(const QString &text)> listener)
    {
        m_messageListener = std::move(listener);
    }
    // Makes every shell-open fail with this description, as on a desktop with no browser.
    void failOpenExternal(const QString &description) { m_openExternalFailure = description; }

    const std::vector<PromptRecord> &records() const { return m_records; }
    // The texts of the message boxes shown, in order.
    QStringList messageTexts() const;
    // How many answers were queued but never asked for.
    int unusedAnswers() const;
    // Forgets the records and the queued answers; answers never asked for fail the test.
    void clear();

    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override;
    // Recorded as a message box, with what it offered; answered as an OK-only one, or by a
    // queued SaveList or UndoRun where it offers that.
    MessageAnswer noticeWithDetails(const QString &title, const QString &text,
        const QString &details, NoticeOffers offers = NoticeOffers::SaveList) override;
    QString input(const QString &title, const QString &prompt, const QString &proposed) override;
    QStringList openFiles(
        const QString &title, const QString &folder, const QString &filter) override;
    QString openFile(const QString &title, const QString &folder, const QString &filter) override;
    QString saveFile(const QString &title, const QString &folder, const QString &filter) override;
    SaveChoice saveFileOfType(
        const QString &title, const QString &folder, const QString &filter) override;
    QString browseFolder(const QString &title, const QString &startFolder) override;
    void showModal(QObject &window) override;
    void openExternal(const QString &target) override;

private:
    // Fails the running test naming every answer still queued.
    void checkAllAnswersUsed() const;

    std::vector<PromptRecord> m_records;
    std::deque<MessageAnswer> m_messageAnswers;
    std::deque<QString> m_textAnswers;
    std::deque<QStringList> m_fileAnswers;
    std::deque<int> m_fileTypeAnswers;
    std::deque<std::function<void(QObject &)>> m_modalAnswers;
    bool m_acknowledgeNotices = false;
    std::function<void(const QString &)> m_messageListener;
    QString m_openExternalFailure;
};
