#pragma once

#include <QString>

#include <optional>

// The sets list as a document procedure reads it: live, by index, while it works.
class SetsSource
{
public:
    virtual ~SetsSource() = default;
    // The number of sets: the number of find texts.
    virtual int count() const = 0;
    // The find text of set index (from 0); none when the list holds no such entry.
    virtual std::optional<QString> findText(int index) const = 0;
    // The replace text of set index (from 0); none when the list holds no such entry.
    virtual std::optional<QString> replaceText(int index) const = 0;
};
