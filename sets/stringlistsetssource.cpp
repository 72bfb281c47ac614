/*
 * Answers SetsSource queries from two owned string lists; count follows the find list, and an
 * index outside a list gives none instead of throwing.
 */
#include "sets/stringlistsetssource.h"

StringListSetsSource::StringListSetsSource(QStringList findTexts, QStringList replaceTexts)
    : m_findTexts(std::move(findTexts))
    , m_replaceTexts(std::move(replaceTexts))
{ }

int StringListSetsSource::count() const
{
    return int(m_findTexts.size());
}

std::optional<QString> StringListSetsSource::findText(int index) const
{
    if (index < 0 || index >= m_findTexts.size())
        return std::nullopt;
    return m_findTexts.at(index);
}

std::optional<QString> StringListSetsSource::replaceText(int index) const
{
    // With 3 find and 2 replace texts, replaceText(2) is none.
    if (index < 0 || index >= m_replaceTexts.size())
        return std::nullopt;
    return m_replaceTexts.at(index);
}
