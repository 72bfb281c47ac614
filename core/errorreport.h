#pragma once

#include <QString>

#include <functional>

class Prompter;

// Support address named at the end of every error report.
inline constexpr char supportEmailAddress[] = "support@halvery.com";

// "in " + project + "2021/08/31." + module + "." + procedure + " " (the trailing space is kept).
QString locationText(const QString &project, const QString &module, const QString &procedure);

// The text of the "Application Error" box, built in its fixed order.
QString errorReportText(const QString &description, const QString &location, int line);

// The end of every report text: the request to e-mail a screenshot, after an empty line.
QString supportRequestText();

// Shows the "Application Error" box through the prompter and returns when it is closed.
void reportError(Prompter &prompter, const QString &description, const QString &location, int line);

// A procedure that reports a failing statement and goes on with the next one.
// A failure thrown by anything a statement calls is reported with this procedure's
// location and the number of the calling statement.
class ReportingProcedure
{
public:
    ReportingProcedure(Prompter &prompter, const QString &module, const QString &procedure,
        const QString &project = QStringLiteral("Skelder"));

    // Runs one numbered statement; returns false when it failed and was reported.
    bool step(int line, const std::function<void()> &statement);

    // How many failures this procedure has reported so far.
    int failureCount() const { return m_failures; }

    const QString &location() const { return m_location; }

private:
    Prompter &m_prompter;
    QString m_location;
    int m_failures = 0;
};
