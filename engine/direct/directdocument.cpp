/*
 * Wraps one opened drawing file and hands out its pages and its value collections. Each of these
 * is built on first request and kept for later calls. Every accessor except saveNotes goes through
 * file(), so once close has released the file further use throws, while saveNotes gives an empty
 * list. The three save methods differ only in target path, backup path and how an existing file at
 * the target is treated; all pass the rehearsal flag along.
 */
#include "engine/direct/directdocument.h"

#include "core/failure.h"
#include "engine/direct/directpages.h"
#include "engine/direct/directtextvalues.h"
#include "engine/direct/documentvalues.h"
#include "engine/direct/drawingfile.h"

DirectDocument::DirectDocument(const QString &path, const DrawingFileSettings &settings,
    std::function<void(DirectDocument *)> onClose)
    : m_file(DrawingFile::open(path, settings))
    , m_onClose(std::move(onClose))
{ }

DirectDocument::~DirectDocument() = default;

DrawingFile &DirectDocument::file()
{
    if (!m_file)
        throw Failure(QStringLiteral("The document has been closed."));
    return *m_file;
}

Automation::Pages &DirectDocument::pages()
{
    DrawingFile &drawing = file();
    if (!m_pages)
        m_pages = std::make_unique<DirectPages>(drawing);
    return *m_pages;
}

Automation::TextValues &DirectDocument::textCells(Automation::CellRows rows)
{
    DrawingFile &drawing = file();
    // Shape data rows have their own cache; every other row kind shares the user-cell cache.
    std::unique_ptr<DirectTextValues> &values
        = rows == Automation::CellRows::ShapeData ? m_dataCells : m_userCells;
    if (!values)
        values = std::make_unique<DirectTextValues>(DocumentValues::sheetCells(drawing, rows));
    return *values;
}

Automation::TextValues &DirectDocument::properties()
{
    DrawingFile &drawing = file();
    if (!m_properties)
        m_properties = std::make_unique<DirectTextValues>(DocumentValues::properties(drawing));
    return *m_properties;
}

Automation::TextValues &DirectDocument::headerFooter()
{
    DrawingFile &drawing = file();
    if (!m_headerFooter)
        m_headerFooter = std::make_unique<DirectTextValues>(DocumentValues::headerFooter(drawing));
    return *m_headerFooter;
}

void DirectDocument::saveAs(const QString &path)
{
    file().saveAs(path, QString(), AtomicFile::AtPath::FollowAndReplace, m_rehearse);
}

void DirectDocument::saveCopy(const QString &path, bool replaceFile)
{
    file().saveAs(path, QString(),
        replaceFile ? AtomicFile::AtPath::ReplacePlainFile : AtomicFile::AtPath::KeepAnything,
        m_rehearse);
}

void DirectDocument::saveKeepingBackup(const QString &backupPath)
{
    DrawingFile &drawing = file();
    // The document is saved over its own path, with backupPath passed along for the file it
    // replaces.
    drawing.saveAs(drawing.path(), backupPath, AtomicFile::AtPath::FollowAndReplace, m_rehearse);
}

bool DirectDocument::saved() const
{
    if (!m_file)
        throw Failure(QStringLiteral("The document has been closed."));
    return !m_file->hasUnsavedChanges();
}

QStringList DirectDocument::saveNotes() const
{
    return m_file ? m_file->saveNotes() : QStringList();
}

void DirectDocument::close()
{
    // A second close returns here, so onClose is told only once.
    if (!m_file)
        return;
    // The pages and collections are released before the file they were read from, because the
    // pages hold references into it.
    m_pages.reset();
    m_dataCells.reset();
    m_userCells.reset();
    m_properties.reset();
    m_headerFooter.reset();
    m_file.reset();
    if (m_onClose)
        m_onClose(this);
}
