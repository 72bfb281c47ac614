/*
 * Reads the sets from the find and replace drop-downs by index at each call, so it sees what they
 * hold now. The count is the find list's; an index outside either list gives no text rather than
 * an empty one.
 */
#include "sets/combosetssource.h"

#include <QComboBox>

namespace {

// itemText gives "" for a missing entry, which would silently delete text.
std::optional<QString> entry(const QComboBox &list, int index)
{
    if (index < 0 || index >= list.count())
        return std::nullopt;
    return list.itemText(index);
}

} // namespace

ComboSetsSource::ComboSetsSource(const QComboBox &findTexts, const QComboBox &replaceTexts)
    : m_findTexts(findTexts)
    , m_replaceTexts(replaceTexts)
{ }

int ComboSetsSource::count() const
{
    return m_findTexts.count();
}

std::optional<QString> ComboSetsSource::findText(int index) const
{
    return entry(m_findTexts, index);
}

std::optional<QString> ComboSetsSource::replaceText(int index) const
{
    return entry(m_replaceTexts, index);
}
