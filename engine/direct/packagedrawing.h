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
    XmlPart *documentPart() override;
    std::vector<XmlPart *> propertyParts() override;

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
    // The part of that name, read into held when first asked for; nullptr when the package
    // names none or does not hold it.
    XmlPart *optionalPart(std::unique_ptr<XmlPart> &held, const QString &partName);
    // Every part that edits may have changed, with its name.
    std::vector<std::pair<const QString *, const XmlPart *>> editableParts() const;
    // Sets the core properties' modified time to now, where they hold one.
    void stampCoreProperties();

    std::unique_ptr<ZipPackage> m_zip;
    std::vector<Page> m_pages;
    QString m_pagesPartName;
    std::unique_ptr<XmlPart> m_pagesPart;
    QString m_commentsPartName;
    std::unique_ptr<XmlPart> m_commentsPart;
    QString m_propertiesPartName;
    std::unique_ptr<XmlPart> m_propertiesPart;
    QString m_documentPartName;
    std::unique_ptr<XmlPart> m_documentPart;
    QString m_corePropertiesPartName;
    std::unique_ptr<XmlPart> m_corePropertiesPart;
    QString m_customPropertiesPartName;
    std::unique_ptr<XmlPart> m_customPropertiesPart;
    QString m_mastersPartName;
    bool m_mastersRead = false;
    QString m_mastersFailure;
    std::map<QByteArray, QString> m_masterParts;
    PackageLockCellFormat m_format;
    bool m_signed = false;
};
