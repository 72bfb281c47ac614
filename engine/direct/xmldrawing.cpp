/*
 * Loads a single-file XML drawing, checks that its root is a VisioDocument in the drawing
 * namespace, and orders its pages foreground first and background after, so an index at or past
 * m_foregroundPages names a background page. Every page, shape, comment, property and master
 * lookup answers with the one XmlPart and nodes inside it. Masters are indexed once, on the first
 * lookup. Rendering refreshes the saved time before the part writes itself out.
 */
#include "engine/direct/xmldrawing.h"

#include "core/failure.h"
#include "engine/direct/savetime.h"

#include <cstring>

XmlDrawing::XmlDrawing(QString path, QByteArray bytes)
    : DrawingFile(std::move(path), std::move(bytes))
{
    m_part = std::make_unique<XmlPart>(QStringLiteral("the drawing"), fileBytes());
    const pugi::xml_node root = m_part->root();
    if (XmlScan::localNameOf(root.name()) != QByteArrayView("VisioDocument")
        || m_part->mainNamespace() != xmlDrawingNamespace) {
        throw Failure(QStringLiteral("it is an XML file but no Visio XML drawing (its root "
                                     "element is <%1>)")
                          .arg(QString::fromUtf8(root.name())));
    }
    // Background pages are gathered apart and appended after the loop, so each group keeps its
    // document order and foreground pages take the low indices.
    std::vector<pugi::xml_node> background;
    for (pugi::xml_node page : m_part->child(root, "Pages").children()) {
        if (!m_part->is(page, "Page"))
            continue;
        // A missing attribute reads as an empty value, which matches neither flag; a ReviewerID or
        // AssociatedPage attribute also makes the page count as background.
        const char *flag = page.attribute("Background").value();
        const bool isBackground = std::strcmp(flag, "1") == 0 || std::strcmp(flag, "true") == 0
            || page.attribute("ReviewerID") || page.attribute("AssociatedPage");
        (isBackground ? background : m_pages).push_back(page);
    }
    m_foregroundPages = m_pages.size();
    m_pages.insert(m_pages.end(), background.begin(), background.end());
}

XmlDrawing::~XmlDrawing() = default;

int XmlDrawing::pageCount() const
{
    return int(m_pages.size());
}

DrawingFile::PageEntry XmlDrawing::pageEntry(int index)
{
    // The third member is true exactly for pages placed after the foreground ones.
    return { m_part.get(), m_pages.at(size_t(index)), size_t(index) >= m_foregroundPages, false };
}

std::vector<DrawingFile::PageContent> XmlDrawing::pageContents(int index)
{
    // A single content span covers the whole Page element.
    const XmlScan::ElementSpan span = m_part->span(m_pages.at(size_t(index)));
    return { { m_part.get(), span.begin, span.end } };
}

DrawingFile::ShapeList XmlDrawing::pageShapes(int index)
{
    return { m_part.get(), m_part->child(m_pages.at(size_t(index)), "Shapes") };
}

DrawingFile::MasterSource XmlDrawing::loadMaster(const QByteArray &id)
{
    // The map is filled once; when IDs repeat, emplace keeps the first master with that ID.
    if (!m_mastersIndexed) {
        m_mastersIndexed = true;
        for (pugi::xml_node master : m_part->child(m_part->root(), "Masters").children()) {
            if (m_part->is(master, "Master"))
                m_masters.emplace(QByteArray(master.attribute("ID").value()), master);
        }
    }
    const auto found = m_masters.find(id);
    // An unknown ID yields an empty MasterSource.
    if (found == m_masters.end())
        return {};
    MasterSource source;
    source.part = m_part.get();
    source.shapes = m_part->child(found->second, "Shapes");
    return source;
}

bool XmlDrawing::isModified() const
{
    return m_part->isModified();
}

quint64 XmlDrawing::revision() const
{
    return m_part->revision();
}

QByteArray XmlDrawing::render()
{
    const pugi::xml_node saved
        = m_part->child(m_part->child(m_part->root(), "DocumentProperties"), "TimeSaved");
    // TimeSaved is updated only when the document already has one; none is added.
    if (saved)
        SaveTime::setContent(*m_part, saved, SaveTime::now(false, settings().clock));
    return m_part->render();
}
