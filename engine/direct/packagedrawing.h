#pragma once

#include "engine/direct/drawingfile.h"
#include "engine/direct/packagelockcellformat.h"
#include "engine/direct/relationships.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

class ZipPackage;

// A drawing in an OPC zip package (.vsdx .vsdm .vssx .vssm .vstx .vstm). The parts are found
// through the relationships, never by conventional names; a part is inflated and parsed only
// when a walk first needs it, and only changed parts are written anew.
class PackageDrawing final : public DrawingFile
{
public:
    // Reads the package's directory, relationships and page list; throws a Failure whose
    // description says what is wrong.
    PackageDrawing(QString path, QByteArray bytes);
    ~PackageDrawing() override;

    int pageCount() const override;
    ShapeList pageShapes(int index) override;
    const LockCellFormat &lockCellFormat() const override { return m_format; }
    PageEntry pageEntry(int index) override;
    XmlPart *commentsPart() override;
    std::vector<PageContent> pageContents(int index) override;
    XmlPart *applicationProperties() override;

protected:
    MasterSource loadMaster(const QByteArray &id) override;
    bool isModified() const override;
    quint64 revision() const override;
    QByteArray render() override;
    void checkCanSave() const override;

private:
    struct Page
    {
        QString name;
        QString partName;
        std::unique_ptr<XmlPart> part;
        pugi::xml_node shapes;
        pugi::xml_node entry; // in the page list
        bool background = false;
    };

    int entryOf(const QString &partName, const QString &role) const;
    std::unique_ptr<XmlPart> readPart(
        const QString &partName, XmlPart::Tree tree = XmlPart::Tree::Whole);
    std::vector<Relationships::Relationship> readRelationships(const QString &sourcePart);
    void readMasters();
    // The core properties with their modified time set to now, or nothing when they hold none.
    std::optional<QByteArray> stampedCoreProperties();

    std::unique_ptr<ZipPackage> m_zip;
    std::vector<Page> m_pages;
    QString m_pagesPartName;
    std::unique_ptr<XmlPart> m_pagesPart;
    QString m_commentsPartName;
    std::unique_ptr<XmlPart> m_commentsPart;
    QString m_propertiesPartName;
    std::unique_ptr<XmlPart> m_propertiesPart;
    QString m_corePropertiesPartName;
    QString m_mastersPartName;
    bool m_mastersRead = false;
    QString m_mastersFailure;
    std::map<QByteArray, QString> m_masterParts;
    PackageLockCellFormat m_format;
    bool m_signed = false;
};
