/*
 * Every prompt except saveFileOfType goes unchanged to the prompter given at construction.
 * saveFileOfType keeps Prompter's default, which calls this class's saveFile. That call reaches
 * the next prompter's saveFile, so the choice comes back with fileType -1. A subclass overrides
 * only the prompts it takes over and reaches the rest through next().
 */
#pragma once

#include "core/prompter.h"

// Passes every prompt on to another prompter; a subclass overrides the prompts it takes over.
class ForwardingPrompter : public Prompter
{
public:
    // The next prompter is held by reference and not owned, so it must outlive this one.
    explicit ForwardingPrompter(Prompter &next)
        : m_next(next)
    { }

    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override
    {
        return m_next.message(title, text, buttons, icon);
    }
    // Overridden so that the next prompter's own details view answers, rather than Prompter's
    // fallback that folds the details into a plain message and always returns Ok.
    MessageAnswer noticeWithDetails(const QString &title, const QString &text,
        const QString &details, NoticeOffers offers = NoticeOffers::SaveList) override
    {
        return m_next.noticeWithDetails(title, text, details, offers);
    }
    QString input(const QString &title, const QString &prompt, const QString &proposed) override
    {
        return m_next.input(title, prompt, proposed);
    }
    QStringList openFiles(
        const QString &title, const QString &folder, const QString &filter) override
    {
        return m_next.openFiles(title, folder, filter);
    }
    QString openFile(const QString &title, const QString &folder, const QString &filter) override
    {
        return m_next.openFile(title, folder, filter);
    }
    QString saveFile(const QString &title, const QString &folder, const QString &filter) override
    {
        return m_next.saveFile(title, folder, filter);
    }
    QString browseFolder(const QString &title, const QString &startFolder) override
    {
        return m_next.browseFolder(title, startFolder);
    }
    void showModal(QObject &window) override { m_next.showModal(window); }
    void openExternal(const QString &target) override { m_next.openExternal(target); }
    void failureKind(FailureKind kind) override { m_next.failureKind(kind); }

protected:
    // For subclasses that handle a prompt themselves in some cases and pass it on in others.
    Prompter &next() const { return m_next; }

private:
    Prompter &m_next;
};
