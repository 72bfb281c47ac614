#pragma once

#include "core/prompter.h"

#include <QString>

// Answers prompts without a person: message texts are collected for printing, questions
// are answered No and dialogs are cancelled. One per file, so workers never share one.
class CliPrompter final : public Prompter
{
public:
    // Which "Application Error" reports are printed in full.
    enum class Reports {
        // Every one: the reports of a folder scan each name a different folder.
        All,
        // The first only: once a drawing has failed, the procedure's later statements fail
        // for the same reason, and their reports are only counted.
        FirstInFull,
    };

    explicit CliPrompter(Reports reports = Reports::All);

    // What the prompts said, ready for standard error. A report leaves out the window's
    // request for a screenshot, which has no place in a terminal or a log.
    QString output() const;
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
    Reports m_reports;
    QString m_output;
    int m_errorReports = 0;
};
