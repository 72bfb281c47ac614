// Renaming pages through the document procedures: what names a page follows its new name,
// and a rename that would leave pages without names of their own changes nothing.

#include "drawingfixture.h"
#include "engine/direct/directapplicationfactory.h"
#include "engine/direct/pagereferences.h"
#include "engine/procedures/systemwaiter.h"
#include "engine/procedures/visio1.h"
#include "enginefixture.h"
#include "independentreader.h"
#include "scriptedprompter.h"
#include "sets/stringlistsetssource.h"
#include "testnames.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Format = EngineFixture::Format;

// Trace labels are looked up by the integer value of a Format, so Package must be 0 and Xml must
// be 1 for each label to match its format.
const char *const formats[] = { "package", "XML drawing" };

// Builds one shape with a single hyperlink row, Row_1. The shape's ID, NameU and Name all come
// from id, so id 10 gives "Link 10". rowAttributes is spliced into the row's opening tag, as with
// " Del='1'" for a deleted row. Address and subAddress are inserted into the XML unescaped.
QByteArray link(Format format, int id, const QByteArray &address, const QByteArray &subAddress,
    const QByteArray &rowAttributes = {})
{
    // Only the opening tag is shared. The body differs because a package stores cells as Cell
    // elements with N and V, while the XML drawing names each element after its cell.
    const QByteArray head = "<Shape ID='" + QByteArray::number(id) + "' NameU='Link "
        + QByteArray::number(id) + "' Name='Link " + QByteArray::number(id) + "' Type='Shape'>";
    if (format == Format::Package) {
        return head + "<Cell N='PinX' V='1'/><Section N='Hyperlink'><Row N='Row_1'" + rowAttributes
            + "><Cell N='Description' V='Go'/><Cell N='Address' V='" + address
            + "'/><Cell N='SubAddress' V='" + subAddress
            + "'/></Row></Section><Text>Go</Text></Shape>";
    }
    // In the XML drawing the hyperlink row is a Hyperlink element, and the row's attributes go on
    // that element.
    return head + "<XForm><PinX>1</PinX></XForm><Hyperlink NameU='Row_1' ID='0'" + rowAttributes
        + "><Description>Go</Description><Address>" + address + "</Address><SubAddress>"
        + subAddress + "</SubAddress></Hyperlink><Text>Go</Text></Shape>";
}

// Formulas that reach into the plan by its name and by its universal name, and a string that
// only looks like one.
QByteArray sizes(Format format)
{
    // Width reaches the plan by its local name and Height by its universal name "Plan". The Note
    // cell's formula is a quoted string whose text looks like a reference, so a rename must leave
    // it alone.
    if (format == Format::Package) {
        return "<Shape ID='4' NameU='Sizes' Name='Sizes' Type='Shape'>"
               "<Cell N='Width' V='2' F='Pages[Plan Nord]!Sheet.1!Width'/>"
               "<Cell N='Height' V='1' F='Pages[Plan]!Sheet.1!Height'/>"
               "<Section N='User'><Row N='Target'><Cell N='Value' V='Plan Nord' U='STR' "
               "F='Pages[Plan Nord]!ThePage!PAGENAME()'/></Row><Row N='Note'><Cell N='Value' "
               "V='Pages[Plan Nord]' U='STR' F='\"Pages[Plan Nord]\"'/></Row></Section></Shape>";
    }
    // The same three cells in XML-drawing form, where the user rows are User elements and the unit
    // is a Unit attribute.
    return "<Shape ID='4' NameU='Sizes' Name='Sizes' Type='Shape'><XForm>"
           "<Width F='Pages[Plan Nord]!Sheet.1!Width'>2</Width>"
           "<Height F='Pages[Plan]!Sheet.1!Height'>1</Height></XForm>"
           "<User NameU='Target' ID='0'><Value Unit='STR' "
           "F='Pages[Plan Nord]!ThePage!PAGENAME()'>Plan Nord</Value></User>"
           "<User NameU='Note' ID='1'><Value Unit='STR' F='\"Pages[Plan Nord]\"'>Pages[Plan "
           "Nord]</Value></User></Shape>";
}

// A formula that reaches the detail page by the name that is its universal name too.
QByteArray detailWidth(Format format)
{
    // The plan carries this shape, so the package test can show that the plan's part is not
    // rewritten when only the plan is renamed.
    if (format == Format::Package) {
        return "<Shape ID='2' NameU='Wide' Name='Wide' Type='Shape'><Cell N='Width' V='2' "
               "F='Pages[Detail]!Sheet.4!Width'/></Shape>";
    }
    return "<Shape ID='2' NameU='Wide' Name='Wide' Type='Shape'><XForm><Width "
           "F='Pages[Detail]!Sheet.4!Width'>2</Width></XForm></Shape>";
}

// A page's size, which libvisio needs to show a page of a package, and whose height may come
// from another page.
QByteArray pageSize(Format format, const QByteArray &heightFormula = {})
{
    // An empty heightFormula adds no F attribute, so the height is a plain value. Passing
    // "Pages[Plan Nord]!ThePage!PageHeight" yields " F='Pages[Plan Nord]!ThePage!PageHeight'".
    const QByteArray formula
        = heightFormula.isEmpty() ? QByteArray() : " F='" + heightFormula + '\'';
    if (format == Format::Package)
        return "<Cell N='PageWidth' V='11'/><Cell N='PageHeight' V='8.5'" + formula + "/>";
    return "<PageProps><PageWidth>11</PageWidth><PageHeight" + formula
        + ">8.5</PageHeight></PageProps>";
}

// A plan whose name is not its universal name, linking to a detail page whose sheet and shapes
// name the plan (alone, as page/shape, in another file, in formulas), and a background page.
// A master has the plan's name too.
DrawingFixture::Drawing linkedPages(Format format)
{
    // Each page entry gives, in order: its shapes, whether it is a background page, its name, its
    // universal name (empty for Detail and Frame) and its page sheet cells.
    DrawingFixture::Drawing drawing;
    // Page 1 links to Detail. Page 2 links to the plan, to shape Sheet.1 on the plan and to the
    // plan's name in other.vsdx, and it takes its height from the plan. Both the hyperlinks and
    // pages[1] in a later test depend on this order.
    drawing.pages = {
        { link(format, 1, "", "Detail") + detailWidth(format), false, "Plan Nord", "Plan",
            pageSize(format) },
        { link(format, 1, "", "Plan Nord") + link(format, 2, "", "Plan Nord/Sheet.1")
                + link(format, 3, "other.vsdx", "Plan Nord") + sizes(format),
            false, "Detail", {}, pageSize(format, "Pages[Plan Nord]!ThePage!PageHeight") },
        { "<Shape ID='1' Type='Shape'/>", true, "Frame", {}, pageSize(format) },
    };
    // The master is named "Plan Nord" so the tests can show that renaming the page leaves the
    // master's name alone.
    drawing.masters = { { "7", "<Shape ID='5' Type='Shape'/>", "Plan Nord" } };
    // Asks for the application properties part, which lists page and master names; listedNames
    // reads that list.
    drawing.applicationProperties = true;
    return drawing;
}

// The extension also selects the reader: partsOf unzips only ".vsdx" files.
QString fileName(Format format)
{
    return format == Format::Package ? u"linked-pages.vsdx"_s : u"linked-pages.vdx"_s;
}

// The returned path lies inside dir, so dir must outlive every use of the path.
QString write(const QTemporaryDir &dir, Format format, const DrawingFixture::Drawing &drawing)
{
    const QString path = dir.filePath(fileName(format));
    DrawingFixture::writeFile(path,
        format == Format::Package ? DrawingFixture::package(drawing)
                                  : DrawingFixture::xmlDrawing(drawing));
    return path;
}

// The parts of a drawing as they are stored: a package's entries, or the whole XML drawing.
DrawingFixture::Entries partsOf(const QString &path)
{
    // A package is split into its entries. The XML drawing becomes a single part named "drawing",
    // so callers can loop over both formats the same way.
    const QByteArray bytes = DrawingFixture::readFile(path);
    if (path.endsWith(u".vsdx"_s))
        return DrawingFixture::unzip(bytes);
    return { { u"drawing"_s, bytes } };
}

// Every hyperlink of the pages as "Address|SubAddress", in document order.
QStringList hyperlinks(const QString &path)
{
    // Master parts are skipped, so only the pages' links are collected.
    QStringList links;
    for (const auto &[name, bytes] : partsOf(path)) {
        if (name.startsWith(u"visio/masters/"_s))
            continue;
        QXmlStreamReader reader(bytes);
        QString address;
        // The last Address seen is paired with the next SubAddress. This relies on each row
        // listing Address before SubAddress, as link writes them.
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            // In a package the cell name is the N attribute. In the XML drawing it is the
            // element's own name.
            const QString cell = reader.name() == u"Cell"
                ? reader.attributes().value(u"N"_s).toString()
                : reader.name().toString();
            // readElementText consumes the element, so it is called only for the two cells that
            // are wanted. Calling it on a container element such as Hyperlink would swallow the
            // cells inside it.
            const QString value = reader.name() == u"Cell"
                ? reader.attributes().value(u"V"_s).toString()
                : (cell == u"Address" || cell == u"SubAddress" ? reader.readElementText()
                                                               : QString());
            if (cell == u"Address")
                address = value;
            else if (cell == u"SubAddress")
                links << address + u"|"_s + value;
        }
        // A parse error is reported against the part it came from.
        EXPECT_FALSE(reader.hasError()) << name.toStdString();
    }
    return links;
}

// Every cell with a formula as "Cell=value F=formula", sorted.
QStringList formulas(const QString &path)
{
    // Unlike hyperlinks, this also scans master parts, so a formula changed in a master would show
    // up here too.
    QStringList cells;
    for (const auto &[name, bytes] : partsOf(path)) {
        QXmlStreamReader reader(bytes);
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement
                || !reader.attributes().hasAttribute(u"F"_s))
                continue;
            const QString formula = reader.attributes().value(u"F"_s).toString();
            if (reader.name() == u"Cell") {
                cells << reader.attributes().value(u"N"_s).toString() + u"="_s
                        + reader.attributes().value(u"V"_s).toString() + u" F="_s + formula;
            } else {
                const QString cell = reader.name().toString();
                // In the XML drawing the cached value is the element's text, so "<Width
                // F='…'>2</Width>" gives "Width=2 F=…".
                cells << cell + u"="_s + reader.readElementText() + u" F="_s + formula;
            }
        }
    }
    // Sorting makes the list independent of the order of parts and elements, which differs between
    // the two formats.
    cells.sort();
    return cells;
}

// The names the package's application properties list, in order.
QStringList listedNames(const QString &path)
{
    // Used only for packages, since the list of names lives in docProps/app.xml.
    const QByteArray properties
        = DrawingFixture::entry(DrawingFixture::readFile(path), u"docProps/app.xml"_s);
    QXmlStreamReader reader(properties);
    QStringList names;
    bool inTitles = false;
    // inTitles is never cleared, so every lpstr from TitlesOfParts onward is taken. That covers
    // page names first and then master names, as the expected list in the first test shows.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"TitlesOfParts")
            inTitles = true;
        else if (inTitles && reader.isStartElement() && reader.name() == u"lpstr")
            names << reader.readElementText();
    }
    return names;
}

// The page names as the engine reads them back.
QStringList pageNamesRead(const QString &path)
{
    // Reads the names through the same engine that did the rename. The first test compares the
    // result with an independent reader.
    DirectApplicationFactory factory;
    const std::unique_ptr<Automation::Application> application
        = factory.create(u"Visio.Application"_s);
    Automation::Document &document = application->documents().open(path);
    QStringList names;
    // Pages are numbered from 1, and count() is read again on every pass of the loop.
    for (int index = 1; index <= document.pages().count(); ++index)
        names << document.pages().item(index).name();
    // The document is closed and the application quit before returning, so the file is not held
    // open by the next step of the test.
    document.close();
    application->quit();
    return names;
}

// Every change told, as one line: page, shape, cell, before -> after and the count.
class RecordingObserver final : public TextChangeObserver
{
public:
    // Each change must belong to the page-name place, which is the only place renamePages selects.
    void changed(const TextChange &change) override
    {
        EXPECT_EQ(change.place, TextPlace::PageNames);
        QString line = u"["_s + change.page + u"] "_s;
        // A shape ID of 0 marks a change on the page itself, either its name or a page sheet cell.
        // Those lines have no shape part, as in "[Detail] PageHeight: … x0".
        if (change.shapeId != 0)
            line += QString::number(change.shapeId) + u" "_s + change.shapeName + u" "_s;
        if (!change.cell.isEmpty())
            line += change.cell + u": "_s;
        // The count is the replacements the change reports. Only the name change itself reports 1;
        // the references that follow it report 0.
        lines << line + change.before + u" -> "_s + change.after + u" x"_s
                + QString::number(change.replacements);
    }
    QStringList lines;
};

// One rename's outcome: the procedure's result, the messages the prompter received and the changes
// the observer recorded.
struct RenameRun
{
    DocumentResult result;
    QStringList messages;
    QStringList changes;
};

// Renames pages as brimwell-cli --in pages does: one pair, or a list of sets.
RenameRun renamePages(const QString &path, const std::vector<std::pair<QString, QString>> &pairs,
    bool save = true, MatchOptions match = {})
{
    // One pair goes to the single-pair procedure. Two or more go to the combo procedure as
    // parallel lists of find and replacement texts, kept in the order given.
    DirectApplicationFactory factory;
    ScriptedPrompter prompter;
    prompter.acknowledgeNotices();
    SystemWaiter waiter;
    const DocumentContext context { factory, prompter, waiter, [] {
                                       return true;
                                   } };
    RecordingObserver observer;
    DocumentOptions options;
    // Only page names are selected, so any other text that contains "Nord" is not replaced on its
    // own account.
    options.places = DocumentOptions::placeBit(TextPlace::PageNames);
    options.observer = &observer;
    options.save = save;
    options.match = match;
    RenameRun run;
    // A single pair and a list of sets take different procedures, so both are exercised.
    if (pairs.size() == 1) {
        run.result = Visio1::ReplaceByFileXY(
            path, pairs.front().first, pairs.front().second, context, options);
    } else {
        StringListSetsSource sets;
        for (const auto &[findText, replacement] : pairs) {
            sets.findTexts() << findText;
            sets.replaceTexts() << replacement;
        }
        run.result = Visio1::ReplaceByFileXYCombo(path, sets, context, options);
    }
    run.messages = prompter.messageTexts();
    run.changes = observer.lines;
    return run;
}

// Renames "Plan Nord" to "Plan Süd" by replacing "Nord", then checks every place that named the
// page, in both formats.
TEST(PageRenames, carryTheNewNameToEverythingThatNamedThePage)
{
    for (const Format format : { Format::Package, Format::Xml }) {
        SCOPED_TRACE(formats[int(format)]);
        QTemporaryDir dir;
        const QString path = write(dir, format, linkedPages(format));
        const QByteArray before = DrawingFixture::readFile(path);

        const RenameRun run = renamePages(path, { { u"Nord"_s, u"Süd"_s } });

        EXPECT_EQ(run.result.failures, 0) << run.messages.join(u"\n"_s).toStdString();
        // Only the page name itself counts as a replacement. The five references that follow it
        // are recorded as changes with a count of 0.
        EXPECT_EQ(run.result.replacements, 1);
        EXPECT_EQ(run.changes,
            (QStringList { u"[Plan Nord] Plan Nord -> Plan Süd x1"_s,
                u"[Detail] PageHeight: Pages[Plan Nord]!ThePage!PageHeight -> Pages[Plan "
                u"Süd]!ThePage!PageHeight x0"_s,
                u"[Detail] 1 Link 1 Hyperlink.Row_1.SubAddress: Plan Nord -> Plan Süd x0"_s,
                u"[Detail] 2 Link 2 Hyperlink.Row_1.SubAddress: Plan Nord/Sheet.1 -> Plan "
                u"Süd/Sheet.1 x0"_s,
                u"[Detail] 4 Sizes Width: Pages[Plan Nord]!Sheet.1!Width -> Pages[Plan "
                u"Süd]!Sheet.1!Width x0"_s,
                u"[Detail] 4 Sizes User.Target.Value: Pages[Plan Nord]!ThePage!PAGENAME() -> "
                u"Pages[Plan Süd]!ThePage!PAGENAME() x0"_s }));

        // The links lead to pages that exist, as the engine and libvisio read them; a link
        // into another file keeps what it names there.
        const QStringList names { u"Plan Süd"_s, u"Detail"_s, u"Frame"_s };
        // The engine and the independent reader must agree on the new names.
        EXPECT_EQ(pageNamesRead(path), names);
        EXPECT_EQ(IndependentReader::pageNames(path), names);
        const QStringList links = hyperlinks(path);
        EXPECT_EQ(links,
            (QStringList {
                u"|Detail"_s, u"|Plan Süd"_s, u"|Plan Süd/Sheet.1"_s, u"other.vsdx|Plan Nord"_s }));
        // A link with no address leads into this file. The part of its sub-address before '/' must
        // be the name of an existing page.
        for (const QString &link : links) {
            if (link.startsWith(u'|')) {
                EXPECT_TRUE(names.contains(link.mid(1).section(u'/', 0, 0))) << link.toStdString();
            }
        }
        // Formulas by the local name follow it with their cached name; by the universal name
        // and inside strings they stay.
        EXPECT_EQ(formulas(path),
            (QStringList { u"Height=1 F=Pages[Plan]!Sheet.1!Height"_s,
                u"PageHeight=8.5 F=Pages[Plan Süd]!ThePage!PageHeight"_s,
                u"Value=Pages[Plan Nord] F=\"Pages[Plan Nord]\""_s,
                u"Value=Plan Süd F=Pages[Plan Süd]!ThePage!PAGENAME()"_s,
                u"Width=2 F=Pages[Detail]!Sheet.4!Width"_s,
                u"Width=2 F=Pages[Plan Süd]!Sheet.1!Width"_s }));

        // These are the bytes after saving, compared below entry by entry with the bytes before.
        const QByteArray after = DrawingFixture::readFile(path);
        if (format == Format::Package) {
            // The page list of the properties names the page anew, the master of the same
            // name stays; the page is marked as named by the user. Nothing else is written.
            EXPECT_EQ(listedNames(path),
                (QStringList { u"Plan Süd"_s, u"Detail"_s, u"Frame"_s, u"Plan Nord"_s }));
            // Only the renamed page gains IsCustomName, so exactly one occurrence is expected.
            const QByteArray pages = DrawingFixture::entry(after, u"visio/pages/pages.xml"_s);
            EXPECT_TRUE(pages.contains("NameU='Plan' Name='Plan Süd' IsCustomName='1'"))
                << pages.constData();
            EXPECT_EQ(pages.count("IsCustomName"), 1);
            // Entries are compared in stored order, so the package must keep its entries and their
            // order.
            const auto stored = DrawingFixture::storedEntries(before);
            const auto written = DrawingFixture::storedEntries(after);
            ASSERT_EQ(stored.size(), written.size());
            QStringList rewritten;
            for (size_t k = 0; k < stored.size(); ++k) {
                EXPECT_EQ(stored[k].first, written[k].first);
                if (stored[k].second != written[k].second)
                    rewritten << QString::fromUtf8(stored[k].first);
            }
            // Only three parts are rewritten: the properties, the page list and page2.xml, the
            // detail page that holds the links and formulas. The plan's own part is untouched,
            // because its formula names Detail.
            EXPECT_EQ(rewritten,
                (QStringList { u"docProps/app.xml"_s, u"visio/pages/pages.xml"_s,
                    u"visio/pages/page2.xml"_s }));
        } else {
            // The XML format has no mark for a name the user chose.
            EXPECT_FALSE(after.contains("IsCustomName"));
            // The universal name stays "Plan"; only Name changes.
            EXPECT_TRUE(after.contains("<Page ID='0' NameU='Plan' Name='Plan Süd'>"));
        }
    }
}

// A link follows the renamed page only where it leads to it: to the page or to a shape on it,
// in a row that is not deleted.
TEST(PageRenames, aLinkFollowsOnlyWhenItLeadsToThePage)
{
    // The cases cover a match in other letter case, a link to a shape on the page, a longer name
    // that starts with the page's name, a longer name followed by a shape, and a deleted row that
    // must keep its text.
    const struct
    {
        QByteArray subAddress;
        QByteArray rowAttributes;
        QString after;
    } cases[] = {
        { "plan nord", {}, u"Plan Süd"_s },
        { "Plan Nord/Sheet.1", {}, u"Plan Süd/Sheet.1"_s },
        { "Plan Nord 2", {}, u"Plan Nord 2"_s },
        { "Plan Nords/Sheet.1", {}, u"Plan Nords/Sheet.1"_s },
        { "Plan Nord", " Del='1'", u"Plan Nord"_s },
    };
    for (const Format format : { Format::Package, Format::Xml }) {
        SCOPED_TRACE(formats[int(format)]);
        DrawingFixture::Drawing drawing = linkedPages(format);
        QStringList expected;
        // IDs start at 10 to stay clear of shapes 1 to 4, which the detail page already has.
        int id = 10;
        for (const auto &c : cases) {
            // pages[1] is the detail page, so the new links sit beside the drawing's own links.
            drawing.pages[1].shapes += link(format, id++, "", c.subAddress, c.rowAttributes);
            expected << u"|"_s + c.after;
        }
        QTemporaryDir dir;
        const QString path = write(dir, format, drawing);

        const RenameRun run = renamePages(path, { { u"Nord"_s, u"Süd"_s } });

        EXPECT_EQ(run.result.failures, 0) << run.messages.join(u"\n"_s).toStdString();
        EXPECT_EQ(pageNamesRead(path), (QStringList { u"Plan Süd"_s, u"Detail"_s, u"Frame"_s }));
        // After the links the drawing held already.
        EXPECT_EQ(hyperlinks(path).mid(4), expected);
    }
}

// The sets must be matched against the names the file holds. "Detail" names the detail page and
// "Plan Nord" names the plan, whatever name the other set assigns along the way.
TEST(PageRenames, followTheNamesTheFileHoldsNotTheOnesInBetween)
{
    // The plan takes the detail page's name while the detail page takes a new one: the names
    // end up their own, and each link follows its own page.
    for (const Format format : { Format::Package, Format::Xml }) {
        SCOPED_TRACE(formats[int(format)]);
        QTemporaryDir dir;
        const QString path = write(dir, format, linkedPages(format));

        // Detail becomes "Detail 2" and the plan becomes "Detail". The link "|Detail" on the plan
        // must follow the detail page to "Detail 2" rather than end up naming the plan.
        const RenameRun run = renamePages(
            path, { { u"Detail"_s, u"Detail 2"_s }, { u"Plan Nord"_s, u"Detail"_s } });

        EXPECT_EQ(run.result.failures, 0) << run.messages.join(u"\n"_s).toStdString();
        EXPECT_EQ(pageNamesRead(path), (QStringList { u"Detail"_s, u"Detail 2"_s, u"Frame"_s }));
        EXPECT_EQ(hyperlinks(path),
            (QStringList {
                u"|Detail 2"_s, u"|Detail"_s, u"|Detail/Sheet.1"_s, u"other.vsdx|Plan Nord"_s }));
        // "Detail" stays the detail page's universal name, by which formulas reach it: one
        // that named the plan by its old name now names it by its universal name.
        EXPECT_EQ(formulas(path),
            (QStringList { u"Height=1 F=Pages[Plan]!Sheet.1!Height"_s,
                u"PageHeight=8.5 F=Pages[Plan]!ThePage!PageHeight"_s,
                u"Value=Detail F=Pages[Plan]!ThePage!PAGENAME()"_s,
                u"Value=Pages[Plan Nord] F=\"Pages[Plan Nord]\""_s,
                u"Width=2 F=Pages[Detail]!Sheet.4!Width"_s,
                u"Width=2 F=Pages[Plan]!Sheet.1!Width"_s }));
    }
}

// Renaming a page and then back leaves the document marked saved, and saving writes the exact
// bytes that were read.
TEST(PageRenames, takenBackLeaveTheFileAsItWas)
{
    for (const Format format : { Format::Package, Format::Xml }) {
        SCOPED_TRACE(formats[int(format)]);
        EngineFixture fixture(format);
        fixture.write(linkedPages(format));
        const QByteArray before = fixture.fileBytes();
        Automation::Document &document = fixture.open();
        Automation::Page &plan = document.pages().item(1);
        // Each call must return 5 entries, the same number for the rename and for renaming back.
        EXPECT_EQ(plan.setName(u"Plan Süd"_s).size(), 5u);
        EXPECT_EQ(plan.name(), u"Plan Süd"_s);
        EXPECT_FALSE(document.saved());
        EXPECT_EQ(plan.setName(u"Plan Nord"_s).size(), 5u);
        EXPECT_EQ(plan.name(), u"Plan Nord"_s);
        EXPECT_TRUE(document.saved());
        fixture.save();
        EXPECT_TRUE(fixture.fileBytes() == before);
    }
}

// One rename the procedures must refuse, with the reason the message must give.
struct RefusalCase
{
    std::string name;
    std::vector<std::pair<QString, QString>> pairs;
    // When set, the find text is matched as a regular expression. The case that maps two pages to
    // one name needs this.
    bool regex = false;
    QString reason; // what follows "could not be saved: "
};

class RefusedRename : public testing::TestWithParam<RefusalCase>
{
};

// Each refusal is checked in both formats, with saving and as a dry run. Each time the refusal
// must count as one failure, report no replacements, write nothing, give exactly one message, and
// leave the file's bytes as they were.
TEST_P(RefusedRename, changesNothingAndSaysWhy)
{
    const RefusalCase &c = GetParam();
    for (const Format format : { Format::Package, Format::Xml }) {
        for (const bool save : { true, false }) {
            SCOPED_TRACE(std::string(formats[int(format)]) + (save ? "" : ", dry run"));
            QTemporaryDir dir;
            const QString path = write(dir, format, linkedPages(format));
            const QByteArray before = DrawingFixture::readFile(path);
            MatchOptions match;
            match.regex = c.regex;

            const RenameRun run = renamePages(path, c.pairs, save, match);

            EXPECT_EQ(run.result.failures, 1);
            EXPECT_EQ(run.result.replacements, 0);
            EXPECT_FALSE(run.result.written);
            ASSERT_EQ(run.messages.size(), 1);
            // The message must name the file in quotes and carry the case's reason between the two
            // fixed phrases.
            EXPECT_TRUE(run.messages.front().contains(u"\""_s + fileName(format)
                + u"\" could not be saved: "_s + c.reason + u". The file has not been changed."_s))
                << run.messages.front().toStdString();
            EXPECT_TRUE(DrawingFixture::readFile(path) == before);
        }
    }
}

// The first three cases make names collide: exactly, in other letter case, or because one pattern
// matches two pages. The last two leave a page with no name, either empty or only white space.
INSTANTIATE_TEST_SUITE_P(PageRenames, RefusedRename,
    testing::ValuesIn(std::vector<RefusalCase> {
        { "a name another page has", { { u"Plan Nord"_s, u"Detail"_s } }, false,
            u"the pages \"Plan Nord\" and \"Detail\" would both be named \"Detail\"; each page "
            u"needs a name of its own"_s },
        { "a name another page has in other letter case", { { u"Plan Nord"_s, u"DETAIL"_s } },
            false,
            u"the pages \"Plan Nord\" and \"Detail\" would be named \"DETAIL\" and \"Detail\", "
            u"which Visio takes for the same name"_s },
        { "two pages renamed alike", { { u"^(Plan Nord|Detail)$"_s, u"Page"_s } }, true,
            u"the pages \"Plan Nord\" and \"Detail\" would both be named \"Page\"; each page "
            u"needs a name of its own"_s },
        { "an empty name", { { u"Plan Nord"_s, QString() } }, false,
            u"the page \"Plan Nord\" would have no name"_s },
        { "a name of white space", { { u"Detail"_s, u" "_s } }, false,
            u"the page \"Detail\" would have no name"_s },
    }),
    TestNames::BySentence());

// Frame is a background page, so giving it the foreground page's name "Detail" is not a collision.
// The rename succeeds and the file ends up with two pages named Detail.
TEST(PageRenames, tellForegroundAndBackgroundPagesApart)
{
    for (const Format format : { Format::Package, Format::Xml }) {
        SCOPED_TRACE(formats[int(format)]);
        QTemporaryDir dir;
        const QString path = write(dir, format, linkedPages(format));
        const RenameRun run = renamePages(path, { { u"Frame"_s, u"Detail"_s } });
        EXPECT_EQ(run.result.failures, 0) << run.messages.join(u"\n"_s).toStdString();
        EXPECT_EQ(pageNamesRead(path), (QStringList { u"Plan Nord"_s, u"Detail"_s, u"Detail"_s }));
    }
}

// One formula and what the reference rewrite makes of it. An empty optional means the formula is
// left unchanged.
struct FormulaCase
{
    std::string name;
    QString formula;
    std::optional<QString> renamed;
};

class PageReferenceFormula : public testing::TestWithParam<FormulaCase>
{
};

TEST_P(PageReferenceFormula, namesTheRenamedPageOutsideStrings)
{
    const FormulaCase &c = GetParam();
    // The lookup matches "Plan Nord" in any letter case. It also maps one name to a new name
    // containing ']', which must be quoted inside the brackets.
    const auto newName = [](const QString &name) -> std::optional<QString> {
        if (name.compare(u"Plan Nord"_s, Qt::CaseInsensitive) == 0)
            return u"Plan Süd"_s;
        if (name == u"Bob's"_s)
            return u"Bob]s"_s;
        return std::nullopt;
    };
    // PageReferences::renamed is checked alone, without a drawing, against the lookup above.
    EXPECT_EQ(PageReferences::renamed(c.formula, newName), c.renamed);
}

// The cases keep the "Pages" keyword as written while putting in the new name. Existing quotes are
// kept, and quotes are added when the new name needs them. A string literal is left untouched, and
// so are "MyPages", a bracket that never closes and a reference to a page the lookup does not
// rename.
INSTANTIATE_TEST_SUITE_P(PageRenames, PageReferenceFormula,
    testing::ValuesIn(std::vector<FormulaCase> {
        { "a reference to a cell of the page", u"Pages[Plan Nord]!Sheet.1!Width*2"_s,
            u"Pages[Plan Süd]!Sheet.1!Width*2"_s },
        { "every reference, in any letter case",
            u"pages[plan nord]!ThePage!PageWidth+PAGES[Plan Nord]!ThePage!PageHeight"_s,
            u"pages[Plan Süd]!ThePage!PageWidth+PAGES[Plan Süd]!ThePage!PageHeight"_s },
        { "a quoted name, quotes doubled", u"Pages['Plan Nord']!Sheet.1!Width"_s,
            u"Pages['Plan Süd']!Sheet.1!Width"_s },
        { "a new name that needs quotes", u"Pages[Bob's]!Sheet.1!Width"_s,
            u"Pages['Bob]s']!Sheet.1!Width"_s },
        { "another page", u"Pages[Detail]!Sheet.1!Width"_s, std::nullopt },
        { "a string that only looks like a reference",
            u"=\"Pages[Plan Nord]\"&Pages[Plan Nord]!ThePage!PAGENAME()"_s,
            u"=\"Pages[Plan Nord]\"&Pages[Plan Süd]!ThePage!PAGENAME()"_s },
        { "a name that only ends in Pages", u"MyPages[Plan Nord]"_s, std::nullopt },
        { "a reference that does not close", u"Pages[Plan Nord"_s, std::nullopt },
    }),
    TestNames::BySentence());

} // namespace
