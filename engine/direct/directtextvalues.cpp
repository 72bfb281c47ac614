/*
 * Holds a fixed list of cell values handed over at construction and serves them by 1-based index.
 * Any index outside 1..count() throws a Failure.
 */
#include "engine/direct/directtextvalues.h"

#include "core/failure.h"

DirectTextValues::DirectTextValues(std::vector<std::unique_ptr<CellValue>> values)
    : m_values(std::move(values))
{ }

DirectTextValues::~DirectTextValues() = default;

int DirectTextValues::count() const
{
    return int(m_values.size());
}

Automation::TextValue &DirectTextValues::item(int index)
{
    if (index < 1 || index > count()) {
        throw Failure(
            QStringLiteral("There is no value %1 in a collection of %2.").arg(index).arg(count()));
    }
    return *m_values[size_t(index - 1)];
}
