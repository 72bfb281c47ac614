/*
 * Checks that MasterShapes::scanPackagePart, a quick pass over a master part's bytes, agrees with
 * masterIndexByTree, a full parse of the same bytes. Both results are compared through
 * describeMasterIndex. SameAsTheParser cases are markup the quick pass must follow and read
 * exactly as the parser does. LeftToTheParser cases are markup it must decline by returning no
 * value. The corpus test runs both over every master part of every package drawing found, so
 * agreement is checked beyond the hand-made cases.
 */
#include "drawingfixture.h"
#include "testdrawings.h"

#include "engine/direct/mastershapes.h"
#include "fuzz/mastershapescheck.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using Index = DrawingFile::MasterIndex;

// Wraps shape markup in a MasterContents root with the main namespace as default; rootAttributes
// adds declarations to the root, so cases differ only in what they test.
QByteArray master(const QByteArray &shapes, const QByteArray &rootAttributes = {})
{
    return "<?xml version='1.0' encoding='utf-8' ?>\r\n<MasterContents "
           "xmlns='http://schemas.microsoft.com/office/visio/2012/main' "
           "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships' "
           "xml:space='preserve'"
        + rootAttributes + "><Shapes>" + shapes + "</Shapes></MasterContents>";
}

struct Case
{
    const char *name;
    QByteArray bytes;
};

// gtest needs parameter names that are valid identifiers, so case names are written as single
// words.
std::string caseName(const testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

class SameAsTheParser : public testing::TestWithParam<Case>
{
};

// What the quick pass must read as the parser does.
const Case sameCases[] = {
    { "aGroupWithMembersAndDuplicateIds",
        master("<Shape ID='1' Type='Group'><Cell N='PinX' V='1'/><Text>Group</Text><Shapes>"
               "<Shape ID='2'><Text>A<cp IX='0'/>b</Text></Shape>"
               "<Shape ID='1'><Text>second of ID 1</Text><Shapes><Shape ID='7'/></Shapes></Shape>"
               "</Shapes><Shapes><Shape ID='9'/></Shapes></Shape>"
               "<Shape ID='3' Del='1'><Text/></Shape><Shape ID='4' Del='0'/>") },
    { "locksFormulasAndReferences",
        master("<Shape ID='1'><Cell N='LockTextEdit' V='1' F='GUARD(1)'/>"
               "<Cell N='LockTextEdit' V='0'/></Shape>"
               "<Shape ID='2'><Cell N='LockTextEdit' V='1' F='IF(A&lt;B,&quot;x&apos;&amp;&gt;,0)'>"
               "<RefBy T='Shape' ID='1'/></Cell></Shape>"
               "<Shape ID='3'><Cell N='LockTextEdit' V='0' F=''/></Shape>"
               "<Shape ID='4'><Text>no lock</Text></Shape>") },
    { "dataAndUserRowsAmongOtherSections",
        master("<Shape ID='1'><Section N='Geometry' IX='0'><Row T='MoveTo' IX='1'><Cell N='X' "
               "V='0'/></Row></Section><Section N='Property'><Row N='Site'><Cell N='Value' "
               "V='North' U='STR'/></Row></Section><Section N='User'><Row N='a'><Cell N='Value' "
               "V='1'/></Row></Section><Section N='Property'/></Shape>") },
    { "doubleQuotesWhiteSpaceAndLineBreaks",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<MasterContents xmlns=\"http://schemas.microsoft.com/office/visio/2012/main\">\r\n"
        " <Shapes >\r\n  <Shape\tID = \"5\"\r\n Type=\"Shape\" >\r\n   <Text >a\r\nb</Text >"
        "\r\n  </Shape>\r\n </Shapes>\r\n</MasterContents>\r\n" },
    { "elementsOfAnotherNamespace",
        master("<Shape ID='1'><lc:Shape ID='8'><Text>not ours</Text></lc:Shape>"
               "<Text>ours</Text><lc:x><Shape ID='9'/></lc:x></Shape>",
            " xmlns:lc='http://example.com/lucid'") },
    { "aPrefixDeclaredOnItsElement",
        master("<Shape ID='1'><Text>t</Text><lc:Property xmlns:lc='http://www.lucidchart.com' "
               "Name='Text'>State</lc:Property><Shapes><Shape ID='2'/></Shapes></Shape>") },
    { "aShapeOfAnotherNamespace", master("<v:Shape xmlns:v='y' ID='1'/>") },
    { "anUndeclaredPrefix", master("<lc:x/><Shape ID='1'/>") },
    { "noShapes", "<MasterContents xmlns='x'><PageSheet/></MasterContents>" },
    { "anEmptyRoot", "<MasterContents xmlns='x'/>" },
};

TEST_P(SameAsTheParser, Cases)
{
    // The pass must return a value for these cases, since returning none means it declined the
    // part.
    const std::optional<Index> scanned = MasterShapes::scanPackagePart(GetParam().bytes);
    ASSERT_TRUE(scanned) << "the quick pass did not follow the part";
    const auto tree = masterIndexByTree(GetParam().bytes);
    // On a parse failure the variant holds the parser's message, which is printed.
    ASSERT_TRUE(std::holds_alternative<Index>(tree)) << std::get<QString>(tree).toStdString();
    // Comparing descriptions rather than indexes gives a readable difference when the two
    // disagree.
    EXPECT_EQ(describeMasterIndex(*scanned), describeMasterIndex(std::get<Index>(tree)));
}

INSTANTIATE_TEST_SUITE_P(MasterShapes, SameAsTheParser, testing::ValuesIn(sameCases), caseName);

class LeftToTheParser : public testing::TestWithParam<Case>
{
};

// What the quick pass leaves to the parser: markup it does not follow, and damage, which the
// parser must be the one to describe.
const Case parserCases[] = {
    { "aPrefixedName", "<v:MasterContents xmlns:v='x'><v:Shapes/></v:MasterContents>" },
    { "aPrefixOfTheOwnNamespace",
        master("<v:Shape ID='1'/>",
            " xmlns:v='http://schemas.microsoft.com/office/visio/2012/main'") },
    { "theOwnNamespaceDeclaredBelowTheRoot",
        master("<x:Shape xmlns:x='http://schemas.microsoft.com/office/visio/2012/main' ID='1'/>") },
    { "aDeclarationBelowTheRoot", master("<Shape ID='1' xmlns='other'><Text>t</Text></Shape>") },
    { "aDocumentType", "<!DOCTYPE MasterContents><MasterContents xmlns='x'/>" },
    { "aComment", master("<!-- note --><Shape ID='1'/>") },
    { "CDATA", master("<Shape ID='1'><Text><![CDATA[a]]></Text></Shape>") },
    { "anotherEncoding",
        "<?xml version='1.0' encoding='windows-1252'?><MasterContents xmlns='x'/>" },
    { "UTF16", QByteArray("\xFF\xFE<\0M\0", 6) },
    { "aNumericReferenceInAValueItReads", master("<Shape ID='&#49;'/>") },
    { "anotherRoot", "<PageContents xmlns='x'><Shapes/></PageContents>" },
    { "aMismatchedEndTag", master("<Shape ID='1'><Text>t</Shape></Text>") },
    { "anUnclosedElement", master("<Shape ID='1'>").chopped(17) },
    { "anUnquotedValue", master("<Shape ID=1/>") },
    { "aLessThanInAValue", master("<Shape ID='1' N='a<b'/>") },
    { "attributesNotSeparated", master("<Shape ID='1'Type='Shape'/>") },
    { "markupAfterTheRoot", master("<Shape ID='1'/>") + "<MasterContents/>" },
    { "textAfterTheRoot", master("<Shape ID='1'/>") + "x" },
    { "aNulByte", master(QByteArray("<Shape ID='1'>\0</Shape>", 23)) },
    { "nothing", QByteArray() },
};

TEST_P(LeftToTheParser, Cases)
{
    // Any returned value, even an empty index, would mean the pass followed markup it must leave
    // alone.
    EXPECT_FALSE(MasterShapes::scanPackagePart(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(MasterShapes, LeftToTheParser, testing::ValuesIn(parserCases), caseName);

// Every master of every package drawing in the corpus (Lucidchart's extension elements among
// them): the quick pass follows each one and gives what the parser gives.
TEST(MasterShapesOnTheCorpus, everyMasterReadsAsTheParserReadsIt)
{
    // The test is skipped when no corpus is present.
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    int masters = 0;
    const QDir folder(TestDrawings::corpusFolder());
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        const QByteArray file = DrawingFixture::readFile(folder.filePath(name));
        // Files that do not begin with the ZIP signature are not packages and are skipped.
        if (!file.startsWith("PK\x03\x04"))
            continue;
        for (const auto &[entry, bytes] : DrawingFixture::unzip(file)) {
            // Only master parts count: under visio/masters/, ending in .xml, and not the
            // masters.xml list; relationship files end in .rels and fall out too.
            if (!entry.startsWith(QLatin1String("visio/masters/"))
                || entry.endsWith(QLatin1String("/masters.xml"))
                || !entry.endsWith(QLatin1String(".xml")))
                continue;
            SCOPED_TRACE(name.toStdString() + " " + entry.toStdString());
            const auto tree = masterIndexByTree(bytes);
            const std::optional<Index> scanned = MasterShapes::scanPackagePart(bytes);
            // Every corpus master must parse, and the quick pass must follow every one of them.
            ASSERT_TRUE(std::holds_alternative<Index>(tree));
            ASSERT_TRUE(scanned) << "the quick pass did not follow the part";
            EXPECT_EQ(describeMasterIndex(*scanned), describeMasterIndex(std::get<Index>(tree)));
            ++masters;
        }
    }
    // Keeps the test from passing on a corpus with few or no package masters.
    EXPECT_GT(masters, 100);
}

} // namespace
