#pragma once

#include "drawingfixture.h"
#include "engine/direct/drawingfilesettings.h"
#include "engine/model/automation.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

// A drawing written to a temporary folder in one of the two formats and opened through the
// built-in engine, as document replacement would open it.
class EngineFixture
{
public:
    enum class Format { Package, Xml };

    explicit EngineFixture(Format format);
    ~EngineFixture();

    // Writes the drawing as the fixture's file, replacing any earlier one.
    void write(const DrawingFixture::Drawing &drawing);
    // Writes arbitrary bytes as the fixture's file.
    void writeBytes(const QByteArray &bytes, const QString &name = QString());
    Automation::Document &open();
    // The document opened last, opened when none is.
    Automation::Document &document();
    // The shape at a path of 1-based positions: top-level shape, member, member's member...
    Automation::Shape &shape(const std::vector<int> &path, int page = 1);
    void save();
    void close();

    const QString &path() const { return m_path; }
    QString folder() const { return m_folder.path(); }
    QByteArray fileBytes() const;
    // The bytes of a page as stored: the page part of a package, the whole file of an XML
    // drawing.
    QByteArray pageBytes(int page = 1) const;
    // The same for a drawing that has not been written.
    QByteArray pageBytesOf(const DrawingFixture::Drawing &drawing, int page = 1) const;
    // Names in the folder other than the fixture file.
    QStringList strayFiles() const;
    Format format() const { return m_format; }
    // How the drawing is opened and saved; set before it is opened.
    DrawingFileSettings &settings() { return m_settings; }

private:
    QByteArray bytesOf(const DrawingFixture::Drawing &drawing) const;

    Format m_format;
    QTemporaryDir m_folder;
    QString m_path;
    DrawingFileSettings m_settings;
    std::unique_ptr<Automation::Application> m_application;
    Automation::Document *m_document = nullptr;
};
