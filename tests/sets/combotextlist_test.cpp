/*
 * Checks that ComboTextList, a list of texts kept in a QComboBox, leaves the selection alone when
 * texts are added, clears or shifts it when entries are removed, and refuses indexes it does not
 * hold.
 */
#include "sets/combotextlist.h"

#include "core/failure.h"

#include <QComboBox>

#include <gtest/gtest.h>

TEST(ComboTextList, AddingKeepsTheSelectionAsItWas)
{
    QComboBox combo;
    ComboTextList list(combo);
    list.append(QStringLiteral("first"));
    // A bare drop-down would select the first text added to it.
    EXPECT_EQ(list.selectedIndex(), -1);
    list.append(QStringLiteral("second"));
    list.select(1);
    list.append(QStringLiteral("third"));
    EXPECT_EQ(list.selectedIndex(), 1);
    EXPECT_EQ(list.texts(),
        QStringList(
            { QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third") }));
}

TEST(ComboTextList, RemovingTheSelectedEntryLeavesNoneSelected)
{
    QComboBox combo;
    ComboTextList list(combo);
    for (const char *text : { "a", "b", "c" })
        list.append(QString::fromLatin1(text));
    list.select(1);
    // Removing the selected entry clears both the selection and the drop-down's shown text.
    list.remove(1);
    EXPECT_EQ(list.selectedIndex(), -1);
    EXPECT_EQ(combo.currentText(), QString());
    // Removing another entry keeps the selected one selected where it moves.
    list.select(1);
    // With "c" selected at index 1, removing index 0 moves both the entry and the selection down
    // to 0.
    list.remove(0);
    EXPECT_EQ(list.selectedIndex(), 0);
    EXPECT_EQ(list.text(0), QStringLiteral("c"));
}

TEST(ComboTextList, AnEntryNotHeldIsAFailure)
{
    QComboBox combo;
    ComboTextList list(combo);
    list.append(QStringLiteral("a"));
    // Reading or removing outside the list throws Failure, and a failed removal changes nothing.
    // Selecting outside the list clears the selection instead of throwing.
    EXPECT_THROW(list.text(1), Failure);
    EXPECT_THROW(list.remove(-1), Failure);
    EXPECT_EQ(list.count(), 1);
    list.select(0);
    list.select(5);
    EXPECT_EQ(list.selectedIndex(), -1);
}
