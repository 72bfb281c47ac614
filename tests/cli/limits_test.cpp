// Limits of the matcher and of the reader: a drawing the run cannot finish, or could not read
// again, fails whole and stays as it was.
#include "clirun.h"
#include "drawingfixture.h"
#include "independentreader.h"
#include "testdrawings.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using DrawingFixture::Drawing;

namespace {

QByteArray shapeWithText(int id, const QByteArray &text)
{
    return "<Shape ID='" + QByteArray::number(id) + "' Type='Shape'><Text>" + text
        + "\r\n</Text></Shape>";
}

// The drawing in the format its extension names.
QString writeDrawing(const QString &path, const Drawing &drawing)
{
    DrawingFixture::writeFile(path,
        path.endsWith(QLatin1String(".vsdx")) ? DrawingFixture::package(drawing)
                                              : DrawingFixture::xmlDrawing(drawing));
    return path;
}

} // namespace

// Against a long run of "a", "(a|aa)+" has more ways to try than the matcher may take: the
// search of that text stops short of the "END" after it. Replacing the other texts and saving
// would leave that one half done, so the drawing fails and stays as it was.
TEST(CliLimits, ATextTheMatcherGivesUpOnFailsTheDrawingUnchanged)
{
    QTemporaryDir dir;
    const Drawing drawing = { { { shapeWithText(1, "END")
        + shapeWithText(2, QByteArray(5000, 'a') + "! END") + shapeWithText(3, "END") } } };
    for (const char *name : { "hostile.vsdx", "hostile.vdx" }) {
        SCOPED_TRACE(name);
        const QString path = writeDrawing(dir.filePath(QLatin1String(name)), drawing);
        const QByteArray before = DrawingFixture::readFile(path);
        // A dry run counts nothing of it either.
        for (const bool dryRun : { false, true }) {
            QStringList arguments = { QStringLiteral("--regex"), QStringLiteral("--find"),
                QStringLiteral("(a|aa)+$|END"), QStringLiteral("--replace"), QStringLiteral("X"),
                path };
            if (dryRun)
                arguments.prepend(QStringLiteral("--dry-run"));
            const CliRun run = runCli(arguments);
            EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
            EXPECT_TRUE(run.out.startsWith(path + QStringLiteral(": 0 replacements, 1 failure\n")))
                << run.out.toStdString();
            EXPECT_TRUE(run.err.contains(QStringLiteral("brimwell-cli: ") + path
                + QStringLiteral(": the text of the shape \"Sheet.2\" (ID 2) on the page \"Page\" "
                                 "could not be searched: the regular expression "
                                 "\"(a|aa)+$|END\" reached the limit the matcher sets on the "
                                 "work of one search. The file has not been changed.")))
                << run.err.toStdString();
            EXPECT_EQ(DrawingFixture::readFile(path), before);
        }
    }
}

// A replacement can make a page far larger than the bytes it is stored in: a run of one
// letter packs about a thousand to one. Saved, such a page would be refused the next time as
// damaged or hostile, and no Brimwell run could undo the change; so it is not saved.
TEST(CliLimits, ADrawingTheReaderWouldRefuseIsNotSaved)
{
    QTemporaryDir dir;
    const Drawing drawing = { { { shapeWithText(1, QByteArray(2000, 'e')) } } };
    const QString path = writeDrawing(dir.filePath(QStringLiteral("grown.vsdx")), drawing);
    const QByteArray before = DrawingFixture::readFile(path);
    // Grown a thousandfold from one repeated letter, the page deflates at about 989 to one, no
    // better (the writer's blocks never pack a thousand to one): the reader's limit on the ratio
    // is kept, so the drawing is saved and opens again.
    const CliRun thousandfold = runCli({ QStringLiteral("--find"), QStringLiteral("e"),
        QStringLiteral("--replace"), QString(8192, QLatin1Char('x')), path });
    EXPECT_EQ(thousandfold.exitCode, 0) << thousandfold.err.toStdString();
    EXPECT_TRUE(thousandfold.out.startsWith(path + QStringLiteral(": 2000 replacements\n")))
        << thousandfold.out.toStdString();
    EXPECT_NE(DrawingFixture::readFile(path), before);
    const CliRun reopened = runCli({ QStringLiteral("--verbose"), QStringLiteral("--find"),
        QStringLiteral("zq-none"), QStringLiteral("--replace"), QStringLiteral("x"), path });
    EXPECT_EQ(reopened.exitCode, 0) << reopened.err.toStdString();
    EXPECT_TRUE(reopened.out.startsWith(path + QStringLiteral(": 0 replacements\n")))
        << reopened.out.toStdString();

    // Grown less, to 1.2 MB (which cannot pack a thousand to one), a drawing is saved, and both
    // Brimwell and another reader open it again. Two chained sets make the long texts that no
    // command line could hold.
    const QString fixture
        = TestDrawings::copy(TestDrawings::fixture(QStringLiteral("locked-text-cell.vsdx")),
            dir.filePath(QStringLiteral("labels.vsdx")));
    const QByteArray original = DrawingFixture::readFile(fixture);
    auto runSets = [&](const QByteArray &lines) {
        const QString sets = dir.filePath(QStringLiteral("sets.txt"));
        DrawingFixture::writeFile(sets, lines);
        return runCli({ QStringLiteral("--sets"), sets, fixture });
    };
    const CliRun grown
        = runSets("pump::" + QByteArray(600, 'y') + "\ny::" + QByteArray(1000, 'x') + '\n');
    EXPECT_EQ(grown.exitCode, 0) << grown.err.toStdString();
    EXPECT_TRUE(grown.out.startsWith(fixture + QStringLiteral(": 1202 replacements\n")))
        << grown.out.toStdString();
    EXPECT_EQ(IndependentReader::text(fixture).count(QLatin1Char('x')), 2 * 600 * 1000);
    const CliRun shrunk
        = runSets(QByteArray(1000, 'x') + "::y\n" + QByteArray(600, 'y') + "::pump\n");
    EXPECT_EQ(shrunk.exitCode, 0) << shrunk.err.toStdString();
    EXPECT_TRUE(shrunk.out.startsWith(fixture + QStringLiteral(": 1202 replacements\n")))
        << shrunk.out.toStdString();
    EXPECT_EQ(DrawingFixture::entry(
                  DrawingFixture::readFile(fixture), QStringLiteral("visio/pages/page1.xml")),
        DrawingFixture::entry(original, QStringLiteral("visio/pages/page1.xml")));
}
