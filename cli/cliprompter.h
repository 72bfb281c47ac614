#pragma once

#include "core/unattendedprompter.h"

#include <QString>

// Answers prompts without a person: message texts are collected for printing, questions
// are answered No and dialogs are cancelled. One per file, so workers never share one.
class CliPrompter final : public UnattendedPrompter
{
public:
    // What the prompts said, ready for standard error, each line after the program's name. A
    // report tells its failure only: the statement it came from and the window's request for
    // a screenshot have no place in a terminal or a log.
    const QString &output() const { return m_output; }
    // The same without the reports, which a drawing's outcome tells in its own way.
    const QString &notices() const { return m_notices; }
    // How many "Application Error" reports were shown.
    int errorReports() const { return m_errorReports; }

    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override;

    // The description of a report's text: what comes before the statement it names.
    static QString reportDescription(const QString &text);

private:
    QString m_output;
    QString m_notices;
    int m_errorReports = 0;
};
