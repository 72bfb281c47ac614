#pragma once

#include "engine/binary/binarydrawing.h"

#include <librevenge/librevenge.h>

#include <optional>
#include <vector>

// Collects what libvisio paints of a drawing into its pages and texts, leaving out everything
// that is not text. A text object's shape is known by the layer libvisio wraps a shape of more
// than one element in ("draw:id" "id<ID>"): that layer closes right after the shape's text. A
// shape of text alone gets no layer and stays without an ID. Master pages are left out, as
// vsd2text leaves them out.
class TextCollector final : public librevenge::RVNGDrawingInterface
{
public:
    // True when the drawing held more than BinaryDrawing::maximumTextSize of text: what was
    // collected then stops short.
    bool overflowed() const { return m_overflowed; }
    BinaryDrawing take() { return std::move(m_drawing); }

    void startDocument(const librevenge::RVNGPropertyList &) override { other(); }
    void endDocument() override { other(); }
    void setDocumentMetaData(const librevenge::RVNGPropertyList &) override { other(); }
    void defineEmbeddedFont(const librevenge::RVNGPropertyList &) override { other(); }
    void startPage(const librevenge::RVNGPropertyList &properties) override;
    void endPage() override { other(); }
    void startMasterPage(const librevenge::RVNGPropertyList &) override;
    void endMasterPage() override;
    void setStyle(const librevenge::RVNGPropertyList &) override { other(); }
    void startLayer(const librevenge::RVNGPropertyList &properties) override;
    void endLayer() override;
    void startEmbeddedGraphics(const librevenge::RVNGPropertyList &) override { other(); }
    void endEmbeddedGraphics() override { other(); }
    void openGroup(const librevenge::RVNGPropertyList &) override { other(); }
    void closeGroup() override { other(); }
    void drawRectangle(const librevenge::RVNGPropertyList &) override { other(); }
    void drawEllipse(const librevenge::RVNGPropertyList &) override { other(); }
    void drawPolygon(const librevenge::RVNGPropertyList &) override { other(); }
    void drawPolyline(const librevenge::RVNGPropertyList &) override { other(); }
    void drawPath(const librevenge::RVNGPropertyList &) override { other(); }
    void drawGraphicObject(const librevenge::RVNGPropertyList &) override { other(); }
    void drawConnector(const librevenge::RVNGPropertyList &) override { other(); }
    void startTextObject(const librevenge::RVNGPropertyList &) override;
    void endTextObject() override;
    void startTableObject(const librevenge::RVNGPropertyList &) override { other(); }
    void openTableRow(const librevenge::RVNGPropertyList &) override { other(); }
    void closeTableRow() override { other(); }
    void openTableCell(const librevenge::RVNGPropertyList &) override { other(); }
    void closeTableCell() override { other(); }
    void insertCoveredTableCell(const librevenge::RVNGPropertyList &) override { other(); }
    void endTableObject() override { other(); }
    void insertTab() override { append("\t"); }
    void insertSpace() override { append(" "); }
    void insertText(const librevenge::RVNGString &text) override { append(text.cstr()); }
    void insertLineBreak() override { append("\u2028"); }
    void insertField(const librevenge::RVNGPropertyList &) override { other(); }
    void openOrderedListLevel(const librevenge::RVNGPropertyList &) override { other(); }
    void openUnorderedListLevel(const librevenge::RVNGPropertyList &) override { other(); }
    void closeOrderedListLevel() override { other(); }
    void closeUnorderedListLevel() override { other(); }
    void openListElement(const librevenge::RVNGPropertyList &) override { other(); }
    void closeListElement() override { endParagraph(); }
    void defineParagraphStyle(const librevenge::RVNGPropertyList &) override { other(); }
    void openParagraph(const librevenge::RVNGPropertyList &) override { other(); }
    void closeParagraph() override { endParagraph(); }
    void defineCharacterStyle(const librevenge::RVNGPropertyList &) override { other(); }
    void openSpan(const librevenge::RVNGPropertyList &) override { other(); }
    void closeSpan() override { other(); }
    void openLink(const librevenge::RVNGPropertyList &) override { other(); }
    void closeLink() override { other(); }

private:
    // Anything but the end of a layer: the text that ended last is no layer's.
    void other() { m_textJustEnded.reset(); }
    void append(const char *utf8);
    void endParagraph();

    BinaryDrawing m_drawing;
    // The shape ID of each open layer, 0 for a layer without one.
    std::vector<int> m_layers;
    int m_masterPages = 0;
    bool m_inText = false;
    QByteArray m_text;
    // The text that ended last, while nothing came after it.
    std::optional<size_t> m_textJustEnded;
    qint64 m_textSize = 0;
    bool m_overflowed = false;
};
