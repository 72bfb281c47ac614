#pragma once

#include "engine/direct/drawingfile.h"
#include "engine/direct/xmllockcellformat.h"

#include <map>
#include <memory>
#include <vector>

// A drawing in the single-file XML format (.vdx .vsx .vtx): one document holding pages and
// masters, written back in its own encoding with only the edited elements changed.
class XmlDrawing final : public DrawingFile
{
public:
    // Parses the document; throws a Failure when it is no XML drawing.
    XmlDrawing(QString path, QByteArray bytes);
    ~XmlDrawing() override;

    int pageCount() const override;
    ShapeList pageShapes(int index) override;
    const LockCellFormat &lockCellFormat() const override { return m_format; }
    PageEntry pageEntry(int index) override;
    // The comments are the Annotation rows of each page's sheet, in the drawing itself.
    XmlPart *commentsPart() override { return m_part.get(); }
    std::vector<PageContent> pageContents(int index) override;
    XmlPart *documentPart() override { return m_part.get(); }
    std::vector<XmlPart *> propertyParts() override { return { m_part.get() }; }

protected:
    MasterSource loadMaster(const QByteArray &id) override;
    bool isModified() const override;
    quint64 revision() const override;
    QByteArray render() override;

private:
    std::unique_ptr<XmlPart> m_part;
    std::vector<pugi::xml_node> m_pages;
    size_t m_foregroundPages = 0;
    bool m_mastersIndexed = false;
    std::map<QByteArray, pugi::xml_node> m_masters;
    XmlLockCellFormat m_format;
};
