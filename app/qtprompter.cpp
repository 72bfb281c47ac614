/*
 * Carries out Prompter's questions with Qt widgets, each opened over the active window and run
 * modally. Every text shown passes through displayText, and every file dialog gets its filter
 * through dialogFilter; saveFileOfType maps the filter the user chose back to its index. showModal
 * and openExternal report what they cannot do by throwing a Failure.
 */
#include "app/qtprompter.h"

#include "core/failure.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

// Dialogs belong to the window the user is working in, so they open over it.
QWidget *dialogParent()
{
    // With no active window this is null, and Qt then opens the dialog as a window of its own.
    return QApplication::activeWindow();
}

} // namespace

QString QtPrompter::displayText(const QString &text)
{
    QString shown = text;
    // CR LF goes first, so it becomes one line break rather than two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString QtPrompter::dialogFilter(const QString &filter)
{
    // Without a '|' the filter is taken to be in Qt's form already.
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are read in description and patterns pairs; a last unpaired part is dropped.
    // "Text|*.txt;*.csv|All|*.*" becomes "Text (*.txt *.csv);;All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Qt separates a filter's patterns with spaces, not semicolons.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts[i];
        // Compared with the patterns as given, semicolons included, so "Text (*.txt)|*.txt" yields
        // "Text (*.txt)" and not "Text (*.txt) (*.txt)".
        const QString shownPatterns = QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
        if (description.endsWith(shownPatterns))
            description.chop(shownPatterns.size());
        // "*.*" becomes "*" so that names with no dot are listed too.
        if (patterns.trimmed() == QLatin1String("*.*"))
            patterns = QStringLiteral("*");
        entries << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

MessageAnswer QtPrompter::message(
    const QString &title, const QString &text, MessageButtons buttons, MessageIcon icon)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    box.setIcon(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon);
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter answers Yes and Escape or closing the box answers No.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int pressed = box.exec();
    // An Ok-only box answers Ok however it was closed.
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    // Anything but Yes, closing the box included, counts as No.
    return pressed == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

MessageAnswer QtPrompter::noticeWithDetails(
    const QString &title, const QString &text, const QString &details, NoticeOffers offers)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    box.setIcon(QMessageBox::NoIcon);
    // The details are a scrolling text: a list of any length keeps the buttons on the screen.
    box.setDetailedText(displayText(details));
    // The Save List button comes with both SaveList and SaveListAndUndo; Undo only with
    // SaveListAndUndo.
    QPushButton *save = offers == NoticeOffers::None
        ? nullptr
        : box.addButton(QStringLiteral("Save List..."), QMessageBox::ActionRole);
    QPushButton *undo = offers == NoticeOffers::SaveListAndUndo
        ? box.addButton(QStringLiteral("Undo This Run"), QMessageBox::ActionRole)
        : nullptr;
    box.addButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape and closing the box count as Ok, so neither saves nor undoes.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    if (save && box.clickedButton() == save)
        return MessageAnswer::SaveList;
    if (undo && box.clickedButton() == undo)
        return MessageAnswer::UndoRun;
    return MessageAnswer::Ok;
}

QString QtPrompter::input(const QString &title, const QString &prompt, const QString &proposed)
{
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(displayText(prompt));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(proposed);
    // A cancelled dialog gives an empty string, the same as accepting an empty entry.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue();
}

QStringList QtPrompter::openFiles(
    const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileNames(dialogParent(), title, folder, dialogFilter(filter));
}

QString QtPrompter::openFile(const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(dialogParent(), title, folder, dialogFilter(filter));
}

QString QtPrompter::saveFile(const QString &title, const QString &folder, const QString &filter)
{
    return saveFileOfType(title, folder, filter).path;
}

SaveChoice QtPrompter::saveFileOfType(
    const QString &title, const QString &folder, const QString &filter)
{
    const QString filters = dialogFilter(filter);
    QString chosenFilter;
    // The callers ask their own question before overwriting a file.
    const QString path = QFileDialog::getSaveFileName(
        dialogParent(), title, folder, filters, &chosenFilter, QFileDialog::DontConfirmOverwrite);
    // The chosen filter's place in the converted list: picking "All (*)" in the example above
    // gives 1, and a filter not in the list gives -1.
    return { path, int(filters.split(QStringLiteral(";;")).indexOf(chosenFilter)) };
}

QString QtPrompter::browseFolder(const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(
        dialogParent(), title, startFolder, QFileDialog::ShowDirsOnly);
}

void QtPrompter::showModal(QObject &window)
{
    auto *dialog = qobject_cast<QDialog *>(&window);
    // qobject_cast gives null for anything not derived from QDialog.
    if (!dialog)
        throw Failure(QStringLiteral("Cannot show %1 modally").arg(window.objectName()));
    dialog->exec();
}

void QtPrompter::openExternal(const QString &target)
{
    // An absolute path with no "://" in it becomes a file URL; anything else is parsed strictly as
    // a URL.
    const QUrl url = QFileInfo(target).isAbsolute() && !target.contains(QStringLiteral("://"))
        ? QUrl::fromLocalFile(target)
        : QUrl(target, QUrl::StrictMode);
    // An invalid URL and a refusal by the desktop both end in the same Failure.
    if (!url.isValid() || !QDesktopServices::openUrl(url))
        throw Failure(QStringLiteral("Cannot open %1").arg(target));
}
