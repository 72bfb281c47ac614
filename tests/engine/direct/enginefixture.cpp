/*
 * Drives the direct engine over one drawing file for a test. The constructor fixes the file's path
 * by format, write or writeBytes puts bytes there, and open creates a hidden application and opens
 * the file. save, close and the read-back methods then work on that same path. open must run
 * before save, which uses the application directly; document and shape open the file on demand.
 */
#include "enginefixture.h"

#include "engine/direct/directapplicationfactory.h"

#include <QDir>

#include <stdexcept>

// The extension follows the format: .vsdx for a package, .vdx for an XML drawing.
EngineFixture::EngineFixture(Format format)
    : m_format(format)
{
    m_path = m_folder.filePath(
        format == Format::Package ? QStringLiteral("drawing.vsdx") : QStringLiteral("drawing.vdx"));
}

EngineFixture::~EngineFixture()
{
    if (m_application)
        m_application->quit();
}

QByteArray EngineFixture::bytesOf(const DrawingFixture::Drawing &drawing) const
{
    return m_format == Format::Package ? DrawingFixture::package(drawing)
                                       : DrawingFixture::xmlDrawing(drawing);
}

void EngineFixture::write(const DrawingFixture::Drawing &drawing)
{
    DrawingFixture::writeFile(m_path, bytesOf(drawing));
}

void EngineFixture::writeBytes(const QByteArray &bytes, const QString &name)
{
    // A non-empty name moves the fixture to another file in the same folder, and later saves and
    // reads use that path.
    if (!name.isEmpty())
        m_path = m_folder.filePath(name);
    DrawingFixture::writeFile(m_path, bytes);
}

Automation::Document &EngineFixture::open()
{
    DirectApplicationFactory factory(m_settings);
    m_application = factory.create(QStringLiteral("Visio.Application"));
    m_application->setVisible(false);
    m_document = &m_application->documents().open(m_path);
    return *m_document;
}

Automation::Document &EngineFixture::document()
{
    // Reuses the open document, so only the first call opens the file.
    return m_document ? *m_document : open();
}

Automation::Shape &EngineFixture::shape(const std::vector<int> &path, int page)
{
    if (!m_document)
        open();
    // The first index picks a top-level shape on the page, and each further index a child of the
    // previous shape; path must not be empty.
    Automation::Shape *current = &m_document->pages().item(page).shapes().item(path.front());
    for (size_t i = 1; i < path.size(); ++i)
        current = &current->shapes().item(path[i]);
    return *current;
}

void EngineFixture::save()
{
    m_application->activeDocument().saveAs(m_path);
}

// Both pointers are cleared, so a second call, or the destructor afterwards, finds nothing left to
// close or quit.
void EngineFixture::close()
{
    if (m_document)
        m_document->close();
    m_document = nullptr;
    if (m_application)
        m_application->quit();
    m_application.reset();
}

QByteArray EngineFixture::fileBytes() const
{
    return DrawingFixture::readFile(m_path);
}

QByteArray EngineFixture::pageBytes(int page) const
{
    const QByteArray bytes = fileBytes();
    if (m_format == Format::Xml)
        return bytes;
    // Pages are numbered from 1 here, matching the part names. The XML format keeps all pages in
    // one file, so for it the whole bytes are returned.
    return DrawingFixture::entry(bytes, QStringLiteral("visio/pages/page%1.xml").arg(page));
}

QByteArray EngineFixture::pageBytesOf(const DrawingFixture::Drawing &drawing, int page) const
{
    const QByteArray bytes = bytesOf(drawing);
    if (m_format == Format::Xml)
        return bytes;
    return DrawingFixture::entry(bytes, QStringLiteral("visio/pages/page%1.xml").arg(page));
}

QStringList EngineFixture::strayFiles() const
{
    QStringList names
        = QDir(m_folder.path())
              .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Lists every file in the folder, hidden and system ones included, except the drawing itself,
    // so any other file written beside it shows up.
    names.removeAll(QFileInfo(m_path).fileName());
    return names;
}
