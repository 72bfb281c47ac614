#pragma once

#include "core/unattendedprompter.h"

#include <QString>

// Answers prompts without a person: message texts are collected for printing, questions
// are answered No and dialogs are cancelled. One per file, so workers never share one.
class CliPrompter final : public UnattendedPrompter
{
public:
    // What the prompts said, ready for standard error. A report leaves out the window's
    // request for a screenshot, which has no place in a terminal or a log.
    const QString &output() const { return m_output; }
    // How many "Application Error" reports were shown.
    int errorReports() const { return m_errorReports; }

    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override;

private:
    QString m_output;
    int m_errorReports = 0;
};
