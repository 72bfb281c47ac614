#include "fuzz/silentprompter.h"

MessageAnswer SilentPrompter::message(
    const QString &, const QString &, MessageButtons buttons, MessageIcon)
{
    ++m_messages;
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

QString SilentPrompter::input(const QString &, const QString &, const QString &)
{
    return {};
}

QStringList SilentPrompter::openFiles(const QString &, const QString &, const QString &)
{
    return {};
}

QString SilentPrompter::openFile(const QString &, const QString &, const QString &)
{
    return {};
}

QString SilentPrompter::saveFile(const QString &, const QString &, const QString &)
{
    return {};
}

QString SilentPrompter::browseFolder(const QString &, const QString &)
{
    return {};
}

void SilentPrompter::showModal(QObject &) { }

void SilentPrompter::openExternal(const QString &) { }
