#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class XmlPart;

// The relationships of an OPC package part, with their targets resolved to part names.
namespace Relationships {

struct Relationship
{
    QByteArray id;
    QByteArray type;
    QString target; // an absolute part name ("/visio/pages/page1.xml"); empty when external
};

inline constexpr char documentType[]
    = "http://schemas.microsoft.com/visio/2010/relationships/document";
inline constexpr char pagesType[] = "http://schemas.microsoft.com/visio/2010/relationships/pages";
inline constexpr char commentsType[]
    = "http://schemas.microsoft.com/visio/2010/relationships/comments";
inline constexpr char mastersType[]
    = "http://schemas.microsoft.com/visio/2010/relationships/masters";
inline constexpr char extendedPropertiesType[]
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
inline constexpr char corePropertiesType[]
    = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr char customPropertiesType[]
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";
inline constexpr char signatureOriginType[]
    = "http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/origin";
inline constexpr char relationshipNamespace[]
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The name of the part that holds a part's relationships ("/" for the package's own).
QString partOf(const QString &sourcePart);

// The relationships listed in a relationships part, resolved against the source part.
std::vector<Relationship> read(const XmlPart &part, const QString &sourcePart);

// A target resolved against the folder of its source part, percent-escapes decoded.
QString resolve(const QString &sourcePart, const QByteArray &target);

// The first relationship of a type, or nullptr.
const Relationship *findType(const std::vector<Relationship> &relationships, const char *type);
const Relationship *findId(const std::vector<Relationship> &relationships, const QByteArray &id);

} // namespace Relationships
