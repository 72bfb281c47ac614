#pragma once

#include "core/unattendedprompter.h"

// Answers every prompt as a batch run would, without a person: messages are counted, questions
// answered No, dialogs cancelled. A fuzz target only looks for crashes and wrong files, not at
// what was said.
class SilentPrompter final : public UnattendedPrompter
{
public:
    int messages() const { return m_messages; }

    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override;

private:
    int m_messages = 0;
};
