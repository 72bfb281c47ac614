#pragma once

#include "engine/direct/cellvalue.h"
#include "engine/model/automation.h"

#include <memory>
#include <vector>

// Text values of a shape or a page, as the built-in engine offers them.
class DirectTextValues final : public Automation::TextValues
{
public:
    explicit DirectTextValues(std::vector<std::unique_ptr<CellValue>> values);
    ~DirectTextValues() override;

    int count() const override;
    Automation::TextValue &item(int index) override;

private:
    std::vector<std::unique_ptr<CellValue>> m_values;
};
