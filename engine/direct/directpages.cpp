/*
 * Builds one page object per index when the collection is made and looks pages up by position,
 * starting at 1.
 */
#include "engine/direct/directpages.h"

#include "core/failure.h"
#include "engine/direct/directpage.h"
#include "engine/direct/drawingfile.h"

DirectPages::DirectPages(DrawingFile &file)
{
    for (int index = 0; index < file.pageCount(); ++index)
        m_pages.push_back(std::make_unique<DirectPage>(file, index));
}

DirectPages::~DirectPages() = default;

int DirectPages::count() const
{
    return int(m_pages.size());
}

Automation::Page &DirectPages::item(int index)
{
    // item(1) is m_pages[0]; any position outside 1 to count throws with both numbers.
    if (index < 1 || index > count()) {
        throw Failure(QStringLiteral("There is no page %1 in a drawing of %2 pages.")
                          .arg(index)
                          .arg(count()));
    }
    return *m_pages[size_t(index - 1)];
}
