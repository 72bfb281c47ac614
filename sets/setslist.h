#pragma once

#include "sets/setsfile.h"

class Prompter;
class TextList;

// The sets list: the find texts and the replace texts as two parallel lists, set i being entry
// i of both, with the commands of the sets tab over them. Each command reports a failure as the
// click handler of its button on the main window, and goes on with its next step.
class SetsList
{
public:
    // The most sets the lists hold: their entry count is a signed 16-bit number.
    static constexpr int maximumCount = 32767;

    SetsList(TextList &findTexts, TextList &replaceTexts);

    TextList &findTexts() { return m_findTexts; }
    TextList &replaceTexts() { return m_replaceTexts; }
    int count() const;

    // Adds a set at the end of both lists without selecting it; throws a Failure, changing
    // neither list, when they already hold the most they can.
    void append(const FindReplaceSet &set);

    // "Add Set": asks for "find::replace" and adds that set.
    void addSet(Prompter &prompter, const QString &applicationTitle);
    // "Remove Selected Set": removes the selected entry of each list; none is selected after.
    void removeSelectedSet(Prompter &prompter);
    // "Clear Sets".
    void clearSets(Prompter &prompter);
    // "Save Sets": asks for a file name and writes every set to it.
    void saveSets(Prompter &prompter, const QString &applicationTitle);

    // The entry the user selected in one list becomes the selected entry of the other.
    static void mirrorSelection(const TextList &from, TextList &to);

    // The prompt of the "Add Set" input box and the text it proposes.
    static QString addSetPrompt();
    static QString addSetProposal();
    // The message for an "Add Set" text without the separator.
    static QString missingSeparatorMessage();
    // The filter of the "Save Sets" dialog.
    static QString saveFilter();

private:
    TextList &m_findTexts;
    TextList &m_replaceTexts;
};
