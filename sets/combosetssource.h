#pragma once

#include "sets/setssource.h"

class QComboBox;

// The sets list as the two parallel drop-downs hold it, read live by index.
class ComboSetsSource final : public SetsSource
{
public:
    ComboSetsSource(const QComboBox &findTexts, const QComboBox &replaceTexts);

    int count() const override;
    std::optional<QString> findText(int index) const override;
    std::optional<QString> replaceText(int index) const override;

private:
    const QComboBox &m_findTexts;
    const QComboBox &m_replaceTexts;
};
