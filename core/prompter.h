#pragma once

#include "core/failure.h"

#include <QString>
#include <QStringList>

class QObject;

// Buttons of a message box.
enum class MessageButtons { Ok, YesNo };

// Icon of a message box: only the error report carries the warning icon.
enum class MessageIcon { None, Warning };

// The button the user pressed.
enum class MessageAnswer { Ok, Yes, No, SaveList, UndoRun };

// The buttons a notice with details offers beside OK.
enum class NoticeOffers {
    None,
    // "Save List..."
    SaveList,
    // "Save List..." and "Undo This Run"
    SaveListAndUndo,
};

// What a save dialog gave: the chosen path, empty on Cancel, and which of the filter's file
// types was chosen, counted from 0; -1 where the dialog cannot tell.
struct SaveChoice
{
    QString path;
    int fileType = -1;
};

// Every question, notice, input box, file dialog, folder browser, modal window and shell-open
// passes through this interface, so tests can answer them and the batch program can print them.
class Prompter
{
public:
    virtual ~Prompter() = default;

    // A modal message box; returns the button pressed.
    virtual MessageAnswer message(
        const QString &title, const QString &text, MessageButtons buttons, MessageIcon icon)
        = 0;

    // A notice whose details the user can show, select and copy, with the buttons offers names
    // beside OK; returns SaveList, UndoRun or Ok. Where there is no room for details, they
    // follow the text.
    virtual MessageAnswer noticeWithDetails(const QString &title, const QString &text,
        const QString &details, NoticeOffers offers = NoticeOffers::SaveList)
    {
        (void)offers;
        message(title, text + QStringLiteral("\r\n\r\n") + details, MessageButtons::Ok,
            MessageIcon::None);
        return MessageAnswer::Ok;
    }

    // A one-line input box; returns an empty text on Cancel.
    virtual QString input(const QString &title, const QString &prompt, const QString &proposed) = 0;

    // A multi-selection open dialog; returns the chosen paths, none on Cancel.
    virtual QStringList openFiles(
        const QString &title, const QString &folder, const QString &filter)
        = 0;

    // A single-selection open dialog; returns the chosen path, empty on Cancel.
    virtual QString openFile(const QString &title, const QString &folder, const QString &filter)
        = 0;

    // A save dialog that does not ask about overwriting (its callers ask themselves);
    // returns the chosen path, empty on Cancel.
    virtual QString saveFile(const QString &title, const QString &folder, const QString &filter)
        = 0;

    // The same save dialog, also telling which file type the user chose.
    virtual SaveChoice saveFileOfType(
        const QString &title, const QString &folder, const QString &filter)
    {
        return { saveFile(title, folder, filter) };
    }

    // A folder browser; returns the chosen folder, empty on Cancel.
    virtual QString browseFolder(const QString &title, const QString &startFolder) = 0;

    // Shows one of the program's own dialog windows modally; returns once it is closed.
    virtual void showModal(QObject &window) = 0;

    // Opens a web address or a local folder in the desktop's default program.
    virtual void openExternal(const QString &target) = 0;

    // Told just before an "Application Error" report of a failure, with the failure's kind,
    // for a prompter that keeps it beside the report (the batch program's --json).
    virtual void failureKind(FailureKind) { }
};
