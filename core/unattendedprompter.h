#pragma once

#include "core/prompter.h"

// Answers every prompt without a person, as a batch run or a dry run must: messages are
// answered OK, questions No, and every dialog is cancelled. A subclass keeps or tells what it
// needs of the messages.
class UnattendedPrompter : public Prompter
{
public:
    MessageAnswer message(
        const QString &, const QString &, MessageButtons buttons, MessageIcon) override
    {
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    QString input(const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString browseFolder(const QString &, const QString &) override { return {}; }
    void showModal(QObject &) override { }
    void openExternal(const QString &) override { }
};
