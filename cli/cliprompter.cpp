#include "cli/cliprompter.h"

MessageAnswer CliPrompter::message(
    const QString &title, const QString &text, MessageButtons buttons, MessageIcon icon)
{
    if (icon == MessageIcon::Warning && title == QLatin1String("Application Error"))
        ++m_errorReports;
    // The box's CR LF and CR CR line ends read as plain lines on a terminal.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_output += title + QStringLiteral(": ") + lines + QLatin1Char('\n');
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

QString CliPrompter::input(const QString &, const QString &, const QString &)
{
    return {};
}

QStringList CliPrompter::openFiles(const QString &, const QString &, const QString &)
{
    return {};
}

QString CliPrompter::openFile(const QString &, const QString &, const QString &)
{
    return {};
}

QString CliPrompter::saveFile(const QString &, const QString &, const QString &)
{
    return {};
}

QString CliPrompter::browseFolder(const QString &, const QString &)
{
    return {};
}

void CliPrompter::showModal(QObject &) { }

void CliPrompter::openExternal(const QString &) { }
