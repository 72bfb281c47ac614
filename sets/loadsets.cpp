/*
 * Carries out the Load Sets dialog's commands and builds the texts they show. Each command opens a
 * ReportingProcedure under the dialog's handler name and runs its calls as numbered steps, so a
 * failure is reported and the next step still runs. load checks the separator, then the path,
 * before reading the file with Main::ReadTextFile and appending what Main::parseSetsText finds to
 * the SetsList.
 */
#include "sets/loadsets.h"

#include "core/errorreport.h"
#include "core/prompter.h"
#include "sets/setsfile.h"
#include "sets/setslist.h"

#include <QFileInfo>

namespace LoadSets {

QString separatorHelpText()
{
    const QStringList lines = {
        QStringLiteral("If the text file you are loading looks like this:"),
        QString(),
        QStringLiteral("hi::hello"),
        QStringLiteral("peter::pete"),
        QString(),
        QStringLiteral("then use :: as a Separator"),
        QString(),
        QStringLiteral("If the text file you are loading looks like this:"),
        QString(),
        QStringLiteral("hi,hello"),
        QStringLiteral("peter,pete"),
        QString(),
        QStringLiteral("then use , as a Separator"),
        QString(),
        QStringLiteral(
            "NOTE: The 'Save Sets' feature in this software always saves in this format:"),
        QString(),
        QStringLiteral("hi::hello"),
        QStringLiteral("peter::pete"),
    };
    // Blank entries become empty lines between the breaks: "a", "", "b" joins to "a\r\n\r\nb".
    return lines.join(QStringLiteral("\r\n"));
}

QString emptySeparatorMessage()
{
    return QStringLiteral("You must enter separating character(s).");
}

QString notFoundMessage(const QString &path)
{
    return path + QStringLiteral(" not found.");
}

QString browseTitle()
{
    return QStringLiteral("Select Text File");
}

QString browseFilter()
{
    return QStringLiteral("Text Files (*.txt)|*.txt|");
}

bool isOrdinaryFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // Only the file name is tested for a leading dot, so "/tmp/.sets.txt" is refused; a folder
    // fails isFile.
    return info.isFile() && !info.fileName().startsWith(QLatin1Char('.'));
}

bool load(SetsList &sets, const QString &path, const QString &separator, Prompter &prompter,
    const QString &applicationTitle)
{
    ReportingProcedure p(prompter, QStringLiteral("Form2"), QStringLiteral("PushButton1_Click"));
    // The separator is checked first, so an empty separator with an empty path shows only the
    // separator message.
    if (separator.isEmpty()) {
        p.step(100, [&] {
            prompter.message(
                applicationTitle, emptySeparatorMessage(), MessageButtons::Ok, MessageIcon::None);
        });
        return false;
    }
    // A blank or whitespace-only path returns false with no message, so the dialog stays open; the
    // checks that follow use the path untrimmed.
    if (path.trimmed().isEmpty())
        return false;
    if (!isOrdinaryFile(path)) {
        p.step(102, [&] {
            prompter.message(
                applicationTitle, notFoundMessage(path), MessageButtons::Ok, MessageIcon::None);
        });
        return false;
    }
    QString text;
    p.step(104, [&] { text = Main::ReadTextFile(path); });
    // If reading fails, text stays empty and this step appends nothing, yet true is still
    // returned; a full list stops the appends part-way and keeps the sets already added.
    p.step(106, [&] {
        for (const FindReplaceSet &set : Main::parseSetsText(text, separator))
            sets.append(set);
    });
    return true;
}

QString browse(Prompter &prompter)
{
    ReportingProcedure p(prompter, QStringLiteral("Form2"), QStringLiteral("PushButton16_Click"));
    // path starts empty, so a failed open dialog returns empty, as Cancel does.
    QString path;
    p.step(100, [&] { path = prompter.openFile(browseTitle(), QString(), browseFilter()); });
    return path;
}

void showSeparatorHelp(Prompter &prompter, const QString &applicationTitle)
{
    ReportingProcedure p(prompter, QStringLiteral("Form2"), QStringLiteral("PushButton3_Click"));
    p.step(100, [&] {
        prompter.message(
            applicationTitle, separatorHelpText(), MessageButtons::Ok, MessageIcon::None);
    });
}

} // namespace LoadSets
