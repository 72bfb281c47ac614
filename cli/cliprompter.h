#pragma once

#include "core/prompter.h"

#include <QString>

// Answers prompts without a person: message texts are collected for printing, questions
// are answered No and dialogs are cancelled. One per file, so workers never share one.
class CliPrompter final : public Prompter
{
public:
    // What the prompts said, ready for standard error.
    const QString &output() const { return m_output; }
    // How many "Application Error" reports were shown.
    int errorReports() const { return m_errorReports; }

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
    QString m_output;
    int m_errorReports = 0;
};
