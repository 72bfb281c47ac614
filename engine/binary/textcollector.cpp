/*
 * Every callback forgets the text that ended last, except that endLayer first gives that text the
 * closing layer's shape ID. Text is gathered into m_text between startTextObject and endTextObject
 * and kept only on a page that is not a master page.
 */
#include "engine/binary/textcollector.h"

#include <algorithm>
#include <cstring>

void TextCollector::startPage(const librevenge::RVNGPropertyList &properties)
{
    other();
    const librevenge::RVNGProperty *name = properties["draw:name"];
    // A page without draw:name still gets an empty entry, so the page indices of texts match
    // positions in pages.
    m_drawing.pages << (name ? QString::fromUtf8(name->getStr().cstr()) : QString());
}

void TextCollector::startMasterPage(const librevenge::RVNGPropertyList &)
{
    other();
    ++m_masterPages;
}

void TextCollector::endMasterPage()
{
    other();
    if (m_masterPages > 0)
        --m_masterPages;
}

void TextCollector::startLayer(const librevenge::RVNGPropertyList &properties)
{
    other();
    int shapeId = 0;
    if (const librevenge::RVNGProperty *id = properties["draw:id"]) {
        const QByteArray text(id->getStr().cstr());
        // "id42" gives 42; text after "id" that is no number or is negative gives 0, as does a
        // missing draw:id, so every layer is pushed and endLayer pops in step.
        if (text.startsWith("id"))
            shapeId = std::max(0, text.mid(2).toInt());
    }
    m_layers.push_back(shapeId);
}

void TextCollector::endLayer()
{
    if (m_layers.empty())
        return other();
    if (m_textJustEnded)
        m_drawing.texts[*m_textJustEnded].shapeId = m_layers.back();
    m_layers.pop_back();
    other();
}

void TextCollector::startTextObject(const librevenge::RVNGPropertyList &)
{
    other();
    m_inText = true;
    m_text.clear();
}

void TextCollector::endTextObject()
{
    other();
    if (!m_inText)
        return;
    m_inText = false;
    // Paragraphs are joined, not ended, by a line break.
    if (m_text.endsWith('\n'))
        m_text.chop(1);
    // Texts before the first page or on a master page are dropped.
    if (m_text.isEmpty() || m_masterPages > 0 || m_drawing.pages.isEmpty())
        return;
    m_drawing.texts.push_back({ int(m_drawing.pages.size() - 1), 0,
        QString::fromUtf8(m_text.constData(), m_text.size()) });
    m_textJustEnded = m_drawing.texts.size() - 1;
    m_text.clear();
}

void TextCollector::append(const char *utf8)
{
    other();
    if (!m_inText || m_overflowed || !utf8)
        return;
    const qsizetype size = qsizetype(std::strlen(utf8));
    // Every byte appended inside any text object counts, those later dropped too; once past the
    // limit, further text is ignored and m_text keeps what it had.
    m_textSize += size;
    if (m_textSize > BinaryDrawing::maximumTextSize) {
        m_overflowed = true;
        return;
    }
    m_text.append(utf8, size);
}

void TextCollector::endParagraph()
{
    append("\n");
}
