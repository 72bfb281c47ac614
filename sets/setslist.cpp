/*
 * Runs the main window's sets-tab commands over two TextLists kept parallel, entry i of each
 * forming set i. Every command wraps its calls in a ReportingProcedure named after its button's
 * handler, so a failed step is reported and the next still runs. append enforces maximumCount, and
 * saveSets hands both lists' texts to Main::SaveSets.
 */
#include "sets/setslist.h"

#include "core/errorreport.h"
#include "core/failure.h"
#include "core/prompter.h"
#include "sets/savesets.h"
#include "sets/textlist.h"

namespace {

// The same "::" that Save Sets writes between find and replace text.
const QString separator = QStringLiteral("::");

} // namespace

SetsList::SetsList(TextList &findTexts, TextList &replaceTexts)
    : m_findTexts(findTexts)
    , m_replaceTexts(replaceTexts)
{ }

int SetsList::count() const
{
    // Only the find list is counted; append keeps the two lists equal in length.
    return m_findTexts.count();
}

QString SetsList::addSetPrompt()
{
    return QStringLiteral(
        "Enter find and replace set (use :: to separate find text and replace text):");
}

QString SetsList::addSetProposal()
{
    return QStringLiteral("findwhat::replacewith");
}

QString SetsList::missingSeparatorMessage()
{
    return QStringLiteral("You must use :: to separate the find text from the replace text");
}

QString SetsList::saveFilter()
{
    return QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
}

void SetsList::append(const FindReplaceSet &set)
{
    // Checked once for both lists, so that a full list never leaves them of different lengths.
    if (m_findTexts.count() >= maximumCount || m_replaceTexts.count() >= maximumCount) {
        throw Failure(QStringLiteral("The sets list is full: it holds at most 32,767 sets."));
    }
    m_findTexts.append(set.find);
    m_replaceTexts.append(set.replace);
}

void SetsList::addSet(Prompter &prompter, const QString &applicationTitle)
{
    ReportingProcedure p(prompter, QStringLiteral("Form1"), QStringLiteral("PushButton1_Click"));
    QString text;
    p.step(100, [&] { text = prompter.input(applicationTitle, addSetPrompt(), addSetProposal()); });
    // An empty answer adds nothing and shows no message.
    if (text.isEmpty())
        return;
    if (!text.contains(separator)) {
        p.step(102, [&] {
            prompter.message(
                applicationTitle, missingSeparatorMessage(), MessageButtons::Ok, MessageIcon::None);
        });
        return;
    }
    // Only the first two pieces are used: "a::b::c" adds find "a" and replace "b", and "::x" adds
    // an empty find text. A full list makes append throw, which step 104 reports.
    const QStringList pieces = text.split(separator);
    p.step(104, [&] { append({ pieces.at(0), pieces.at(1) }); });
}

void SetsList::removeSelectedSet(Prompter &prompter)
{
    ReportingProcedure p(prompter, QStringLiteral("Form1"), QStringLiteral("PushButton4_Click"));
    // Each list removes its own selected entry; mirrorSelection is what keeps the two selections
    // equal.
    p.step(100, [&] {
        if (m_findTexts.selectedIndex() >= 0)
            m_findTexts.remove(m_findTexts.selectedIndex());
    });
    p.step(102, [&] {
        if (m_replaceTexts.selectedIndex() >= 0)
            m_replaceTexts.remove(m_replaceTexts.selectedIndex());
    });
}

void SetsList::clearSets(Prompter &prompter)
{
    ReportingProcedure p(prompter, QStringLiteral("Form1"), QStringLiteral("PushButton5_Click"));
    // Two steps, so a failure clearing the find list still lets the replace list be cleared.
    p.step(100, [&] { m_findTexts.clear(); });
    p.step(102, [&] { m_replaceTexts.clear(); });
}

void SetsList::saveSets(Prompter &prompter, const QString &applicationTitle)
{
    ReportingProcedure p(prompter, QStringLiteral("Form1"), QStringLiteral("PushButton9_Click"));
    QString path;
    p.step(100, [&] { path = prompter.saveFile(QStringLiteral("Save"), QString(), saveFilter()); });
    // An empty path from the save dialog ends the command before anything is written.
    if (path.isEmpty())
        return;
    // SaveSets asks before overwriting and throws a Failure when the replace list is shorter; this
    // step reports it.
    p.step(102, [&] {
        Main::SaveSets(
            path, m_findTexts.texts(), m_replaceTexts.texts(), prompter, applicationTitle);
    });
}

void SetsList::mirrorSelection(const TextList &from, TextList &to)
{
    // A selectedIndex of -1 in from leaves to with nothing selected.
    to.select(from.selectedIndex());
}
