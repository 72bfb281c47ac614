#pragma once

#include "core/prompter.h"

// Answers every prompt as a batch run would, without a person: messages are counted, questions
// answered No, dialogs cancelled. A fuzz target only looks for crashes and wrong files, not at
// what was said.
class SilentPrompter final : public Prompter
{
public:
    int messages() const { return m_messages; }

    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override;
    QString input(const QString &title, const QString &prompt, const QString &proposed) override;
    QStringList openFiles(
        const QString &title, const QString &folder, const QString &filter) override;
    QString openFile(const QString &title, const QString &folder, const QString &filter) override;
    QString saveFile(const QString &title, const QString &folder, const QString &filter) override;
    QString browseFolder(const QString &title, const QString &startFolder) override;
    void showModal(QObject &window) override;
    void openExternal(const QString &target) override;

private:
    int m_messages = 0;
};
