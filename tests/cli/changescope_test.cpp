#include "clirun.h"
#include "drawingfixture.h"
#include "independentreader.h"
#include "testdrawings.h"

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

// A word at the end of a run, replaced by a longer and a shorter one: vsd2xhtml draws every
// run in its format, the new word in the format of the word it replaced.
TEST(ChangeScope, aReplacedWordKeepsToTheRunsOfTheWordItReplaces)
{
    struct Case
    {
        QString replacement;
        QByteArray written; // the text of the first shape as the page part holds it
        QStringList runs; // vsd2xhtml's runs without their formats
    };
    const Case cases[] = {
        { QStringLiteral("Sheet"), "Pump Manual Cover Sheet<cp IX='1'/> for the site",
            { QStringLiteral("PumpManualCoverSheet"), QStringLiteral("forthesite"),
                QStringLiteral("SpareSheet"), QStringLiteral("list") } },
        // A match over two runs keeps in each what it shares with the replacement.
        { QStringLiteral("Pg"), "Pump Manual Cover Pg<cp IX='1'/> for the site",
            { QStringLiteral("PumpManualCoverPg"), QStringLiteral("forthesite"),
                QStringLiteral("SpareP"), QStringLiteral("glist") } },
    };
    for (const char *extension : { ".vsdx", ".vdx" }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(extension + c.replacement.toStdString());
            QTemporaryDir dir;
            const QString path
                = copyOfFixture(dir, QStringLiteral("word-at-run-end") + QLatin1String(extension));
            QStringList formats;
            for (const QString &run : IndependentReader::formattedRunsOf(path))
                formats << run.section(QLatin1Char('|'), 0, 0);
            const CliRun run = runCli({ QStringLiteral("--find"), QStringLiteral("page"),
                QStringLiteral("--replace"), c.replacement, path });
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_TRUE(pageBytes(path).contains(c.written)) << pageBytes(path).toStdString();
            QStringList expected;
            for (qsizetype i = 0; i < formats.size(); ++i)
                expected << formats[i] + QLatin1Char('|') + c.runs.value(i);
            EXPECT_EQ(IndependentReader::formattedRunsOf(path), expected);
        }
    }
}

} // namespace
