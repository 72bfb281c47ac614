#include "engine/direct/packagedrawing.h"

#include "core/failure.h"
#include "engine/direct/mastercache.h"
#include "engine/direct/mastershapes.h"
#include "engine/direct/pagereferences.h"
#include "engine/direct/savetime.h"
#include "engine/direct/xmlscan.h"
#include "zip/zippackage.h"

#include <cstring>
#include <set>

namespace {

bool isTrue(const char *value)
{
    return std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0;
}

constexpr char termsNamespace[] = "http://purl.org/dc/terms/";

} // namespace

void PackageDrawing::stampCoreProperties()
{
    XmlPart *core = nullptr;
    try {
        core = optionalPart(m_corePropertiesPart, m_corePropertiesPartName);
    } catch (const Failure &) {
        // Properties that cannot be read are no reason to refuse the save: they stay as they
        // are, and the user is told that the drawing does not say when it was saved.
        addSaveNote(QStringLiteral("the save time was not stamped: %1 cannot be read")
                        .arg(m_corePropertiesPartName.mid(1)));
        return;
    }
    if (!core)
        return;
    for (pugi::xml_node child : core->root().children()) {
        if (child.type() == pugi::node_element
            && XmlScan::localNameOf(child.name()) == QByteArrayView("modified")
            && core->namespaceOf(child) == termsNamespace) {
            SaveTime::setContent(*core, child, SaveTime::now(true, settings().clock));
            return;
        }
    }
}

PackageDrawing::PackageDrawing(QString path, QByteArray bytes)
    : DrawingFile(std::move(path), std::move(bytes))
{
    m_zip = std::make_unique<ZipPackage>(fileBytes());

    const std::vector<Relationships::Relationship> packageRelationships
        = readRelationships(QStringLiteral("/"));
    m_signed = Relationships::findType(packageRelationships, Relationships::signatureOriginType);
    if (const auto *properties
        = Relationships::findType(packageRelationships, Relationships::extendedPropertiesType))
        m_propertiesPartName = properties->target;
    if (const auto *core
        = Relationships::findType(packageRelationships, Relationships::corePropertiesType))
        m_corePropertiesPartName = core->target;
    if (const auto *custom
        = Relationships::findType(packageRelationships, Relationships::customPropertiesType))
        m_customPropertiesPartName = custom->target;
    const Relationships::Relationship *document
        = Relationships::findType(packageRelationships, Relationships::documentType);
    if (!document || document->target.isEmpty())
        throw Failure(QStringLiteral("the package holds no Visio document"));
    entryOf(document->target, QStringLiteral("the document part"));
    m_documentPartName = document->target;

    const std::vector<Relationships::Relationship> documentRelationships
        = readRelationships(document->target);
    if (const auto *masters
        = Relationships::findType(documentRelationships, Relationships::mastersType)) {
        m_mastersPartName = masters->target;
        entryOf(m_mastersPartName, QStringLiteral("the masters part"));
    }
    if (const auto *comments
        = Relationships::findType(documentRelationships, Relationships::commentsType)) {
        // Checked only when the comments are asked for: a run that leaves them alone must
        // not fail on them.
        m_commentsPartName = comments->target;
    }
    const auto *pagesRelationship
        = Relationships::findType(documentRelationships, Relationships::pagesType);
    if (!pagesRelationship)
        return;
    const QString pagesPartName = pagesRelationship->target;
    // The page list stays: page names are edited in it.
    m_pagesPartName = pagesPartName;
    m_pagesPart = readPart(pagesPartName);
    const XmlPart *pages = m_pagesPart.get();
    if (XmlScan::localNameOf(pages->root().name()) != QByteArrayView("Pages"))
        throw Failure(QStringLiteral("the part %1 is no page list").arg(pagesPartName));
    const std::vector<Relationships::Relationship> pageRelationships
        = readRelationships(pagesPartName);

    std::vector<Page> foreground;
    std::vector<Page> background;
    for (pugi::xml_node node : pages->root().children()) {
        if (!pages->is(node, "Page"))
            continue;
        Page page;
        page.entry = node;
        page.name = QString::fromUtf8(node.attribute("NameU").value());
        if (page.name.isEmpty())
            page.name = QString::fromUtf8(node.attribute("Name").value());
        // A page without a part (stencils list one) simply has no shapes.
        if (const pugi::xml_node rel = pages->child(node, "Rel")) {
            const QByteArray id = pages->attribute(rel, Relationships::relationshipNamespace, "id");
            const auto *target = Relationships::findId(pageRelationships, id);
            if (!target || target->target.isEmpty()) {
                throw Failure(
                    QStringLiteral("the page \"%1\" names no part that holds it").arg(page.name));
            }
            page.partName = target->target;
            const int entry
                = entryOf(page.partName, QStringLiteral("the page \"%1\"").arg(page.name));
            // Each page keeps its own edits of its part, and only one set could be saved.
            for (const std::vector<Page> *list : { &foreground, &background }) {
                for (const Page &other : *list) {
                    if (!other.partName.isEmpty() && m_zip->find(other.partName) == entry) {
                        throw Failure(QStringLiteral("the pages \"%1\" and \"%2\" are both held "
                                                     "by the part %3")
                                          .arg(other.name, page.name, page.partName));
                    }
                }
            }
        }
        // Background pages follow the foreground pages in the collection; review overlays
        // count among them.
        page.background = isTrue(node.attribute("Background").value())
            || node.attribute("ReviewerID") || node.attribute("AssociatedPage");
        (page.background ? background : foreground).push_back(std::move(page));
    }
    m_pages = std::move(foreground);
    for (Page &page : background)
        m_pages.push_back(std::move(page));
}

PackageDrawing::~PackageDrawing() = default;

int PackageDrawing::entryOf(const QString &partName, const QString &role) const
{
    const int entry = m_zip->find(partName);
    if (entry < 0) {
        throw Failure(QStringLiteral("%1 refers to the part %2, which the package does not hold")
                          .arg(role, partName));
    }
    return entry;
}

std::unique_ptr<XmlPart> PackageDrawing::readPart(const QString &partName, XmlPart::Tree tree)
{
    const int entry = entryOf(partName, QStringLiteral("the package"));
    return std::make_unique<XmlPart>(
        QStringLiteral("the part %1").arg(partName), m_zip->read(entry, partName), tree);
}

std::vector<Relationships::Relationship> PackageDrawing::readRelationships(
    const QString &sourcePart)
{
    const QString partName = Relationships::partOf(sourcePart);
    if (m_zip->find(partName) < 0)
        return {};
    const std::unique_ptr<XmlPart> part = readPart(partName);
    return Relationships::read(*part, sourcePart);
}

int PackageDrawing::pageCount() const
{
    return int(m_pages.size());
}

DrawingFile::ShapeList PackageDrawing::pageShapes(int index)
{
    Page &page = m_pages.at(size_t(index));
    if (!page.part && !page.partName.isEmpty()) {
        try {
            std::unique_ptr<XmlPart> part
                = readPart(page.partName, XmlPart::Tree::WithoutSectionRows);
            if (XmlScan::localNameOf(part->root().name()) != QByteArrayView("PageContents")) {
                throw Failure(QStringLiteral("the page \"%1\" refers to the part %2, which holds "
                                             "no page")
                                  .arg(page.name, page.partName));
            }
            page.shapes = part->child(part->root(), "Shapes");
            page.part = std::move(part);
        } catch (const Failure &failure) {
            throw Failure(unreadableMessage(failure.description()));
        }
    }
    return { page.part.get(), page.shapes };
}

void PackageDrawing::readMasters()
{
    if (!m_mastersFailure.isEmpty())
        throw Failure(m_mastersFailure);
    if (m_mastersRead || m_mastersPartName.isEmpty())
        return;
    const std::unique_ptr<XmlPart> masters = readPart(m_mastersPartName);
    const std::vector<Relationships::Relationship> relationships
        = readRelationships(m_mastersPartName);
    for (pugi::xml_node node : masters->root().children()) {
        if (!masters->is(node, "Master"))
            continue;
        const pugi::xml_node rel = masters->child(node, "Rel");
        const QByteArray id = masters->attribute(rel, Relationships::relationshipNamespace, "id");
        if (const auto *target = Relationships::findId(relationships, id))
            m_masterParts.emplace(QByteArray(node.attribute("ID").value()), target->target);
    }
    m_mastersRead = true;
}

DrawingFile::MasterSource PackageDrawing::loadMaster(const QByteArray &id)
{
    try {
        try {
            readMasters();
        } catch (const Failure &failure) {
            m_mastersFailure = failure.description();
            throw;
        }
        const auto found = m_masterParts.find(id);
        if (found == m_masterParts.end())
            return {};
        // The part is summed up and released: masters are only read. Most are summed up
        // without a tree, and kept for the drawings that store the same part; the parser reads
        // those that the quick pass does not follow.
        const int entry = entryOf(found->second, QStringLiteral("the package"));
        const std::optional<ZipPackage::Stored> stored = m_zip->stored(entry);
        MasterSource source;
        if (stored) {
            source.index = MasterCache::shared().find(stored->crc, stored->size, stored->bytes);
            if (source.index) {
                m_zip->countRead(entry, found->second);
                return source;
            }
        }
        const QByteArray bytes = m_zip->read(entry, found->second);
        if (std::optional<MasterIndex> index = MasterShapes::scanPackagePart(bytes)) {
            source.index = std::make_shared<const MasterIndex>(std::move(*index));
            if (stored)
                MasterCache::shared().insert(
                    stored->crc, stored->size, stored->bytes, source.index);
            return source;
        }
        auto part = std::make_unique<XmlPart>(QStringLiteral("the part %1").arg(found->second),
            bytes, XmlPart::Tree::WithoutSectionRows);
        if (XmlScan::localNameOf(part->root().name()) != QByteArrayView("MasterContents")) {
            throw Failure(QStringLiteral("the master %1 refers to the part %2, which holds "
                                         "no master")
                              .arg(QString::fromUtf8(id), found->second));
        }
        source.part = part.get();
        source.shapes = part->child(part->root(), "Shapes");
        source.owned = std::move(part);
        return source;
    } catch (const Failure &failure) {
        throw Failure(unreadableMessage(failure.description()));
    }
}

DrawingFile::PageEntry PackageDrawing::pageEntry(int index)
{
    const Page &page = m_pages.at(size_t(index));
    return { m_pagesPart.get(), page.entry, page.background, true };
}

std::vector<DrawingFile::PageContent> PackageDrawing::pageContents(int index)
{
    std::vector<PageContent> contents;
    const Page &page = m_pages.at(size_t(index));
    const XmlScan::ElementSpan entry = m_pagesPart->span(page.entry);
    contents.push_back({ m_pagesPart.get(), entry.begin, entry.end });
    if (page.partName.isEmpty())
        return contents;
    // Most pages name no page: those are looked at, not parsed.
    if (!page.part) {
        try {
            const QByteArray bytes
                = m_zip->read(entryOf(page.partName, QStringLiteral("the package")), page.partName);
            if (!PageReferences::mayHold(bytes))
                return contents;
        } catch (const Failure &failure) {
            throw Failure(unreadableMessage(failure.description()));
        }
    }
    XmlPart *part = pageShapes(index).part;
    contents.push_back({ part, 0, part->bytes().size() });
    return contents;
}

XmlPart *PackageDrawing::optionalPart(std::unique_ptr<XmlPart> &held, const QString &partName)
{
    // A package that lists a part it does not hold has nothing there to keep up to date.
    if (!held && !partName.isEmpty() && m_zip->find(partName) >= 0) {
        try {
            held = readPart(partName);
        } catch (const Failure &failure) {
            throw Failure(unreadableMessage(failure.description()));
        }
    }
    return held.get();
}

XmlPart *PackageDrawing::applicationProperties()
{
    return optionalPart(m_propertiesPart, m_propertiesPartName);
}

XmlPart *PackageDrawing::documentPart()
{
    return optionalPart(m_documentPart, m_documentPartName);
}

std::vector<XmlPart *> PackageDrawing::propertyParts()
{
    std::vector<XmlPart *> parts;
    for (XmlPart *part :
        { optionalPart(m_corePropertiesPart, m_corePropertiesPartName), applicationProperties(),
            optionalPart(m_customPropertiesPart, m_customPropertiesPartName) }) {
        if (part)
            parts.push_back(part);
    }
    return parts;
}

XmlPart *PackageDrawing::commentsPart()
{
    if (!m_commentsPart && !m_commentsPartName.isEmpty()) {
        try {
            m_commentsPart = readPart(m_commentsPartName);
        } catch (const Failure &failure) {
            throw Failure(unreadableMessage(failure.description()));
        }
    }
    return m_commentsPart.get();
}

std::vector<std::pair<const QString *, const XmlPart *>> PackageDrawing::editableParts() const
{
    std::vector<std::pair<const QString *, const XmlPart *>> parts;
    for (const Page &page : m_pages)
        parts.emplace_back(&page.partName, page.part.get());
    parts.emplace_back(&m_pagesPartName, m_pagesPart.get());
    parts.emplace_back(&m_commentsPartName, m_commentsPart.get());
    parts.emplace_back(&m_propertiesPartName, m_propertiesPart.get());
    parts.emplace_back(&m_documentPartName, m_documentPart.get());
    parts.emplace_back(&m_corePropertiesPartName, m_corePropertiesPart.get());
    parts.emplace_back(&m_customPropertiesPartName, m_customPropertiesPart.get());
    return parts;
}

bool PackageDrawing::isModified() const
{
    for (const auto &[name, part] : editableParts()) {
        if (part && part->isModified())
            return true;
    }
    return false;
}

quint64 PackageDrawing::revision() const
{
    quint64 sum = 0;
    for (const auto &[name, part] : editableParts()) {
        if (part)
            sum += part->revision();
    }
    return sum;
}

QByteArray PackageDrawing::render()
{
    stampCoreProperties();
    std::map<int, QByteArray> replacements;
    for (const auto &[name, part] : editableParts()) {
        if (part && part->isModified())
            replacements.emplace(m_zip->find(*name), part->render());
    }
    return m_zip->write(replacements, settings().damageBeforeReadBack);
}

void PackageDrawing::checkCanSave() const
{
    if (m_signed) {
        throw Failure(QStringLiteral("the drawing is digitally signed, and changing it would "
                                     "break the signature"));
    }
    // What is copied as it is must be whole, or the new file carries the damage over.
    std::set<int> replaced;
    for (const auto &[name, part] : editableParts()) {
        if (part && part->isModified())
            replaced.insert(m_zip->find(*name));
    }
    m_zip->checkCopied(replaced);
}
