/*
 * Implements the built-in engine's application as a thin front over one DirectDocuments that it
 * owns. Opening, the active document and quitting are all passed through to it.
 */
#include "engine/direct/directapplication.h"

#include "engine/direct/directdocuments.h"

DirectApplication::DirectApplication(const DrawingFileSettings &settings)
    : m_documents(std::make_unique<DirectDocuments>(settings))
{ }

DirectApplication::~DirectApplication() = default;

QString DirectApplication::name() const
{
    return QStringLiteral("Brimwell Drawing Engine");
}

void DirectApplication::setVisible(bool)
{
    // There is no window to show or hide.
}

Automation::Documents &DirectApplication::documents()
{
    return *m_documents;
}

Automation::Document &DirectApplication::activeDocument()
{
    return m_documents->active();
}

void DirectApplication::quit()
{
    m_documents->closeAll();
}

// Always zero: no outside program has to finish anything before results can be read.
int DirectApplication::settleSeconds() const
{
    return 0;
}
