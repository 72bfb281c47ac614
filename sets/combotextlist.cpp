/*
 * Carries the TextList commands out on one drop-down. Reading or removing an index outside the
 * list throws a Failure through check, while select takes such an index as no selection.
 */
#include "sets/combotextlist.h"

#include "core/failure.h"

#include <QComboBox>

ComboTextList::ComboTextList(QComboBox &comboBox)
    : m_comboBox(comboBox)
{ }

void ComboTextList::check(int index) const
{
    if (index < 0 || index >= m_comboBox.count())
        throw Failure(QStringLiteral("Invalid property value"));
}

int ComboTextList::count() const
{
    return m_comboBox.count();
}

QString ComboTextList::text(int index) const
{
    check(index);
    return m_comboBox.itemText(index);
}

void ComboTextList::append(const QString &text)
{
    // An empty drop-down selects the first item added to it; putting the saved index back undoes
    // that, so an unselected list stays at -1.
    const int selected = m_comboBox.currentIndex();
    m_comboBox.addItem(text);
    m_comboBox.setCurrentIndex(selected);
}

void ComboTextList::remove(int index)
{
    check(index);
    const int selected = m_comboBox.currentIndex();
    m_comboBox.removeItem(index);
    // A drop-down moves its selection to a neighbour of a removed selected entry.
    if (index == selected)
        m_comboBox.setCurrentIndex(-1);
}

void ComboTextList::clear()
{
    m_comboBox.clear();
}

int ComboTextList::selectedIndex() const
{
    return m_comboBox.currentIndex();
}

void ComboTextList::select(int index)
{
    m_comboBox.setCurrentIndex(index >= 0 && index < m_comboBox.count() ? index : -1);
}
