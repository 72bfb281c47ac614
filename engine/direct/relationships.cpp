/*
 * Turns OPC relationship parts into part names: partOf gives the name of the part listing a
 * source's relationships, read lists that part's Relationship elements with internal targets
 * resolved through resolve, and findType and findId pick one entry by a linear search.
 */
#include "engine/direct/relationships.h"

#include "engine/direct/xmlpart.h"

#include <QUrl>

#include <cstring>

namespace Relationships {

// E.g. "/visio/document.xml" gives "/visio/_rels/document.xml.rels"; a name with no slash gets
// slash -1 and so "_rels/name.rels".
QString partOf(const QString &sourcePart)
{
    if (sourcePart == QLatin1String("/"))
        return QStringLiteral("/_rels/.rels");
    const qsizetype slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    return sourcePart.left(slash + 1) + QStringLiteral("_rels/") + sourcePart.mid(slash + 1)
        + QStringLiteral(".rels");
}

// E.g. source "/visio/pages/pages.xml" with "../media/a.png" gives "/visio/media/a.png"; empty and
// "." segments drop out, a ".." at the root is ignored, and the result always starts with '/'.
QString resolve(const QString &sourcePart, const QByteArray &target)
{
    const QString decoded = QUrl::fromPercentEncoding(target);
    QString path;
    if (decoded.startsWith(QLatin1Char('/'))) {
        path = decoded;
    } else {
        const qsizetype slash = sourcePart.lastIndexOf(QLatin1Char('/'));
        path = sourcePart.left(slash + 1) + decoded;
    }
    QStringList kept;
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

std::vector<Relationship> read(const XmlPart &part, const QString &sourcePart)
{
    std::vector<Relationship> result;
    for (pugi::xml_node node : part.root().children()) {
        if (node.type() != pugi::node_element
            || XmlScan::localNameOf(node.name()) != QByteArrayView("Relationship"))
            continue;
        Relationship relationship;
        relationship.id = node.attribute("Id").value();
        relationship.type = node.attribute("Type").value();
        // A target marked External keeps an empty target; the match is exact and case-sensitive.
        if (std::strcmp(node.attribute("TargetMode").value(), "External") != 0)
            relationship.target = resolve(sourcePart, node.attribute("Target").value());
        result.push_back(relationship);
    }
    return result;
}

const Relationship *findType(const std::vector<Relationship> &relationships, const char *type)
{
    // The first match in list order; the pointer is valid only while the vector is unchanged.
    for (const Relationship &relationship : relationships) {
        if (relationship.type == type)
            return &relationship;
    }
    return nullptr;
}

const Relationship *findId(const std::vector<Relationship> &relationships, const QByteArray &id)
{
    for (const Relationship &relationship : relationships) {
        if (relationship.id == id)
            return &relationship;
    }
    return nullptr;
}

} // namespace Relationships
