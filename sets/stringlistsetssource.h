#pragma once

#include "sets/setssource.h"

#include <QStringList>

// A sets list held in two string lists, for callers without list controls.
class StringListSetsSource final : public SetsSource
{
public:
    StringListSetsSource() = default;
    StringListSetsSource(QStringList findTexts, QStringList replaceTexts);

    QStringList &findTexts() { return m_findTexts; }
    QStringList &replaceTexts() { return m_replaceTexts; }

    int count() const override;
    std::optional<QString> findText(int index) const override;
    std::optional<QString> replaceText(int index) const override;

private:
    QStringList m_findTexts;
    QStringList m_replaceTexts;
};
