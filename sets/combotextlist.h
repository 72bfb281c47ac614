#pragma once

#include "sets/textlist.h"

class QComboBox;

// One list of the sets as a drop-down list shows it. A drop-down selects the first text added
// to it on its own; this one keeps the selection where the commands leave it.
class ComboTextList final : public TextList
{
public:
    explicit ComboTextList(QComboBox &comboBox);

    int count() const override;
    QString text(int index) const override;
    void append(const QString &text) override;
    void remove(int index) override;
    void clear() override;
    int selectedIndex() const override;
    void select(int index) override;

private:
    void check(int index) const;

    QComboBox &m_comboBox;
};
