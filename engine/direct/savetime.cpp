/*
 * Produces the save time as text and writes it as an element's content, either replacing the
 * content between its tags or turning a self-closing element into an opening and closing pair.
 */
#include "engine/direct/savetime.h"

#include "engine/direct/xmlpart.h"
#include "engine/direct/xmlscan.h"

#include <QDateTime>

namespace SaveTime {

QByteArray now(bool withZone, const std::function<QDateTime()> &clock)
{
    // Whatever the clock's zone, the time is turned to UTC; ISODate leaves milliseconds out.
    const QDateTime utc = (clock ? clock() : QDateTime::currentDateTimeUtc()).toUTC();
    const QByteArray time = utc.toString(Qt::ISODate).toLatin1();
    return withZone ? time : time.chopped(time.endsWith('Z') ? 1 : 0);
}

void setContent(XmlPart &part, pugi::xml_node element, const QByteArray &text)
{
    const XmlScan::ElementSpan span = part.span(element);
    if (!span.selfClosing) {
        part.setSplices(span.begin, { { span.startTagEnd, span.contentEnd, text } });
        return;
    }
    // E.g. a self-closing "<x/>" becomes "<x>text</x>": the tag up to closeBegin, then '>', the
    // text and a closing tag of the same name.
    const QByteArrayView tag = part.slice(span.begin, span.end);
    const XmlScan::StartTag parsed = XmlScan::parseStartTag(tag);
    part.setSplices(span.begin,
        { { span.begin, span.end,
            tag.first(parsed.closeBegin).toByteArray() + '>' + text + "</"
                + parsed.name.toByteArray() + '>' } });
}

} // namespace SaveTime
