/*
 * Keeps every document it opened, closed or not, for the whole life of the collection, and tracks
 * which open one is active. Each document reports its own closing through a callback.
 */
#include "engine/direct/directdocuments.h"

#include "core/failure.h"
#include "engine/direct/directdocument.h"

DirectDocuments::DirectDocuments(DrawingFileSettings settings)
    : m_settings(std::move(settings))
{ }

DirectDocuments::~DirectDocuments() = default;

Automation::Document &DirectDocuments::open(const QString &path)
{
    // If the file cannot be opened, the constructor throws before the document is listed or made
    // active.
    auto document = std::make_unique<DirectDocument>(
        path, m_settings, [this](DirectDocument *closedDocument) { closed(closedDocument); });
    m_active = document.get();
    m_documents.push_back(std::move(document));
    return *m_active;
}

Automation::Document &DirectDocuments::active()
{
    return required(m_active);
}

void DirectDocuments::closed(DirectDocument *document)
{
    // Closing any other document leaves the active one alone; otherwise the latest document still
    // open takes over, or none does.
    if (m_active != document)
        return;
    m_active = nullptr;
    for (auto it = m_documents.rbegin(); it != m_documents.rend(); ++it) {
        if ((*it)->isOpen()) {
            m_active = it->get();
            break;
        }
    }
}

void DirectDocuments::closeAll()
{
    // Each close calls back into closed, so m_active is cleared at the end regardless.
    for (const auto &document : m_documents)
        document->close();
    m_active = nullptr;
}
