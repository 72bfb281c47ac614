#pragma once

#include <QString>
#include <QStringList>

// One of the two parallel lists that hold the sets, the find texts or the replace texts:
// texts in the order they were added, with one selected entry or none.
class TextList
{
public:
    virtual ~TextList() = default;

    virtual int count() const = 0;
    // The text of entry index (from 0); throws a Failure "Invalid property value" for an
    // entry the list does not hold.
    virtual QString text(int index) const = 0;
    // Adds a text at the end; the selection stays as it was.
    virtual void append(const QString &text) = 0;
    // Removes entry index; throws a Failure "Invalid property value" for an entry the list
    // does not hold. Removing the selected entry leaves none selected.
    virtual void remove(int index) = 0;
    virtual void clear() = 0;
    // The selected entry, -1 when none is.
    virtual int selectedIndex() const = 0;
    // Selects entry index; -1, or an entry the list does not hold, selects none.
    virtual void select(int index) = 0;

    // Every text, entry 0 first.
    QStringList texts() const
    {
        QStringList all;
        for (int i = 0; i < count(); ++i)
            all << text(i);
        return all;
    }
};
