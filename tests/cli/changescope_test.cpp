#include "clirun.h"
#include "drawingfixture.h"
#include "independentreader.h"
#include "testdrawings.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The part that holds the drawing's pages: the first page of a package, or the whole XML
// drawing.
QByteArray pageBytes(const QString &path)
{
    const QByteArray bytes = DrawingFixture::readFile(path);
    if (!path.endsWith(QStringLiteral(".vsdx")))
        return bytes;
    for (const auto &[name, part] : DrawingFixture::unzip(bytes)) {
        if (name == QStringLiteral("visio/pages/page1.xml"))
            return part;
    }
    ADD_FAILURE() << "no first page in " << path.toStdString();
    return {};
}

QString copyOfFixture(const QTemporaryDir &dir, const QString &name)
{
    return TestDrawings::copy(TestDrawings::fixture(name), dir.filePath(name));
}

// The part of a package by its name.
QByteArray partOf(const QString &path, const QString &partName)
{
    for (const auto &[name, part] : DrawingFixture::unzip(DrawingFixture::readFile(path))) {
        if (name == partName)
            return part;
    }
    return {};
}

// A changed drawing says when it was saved, as Visio does: the package's modified time, the XML
// drawing's TimeSaved, in UTC; when it was made stays. A drawing in which nothing matched is
// left byte for byte.
TEST(ChangeScope, aChangedDrawingSaysWhenItWasSaved)
{
    for (const char *extension : { ".vsdx", ".vdx" }) {
        SCOPED_TRACE(extension);
        const bool package = QLatin1String(extension) == QLatin1String(".vsdx");
        QTemporaryDir dir;
        const QString path
            = copyOfFixture(dir, QStringLiteral("word-at-run-end") + QLatin1String(extension));
        const QByteArray original = DrawingFixture::readFile(path);
        const CliRun none = runCli({ QStringLiteral("--find"), QStringLiteral("absent"),
            QStringLiteral("--replace"), QStringLiteral("x"), path });
        EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
        EXPECT_TRUE(DrawingFixture::readFile(path) == original);

        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1000);
        const CliRun run = runCli({ QStringLiteral("--find"), QStringLiteral("page"),
            QStringLiteral("--replace"), QStringLiteral("Sheet"), path });
        const QDateTime after = QDateTime::currentDateTimeUtc();
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QByteArray properties = package ? partOf(path, QStringLiteral("docProps/core.xml"))
                                              : DrawingFixture::readFile(path);
        const QRegularExpression saved(package
                ? QStringLiteral("<dcterms:created xsi:type=\"dcterms:W3CDTF\">"
                                 "2016-04-18T22:58:54Z</dcterms:created><dcterms:modified "
                                 "xsi:type=\"dcterms:W3CDTF\">([0-9T:-]+Z)</dcterms:modified>")
                : QStringLiteral("<TimeCreated>2016-04-18T22:58:54</TimeCreated><TimeSaved>"
                                 "([0-9T:-]+)</TimeSaved>"));
        const QRegularExpressionMatch match = saved.match(QString::fromUtf8(properties));
        ASSERT_TRUE(match.hasMatch()) << properties.toStdString();
        // The XML format holds the time without its zone, which is UTC.
        const QString stamp = match.captured(1);
        const QDateTime time = QDateTime::fromString(
            stamp.endsWith(QLatin1Char('Z')) ? stamp : stamp + QLatin1Char('Z'), Qt::ISODate);
        EXPECT_GE(time, before) << match.captured(1).toStdString();
        EXPECT_LE(time, after) << match.captured(1).toStdString();
    }
}

// A word at the end of a run, replaced by a longer and a shorter one: vsd2xhtml draws every
// run in its format, the new word in the format of the word it replaced.
TEST(ChangeScope, aReplacedWordKeepsToTheRunsOfTheWordItReplaces)
{
    struct Case
    {
        QString find;
        QString replacement;
        QByteArray written; // a text of the page as the page part holds it
        QStringList runs; // vsd2xhtml's runs without their formats
        QStringList options = {};
    };
    const Case cases[] = {
        { QStringLiteral("page"), QStringLiteral("Sheet"),
            "Pump Manual Cover Sheet<cp IX='1'/> for the site",
            { QStringLiteral("PumpManualCoverSheet"), QStringLiteral("forthesite"),
                QStringLiteral("SpareSheet"), QStringLiteral("list") } },
        // A match over two runs keeps in each what it shares with the replacement.
        { QStringLiteral("page"), QStringLiteral("Pg"),
            "Pump Manual Cover Pg<cp IX='1'/> for the site",
            { QStringLiteral("PumpManualCoverPg"), QStringLiteral("forthesite"),
                QStringLiteral("SpareP"), QStringLiteral("glist") } },
        // Two matches side by side, one in each run: each takes the run of what it replaces.
        { QStringLiteral("Pa|ge"), QStringLiteral("xy"), "Spare xy<cp IX='1'/>xy list",
            { QStringLiteral("PumpManualCoverxyxy"), QStringLiteral("forthesite"),
                QStringLiteral("Sparexy"), QStringLiteral("xylist") },
            { QStringLiteral("--regex"), QStringLiteral("--match-case") } },
    };
    for (const char *extension : { ".vsdx", ".vdx" }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(extension + c.find.toStdString() + " " + c.replacement.toStdString());
            QTemporaryDir dir;
            const QString path
                = copyOfFixture(dir, QStringLiteral("word-at-run-end") + QLatin1String(extension));
            QStringList formats;
            for (const QString &run : IndependentReader::formattedRunsOf(path))
                formats << run.section(QLatin1Char('|'), 0, 0);
            const CliRun run = runCli(c.options
                + QStringList { QStringLiteral("--find"), c.find, QStringLiteral("--replace"),
                    c.replacement, path });
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_TRUE(pageBytes(path).contains(c.written)) << pageBytes(path).toStdString();
            QStringList expected;
            for (qsizetype i = 0; i < formats.size(); ++i)
                expected << formats[i] + QLatin1Char('|') + c.runs.value(i);
            EXPECT_EQ(IndependentReader::formattedRunsOf(path), expected);
        }
    }
}

// A field that shows a data or user cell as it is shows its new value, in its row and in the
// text; a field and a cell that compute more from it are left for Visio and counted.
TEST(ChangeScope, aFieldShowingAChangedCellShowsTheNewValue)
{
    struct Case
    {
        QStringList arguments;
        QString line; // what follows "PATH: " on the drawing's line
        QString shown; // what vsd2text shows
        QByteArray row; // the field's row as the package holds it, the XML drawing alike
        QByteArray xmlRow;
        QByteArray field; // the field in the text
    };
    const Case cases[] = {
        { { QStringLiteral("--in"), QStringLiteral("data"), QStringLiteral("--find"),
              QStringLiteral("144GB"), QStringLiteral("--replace"), QStringLiteral("300GB") },
            QStringLiteral("1 replacement: 1 data (2 computed from changed values, left for "
                           "Visio to compute)"),
            QStringLiteral("Disk: 300GB FC 15k at Pumpwerk Nord (144GB FC 15k disks)"),
            "<Cell N='Value' V='300GB FC 15k' U='STR' F='Prop.DiskSize'/>",
            "<Value Unit='STR' F='Prop.DiskSize'>300GB FC 15k</Value>",
            "<fld IX='0'>300GB FC 15k</fld>" },
        { { QStringLiteral("--in"), QStringLiteral("user"), QStringLiteral("--find"),
              QStringLiteral("Nord"), QStringLiteral("--replace"), QStringLiteral("Süd") },
            QStringLiteral("1 replacement: 1 user"),
            QStringLiteral("Disk: 144GB FC 15k at Pumpwerk Süd (144GB FC 15k disks)"),
            "<Cell N='Value' V='Pumpwerk Süd' U='STR' F='User.Site'/>",
            "<Value Unit='STR' F='User.Site'>Pumpwerk Süd</Value>",
            "<fld IX='1'>Pumpwerk Süd</fld>" },
    };
    for (const char *extension : { ".vsdx", ".vdx" }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(extension + c.line.toStdString());
            QTemporaryDir dir;
            const QString path = copyOfFixture(
                dir, QStringLiteral("data-field-in-text") + QLatin1String(extension));
            const CliRun run = runCli(c.arguments + QStringList { path });
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(
                run.out.split(QLatin1Char('\n')).value(0), path + QStringLiteral(": ") + c.line);
            EXPECT_EQ(IndependentReader::textLines(path), QStringList { c.shown });
            const QByteArray page = pageBytes(path);
            const bool package = QLatin1String(extension) == QLatin1String(".vsdx");
            EXPECT_TRUE(page.contains(package ? c.row : c.xmlRow)) << page.toStdString();
            EXPECT_TRUE(page.contains(c.field)) << page.toStdString();
        }
    }
}

// Inside a changed value only the replaced characters are written anew: a CR LF in a data
// value and the character references of a comment stay as the file wrote them, also between
// two changes close enough to be made as one, and every other byte of the drawing too.
TEST(ChangeScope, untouchedCharactersOfAChangedValueKeepTheirBytes)
{
    struct Edit
    {
        QString part; // the entry of a package; empty for an XML drawing
        QByteArray before;
        QByteArray after;
    };
    const QString page = QStringLiteral("visio/pages/page1.xml");
    const QString comments = QStringLiteral("visio/comments.xml");
    const struct
    {
        const char *name;
        QStringList find; // --find and --replace, and what goes with them
        // For each format: the edits made to the fixture before the run, and those the run
        // makes.
        std::pair<std::vector<Edit>, std::vector<Edit>> package;
        std::pair<std::vector<Edit>, std::vector<Edit>> xml;
    } cases[] = {
        { "one change in each value",
            { QStringLiteral("--find"), QStringLiteral("pump"), QStringLiteral("--replace"),
                QStringLiteral("fan") },
            { {},
                { { page, "V='Check the seal&#xD;&#xA;then the pump'",
                      "V='Check the seal&#xD;&#xA;then the fan'" },
                    { comments, ">It&apos;s the &quot;old&quot; pump&#xA;see the manual<",
                        ">It&apos;s the &quot;old&quot; fan&#xA;see the manual<" } } },
            { {},
                { { QString(), "<Value Unit='STR'>Check the seal\r\nthen the pump</Value>",
                      "<Value Unit='STR'>Check the seal\r\nthen the fan</Value>" },
                    { QString(), "<Comment>It&apos;s the &quot;old&quot; pump&#xA;see the manual<",
                        "<Comment>It&apos;s the &quot;old&quot; fan&#xA;see the manual<" } } } },
        { "changes on both sides of a reference",
            { QStringLiteral("--regex"), QStringLiteral("--find"),
                QStringLiteral("seal|then|old|pump|see"), QStringLiteral("--replace"),
                QStringLiteral("x") },
            { {},
                { { page, "V='Check the seal&#xD;&#xA;then the pump'",
                      "V='Check the x&#xD;&#xA;x the x'" },
                    { comments, ">It&apos;s the &quot;old&quot; pump&#xA;see the manual<",
                        ">It&apos;s the &quot;x&quot; x&#xA;x the manual<" } } },
            { {},
                { { QString(), "<Value Unit='STR'>Check the seal\r\nthen the pump</Value>",
                      "<Value Unit='STR'>Check the x\r\nx the x</Value>" },
                    { QString(), "<Comment>It&apos;s the &quot;old&quot; pump&#xA;see the manual<",
                        "<Comment>It&apos;s the &quot;x&quot; x&#xA;x the manual<" } } } },
        { "references in decimal and to letters",
            { QStringLiteral("--find"), QStringLiteral("ld"), QStringLiteral("--replace"),
                QStringLiteral("ne") },
            { { { comments, "&quot;old&quot; pump&#xA;", "&quot;&#x6F;ld&quot; pump&#10;" } },
                { { comments, "&quot;&#x6F;ld&quot; pump&#10;",
                    "&quot;&#x6F;ne&quot; pump&#10;" } } },
            { { { QString(), "&quot;old&quot; pump&#xA;", "&quot;&#x6F;ld&quot; pump&#10;" } },
                { { QString(), "&quot;&#x6F;ld&quot; pump&#10;",
                    "&quot;&#x6F;ne&quot; pump&#10;" } } } },
    };
    // Each edit's bytes occur once in their part.
    const auto apply = [](DrawingFixture::Entries &parts, const std::vector<Edit> &edits) {
        for (const Edit &edit : edits) {
            for (auto &[name, bytes] : parts) {
                if (name != edit.part)
                    continue;
                ASSERT_EQ(bytes.count(edit.before), 1) << edit.before.toStdString();
                bytes.replace(edit.before, edit.after);
            }
        }
    };
    for (const auto &c : cases) {
        for (const char *extension : { ".vsdx", ".vdx" }) {
            SCOPED_TRACE(std::string(c.name) + " " + extension);
            const bool package = QLatin1String(extension) == QLatin1String(".vsdx");
            const auto &[prepared, changed] = package ? c.package : c.xml;
            QTemporaryDir dir;
            const QString path
                = copyOfFixture(dir, QStringLiteral("encoded-values") + QLatin1String(extension));
            DrawingFixture::Entries parts = package
                ? DrawingFixture::unzip(DrawingFixture::readFile(path))
                : DrawingFixture::Entries { { QString(), DrawingFixture::readFile(path) } };
            if (!prepared.empty()) {
                apply(parts, prepared);
                DrawingFixture::writeFile(
                    path, package ? DrawingFixture::zip(parts) : parts.front().second);
            }
            DrawingFixture::Entries expected = parts;
            apply(expected, changed);
            const CliRun run
                = runCli(QStringList { QStringLiteral("--in"), QStringLiteral("data,comments") }
                    + c.find + QStringList { path });
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            const QByteArray written = DrawingFixture::readFile(path);
            const DrawingFixture::Entries actual = package
                ? DrawingFixture::unzip(written)
                : DrawingFixture::Entries { { QString(), written } };
            ASSERT_EQ(actual.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(actual[i].first, expected[i].first);
                EXPECT_EQ(actual[i].second.toStdString(), expected[i].second.toStdString())
                    << actual[i].first.toStdString();
            }
        }
    }
}

} // namespace
