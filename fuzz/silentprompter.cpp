/*
 * Counts each message, then answers it as the unattended base class would, from its buttons alone.
 */
#include "fuzz/silentprompter.h"

MessageAnswer SilentPrompter::message(
    const QString &, const QString &, MessageButtons buttons, MessageIcon)
{
    ++m_messages;
    return UnattendedPrompter::message({}, {}, buttons, {});
}
