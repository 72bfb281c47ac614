/*
 * Builds the text of the "Application Error" box and shows it through a Prompter.
 * ReportingProcedure wraps each numbered statement so that any throw is caught and counted. Its
 * kind is then passed to the prompter, and it is reported with the procedure's location before
 * execution carries on.
 */
#include "core/errorreport.h"

#include "core/failure.h"
#include "core/prompter.h"

#include <exception>

QString locationText(const QString &project, const QString &module, const QString &procedure)
{
    return QStringLiteral("in ") + project + QStringLiteral("2021/08/31.") + module
        + QLatin1Char('.') + procedure + QLatin1Char(' ');
}

QString errorReportText(const QString &description, const QString &location, int line)
{
    // CRLF separates the description from the location, while the support request text begins with
    // two bare carriage returns.
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ")
        + QString::number(line) + supportRequestText();
}

QString supportRequestText()
{
    return QStringLiteral("\r\rPlease email screenshot of this message to ")
        + QString::fromLatin1(supportEmailAddress);
}

void reportError(Prompter &prompter, const QString &description, const QString &location, int line)
{
    prompter.message(QStringLiteral("Application Error"),
        errorReportText(description, location, line), MessageButtons::Ok, MessageIcon::Warning);
}

ReportingProcedure::ReportingProcedure(
    Prompter &prompter, const QString &module, const QString &procedure, const QString &project)
    : m_prompter(prompter)
    , m_location(locationText(project, module, procedure))
{ }

bool ReportingProcedure::step(int line, const std::function<void()> &statement)
{
    QString description;
    FailureKind kind = FailureKind::Other;
    // A Failure keeps its kind, and a std::exception gives what() decoded as local 8-bit. Anything
    // else reports a fixed text, and both of the latter count as kind Other.
    try {
        statement();
        return true;
    } catch (const Failure &failure) {
        description = failure.description();
        kind = failure.kind();
    } catch (const std::exception &error) {
        description = QString::fromLocal8Bit(error.what());
    } catch (...) {
        description = QStringLiteral("Unknown error");
    }
    ++m_failures;
    // The kind reaches the prompter before the box is shown.
    m_prompter.failureKind(kind);
    reportError(m_prompter, description, m_location, line);
    return false;
}
