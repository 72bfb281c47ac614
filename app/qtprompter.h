#pragma once

#include "core/prompter.h"

class QWidget;

// The prompter of the window program: Qt's message boxes, input box and file dialogs, and the
// desktop's default programs for web pages and folders. The only place that runs modal loops.
class QtPrompter final : public Prompter
{
public:
    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override;
    MessageAnswer noticeWithDetails(const QString &title, const QString &text,
        const QString &details, NoticeOffers offers = NoticeOffers::SaveList) override;
    QString input(const QString &title, const QString &prompt, const QString &proposed) override;
    QStringList openFiles(
        const QString &title, const QString &folder, const QString &filter) override;
    QString openFile(const QString &title, const QString &folder, const QString &filter) override;
    QString saveFile(const QString &title, const QString &folder, const QString &filter) override;
    SaveChoice saveFileOfType(
        const QString &title, const QString &folder, const QString &filter) override;
    QString browseFolder(const QString &title, const QString &startFolder) override;
    // Throws a Failure for a window that is no dialog.
    void showModal(QObject &window) override;
    // Throws a Failure when the desktop has no program to open the target.
    void openExternal(const QString &target) override;

    // Line ends as the message texts carry them (CR LF, or a lone CR) become line breaks.
    static QString displayText(const QString &text);
    // A filter of "description|patterns|..." pairs in Qt's "description (patterns);;..." form
    // (a description that already ends with its patterns in brackets does not show them twice);
    // a filter already in Qt's form is returned as it is.
    static QString dialogFilter(const QString &filter);
};
