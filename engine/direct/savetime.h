#pragma once

#include <QByteArray>
#include <QDateTime>

#include <functional>

#include <pugixml.hpp>

class XmlPart;

// The time a changed drawing is saved at, written where the file keeps it, as Visio does when it
// saves: a package's docProps/core.xml (dcterms:modified), an XML drawing's TimeSaved.
namespace SaveTime {

// The clock's time (the system's when clock is empty) in UTC to the second:
// "2026-12-13T20:59:01Z" as a package holds it, without the "Z" as the XML format holds it.
QByteArray now(bool withZone, const std::function<QDateTime()> &clock = {});

// Makes text the element's content, its tags kept; the edit's owner is the element's place.
void setContent(XmlPart &part, pugi::xml_node element, const QByteArray &text);

} // namespace SaveTime
