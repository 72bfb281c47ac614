// The collector on the calls libvisio makes while it paints a drawing, in the orders its
// content collector uses: a shape of more than one element in a layer named by the shape's ID
// (closed after its text), a group's text after its members', a shape of text alone bare.

#include "engine/binary/textcollector.h"

#include "qstringprinter.h"
#include "testnames.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using librevenge::RVNGPropertyList;

// Makes a property list holding one string property.
RVNGPropertyList named(const char *key, const char *value)
{
    RVNGPropertyList properties;
    properties.insert(key, value);
    return properties;
}

void page(TextCollector &c, const char *name)
{
    // The draw:name value is what the collector keeps as the page's name.
    c.startPage(named("draw:name", name));
}

// Paints one text object with a paragraph and a span per entry. An empty entry inserts no text but
// still opens and closes its paragraph.
void text(TextCollector &c, const std::vector<const char *> &paragraphs)
{
    c.startTextObject(RVNGPropertyList());
    for (const char *paragraph : paragraphs) {
        c.openParagraph(RVNGPropertyList());
        c.openSpan(RVNGPropertyList());
        // Skipping insertText for an empty entry lets a test give a paragraph with no text in it.
        if (*paragraph)
            c.insertText(librevenge::RVNGString(paragraph));
        c.closeSpan();
        c.closeParagraph();
    }
    c.endTextObject();
}

// Stands for a drawn element of a shape; the cases need it to tell a shape of several elements
// from one of text alone.
void path(TextCollector &c)
{
    c.setStyle(RVNGPropertyList());
    c.drawPath(RVNGPropertyList());
}

// An ID above 0 gives the layer a draw:id such as "id7". An ID of 0 gives a layer with no ID,
// which names nothing.
void layer(TextCollector &c, int id)
{
    c.startLayer(
        id > 0 ? named("draw:id", ("id" + std::to_string(id)).c_str()) : RVNGPropertyList());
}

struct CollectorCase
{
    const char *name;
    std::function<void(TextCollector &)> paint;
    QStringList pages;
    // page index, shape ID, text
    std::vector<std::tuple<int, int, QString>> texts;
};

class Collector : public testing::TestWithParam<CollectorCase>
{
};

} // namespace

// Each painting runs between startDocument and endDocument. Then the pages and the (page index,
// shape ID, text) tuples are compared in order, and no case may overflow the collector.
TEST_P(Collector, keepsPagesTextsAndTheShapesLibvisioNames)
{
    const CollectorCase &c = GetParam();
    TextCollector collector;
    collector.startDocument(RVNGPropertyList());
    c.paint(collector);
    collector.endDocument();
    const BinaryDrawing drawing = collector.take();
    EXPECT_EQ(drawing.pages, c.pages);
    std::vector<std::tuple<int, int, QString>> texts;
    for (const BinaryText &text : drawing.texts)
        texts.emplace_back(text.page, text.shapeId, text.text);
    EXPECT_EQ(texts, c.texts);
    EXPECT_FALSE(collector.overflowed());
}

INSTANTIATE_TEST_SUITE_P(Paintings, Collector,
    testing::Values(CollectorCase { "a shape of a path and a text is named by its layer",
                        [](TextCollector &c) {
                            page(c, "Plan");
                            // A layer drawn with a path, then a text, then closed, names that text
                            // with the shape ID 7 from "id7".
                            layer(c, 7);
                            path(c);
                            text(c, { "Pump" });
                            c.endLayer();
                            c.endPage();
                        },
                        { QStringLiteral("Plan") }, { { 0, 7, QStringLiteral("Pump") } } },
        CollectorCase { "a shape of text alone has no name",
            [](TextCollector &c) {
                page(c, "Plan");
                // With no layer open, the text gets shape ID 0.
                path(c);
                text(c, { "Valve" });
                c.endPage();
            },
            { QStringLiteral("Plan") }, { { 0, 0, QStringLiteral("Valve") } } },
        CollectorCase { "a member of text alone inside its group's layer is not the group",
            [](TextCollector &c) {
                page(c, "Plan");
                layer(c, 2);
                path(c);
                // This text is followed by another before the layer closes, so it gets 0. Only
                // "Group", the last text before endLayer, takes the layer's ID 2.
                text(c, { "Member" });
                text(c, { "Group" });
                c.endLayer();
                c.endPage();
            },
            { QStringLiteral("Plan") },
            { { 0, 0, QStringLiteral("Member") }, { 0, 2, QStringLiteral("Group") } } },
        CollectorCase { "a member with a layer of its own inside its group's",
            [](TextCollector &c) {
                page(c, "Plan");
                layer(c, 2);
                path(c);
                layer(c, 3);
                // The inner layer with no ID names nothing, so its paths do not claim "Member",
                // which layer 3 names when it closes.
                layer(c, 0);
                path(c);
                path(c);
                c.endLayer();
                text(c, { "Member" });
                c.endLayer();
                text(c, { "Group" });
                c.endLayer();
                c.endPage();
            },
            { QStringLiteral("Plan") },
            { { 0, 3, QStringLiteral("Member") }, { 0, 2, QStringLiteral("Group") } } },
        CollectorCase { "a text followed by a drawing before its layer closes is not the layer's",
            [](TextCollector &c) {
                page(c, "Plan");
                layer(c, 4);
                text(c, { "Loose" });
                // A path drawn after the text and before endLayer means the text is not the
                // layer's, so it keeps ID 0.
                path(c);
                c.endLayer();
                c.endPage();
            },
            { QStringLiteral("Plan") }, { { 0, 0, QStringLiteral("Loose") } } },
        CollectorCase { "paragraphs are joined by line ends, breaks tabs and spaces kept",
            [](TextCollector &c) {
                page(c, "Plan");
                c.startTextObject(RVNGPropertyList());
                c.openParagraph(RVNGPropertyList());
                c.insertText(librevenge::RVNGString("Main"));
                // insertSpace gives a space and insertLineBreak gives U+2028, while paragraphs are
                // joined by "\n".
                c.insertSpace();
                c.insertText(librevenge::RVNGString("pump"));
                c.insertLineBreak();
                c.insertText(librevenge::RVNGString("north"));
                c.closeParagraph();
                c.openParagraph(RVNGPropertyList());
                c.insertTab();
                // The UTF-8 bytes are read as é, as the expected text shows.
                c.insertText(librevenge::RVNGString("caf\xc3\xa9"));
                c.closeParagraph();
                c.endTextObject();
                c.endPage();
            },
            { QStringLiteral("Plan") },
            { { 0, 0, QStringLiteral("Main pump\u2028north\n\tcaf\u00e9") } } },
        CollectorCase { "list elements end their lines as paragraphs do",
            [](TextCollector &c) {
                page(c, "Plan");
                c.startTextObject(RVNGPropertyList());
                c.openUnorderedListLevel(RVNGPropertyList());
                // Each list element ends its line as a paragraph does, so the two items give
                // "one\ntwo".
                for (const char *item : { "one", "two" }) {
                    c.openListElement(RVNGPropertyList());
                    c.insertText(librevenge::RVNGString(item));
                    c.closeListElement();
                }
                c.closeUnorderedListLevel();
                c.endTextObject();
                c.endPage();
            },
            { QStringLiteral("Plan") }, { { 0, 0, QStringLiteral("one\ntwo") } } },
        CollectorCase { "empty texts are left out, texts keep their pages",
            [](TextCollector &c) {
                page(c, "First");
                // An empty text is dropped, but its page is still counted, so "Title" belongs to
                // page index 1.
                text(c, { "" });
                c.endPage();
                page(c, "Background");
                // The trailing empty paragraph still adds a line end, giving "Title\n".
                text(c, { "Title", "" });
                c.endPage();
            },
            { QStringLiteral("First"), QStringLiteral("Background") },
            { { 1, 0, QStringLiteral("Title\n") } } },
        CollectorCase { "a master page's texts are left out, as vsd2text leaves them",
            [](TextCollector &c) {
                // A master page adds no page name and none of its texts.
                c.startMasterPage(RVNGPropertyList());
                text(c, { "Master" });
                c.endMasterPage();
                page(c, "Plan");
                text(c, { "Own" });
                c.endPage();
            },
            { QStringLiteral("Plan") }, { { 0, 0, QStringLiteral("Own") } } },
        CollectorCase { "unbalanced calls are no fault",
            [](TextCollector &c) {
                // Closes a layer that was never opened, and the following text comes before any
                // page, so it is not kept.
                c.endLayer();
                text(c, { "Before any page" });
                c.endTextObject();
                c.endMasterPage();
                page(c, "Plan");
                // Text outside a text object is ignored.
                c.insertText(librevenge::RVNGString("outside a text"));
                text(c, { "Kept" });
                // The page is never ended, yet its text "Kept" is in the drawing.
                c.endLayer();
            },
            { QStringLiteral("Plan") }, { { 0, 0, QStringLiteral("Kept") } } }),
    TestNames::BySentence());
