#include "drawingfixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using DrawingFixture::Drawing;

namespace {

// Deeper than any stack follows one level at a time: the run used to die here without a word.
constexpr int hostileDepth = 35000;

// Groups nested depth levels deep, one in the other, with "Alpha" as the text of the outermost
// shape and of the innermost one. The innermost declares a namespace of its own: where the
// names' namespaces were looked up by walking to the root, that took quadratic time.
QByteArray nestedGroups(int depth)
{
    QByteArray xml;
    xml.reserve(qsizetype(depth) * 64);
    for (int level = 1; level <= depth; ++level) {
        xml += "<Shape ID='" + QByteArray::number(level) + "' Type='"
            + (level < depth ? "Group'>" : "Shape' xmlns:q='urn:q'>");
        if (level == 1 || level == depth)
            xml += "<Text>Alpha\r\n</Text>";
        if (level < depth)
            xml += "<Shapes>";
    }
    for (int level = depth; level >= 1; --level)
        xml += level < depth ? "</Shapes></Shape>" : "</Shape>";
    return xml;
}

// The texts a drawing's page holds, in either format.
QByteArray pageOf(const QString &path)
{
    const QByteArray bytes = DrawingFixture::readFile(path);
    return path.endsWith(QLatin1String(".vsdx"))
        ? DrawingFixture::entry(bytes, QStringLiteral("visio/pages/page1.xml"))
        : bytes;
}

struct CliRun
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(BRIMWELL_CLI), arguments);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(300000));
    return { process.exitStatus(), process.exitCode(),
        QString::fromLocal8Bit(process.readAllStandardOutput()),
        QString::fromLocal8Bit(process.readAllStandardError()) };
}

} // namespace

// Groups nested past any sensible depth, on a page or in a master, in both formats: the run
// reports the page's deep groups, changes what lies above the limit, and goes on to the next
// drawing and its summary.
TEST(CliDeepGroups, NoNestingDepthEndsTheRun)
{
    QTemporaryDir dir;
    const Drawing deepPage = { { { nestedGroups(hostileDepth) } } };
    const Drawing deepMaster = { { { "<Shape ID='1' Type='Shape' Master='2'/>" } },
        { { "2", nestedGroups(hostileDepth) } } };
    const Drawing plain = { { { "<Shape ID='1' Type='Shape'><Text>Alpha\r\n</Text></Shape>" } } };
    QStringList paths;
    for (const char *extension : { "vsdx", "vdx" }) {
        const bool package = QByteArrayView(extension) == "vsdx";
        for (const auto &[name, drawing] :
            { std::pair { "deep-page", deepPage }, std::pair { "deep-master", deepMaster } }) {
            const QString path = dir.filePath(
                QStringLiteral("%1.%2").arg(QLatin1String(name), QLatin1String(extension)));
            DrawingFixture::writeFile(path,
                package ? DrawingFixture::package(drawing) : DrawingFixture::xmlDrawing(drawing));
            paths << path;
        }
    }
    const QString last = dir.filePath(QStringLiteral("after.vsdx"));
    DrawingFixture::writeFile(last, DrawingFixture::package(plain));
    paths << last;

    const CliRun run
        = runCli(QStringList { QStringLiteral("--all-levels"), QStringLiteral("--find"),
                     QStringLiteral("Alpha"), QStringLiteral("--replace"), QStringLiteral("Beta") }
            + paths);
    ASSERT_EQ(run.status, QProcess::NormalExit) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();

    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), paths.size() + 1) << run.out.toStdString();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        EXPECT_TRUE(lines[i].startsWith(paths[i] + QStringLiteral(": 1 replacement")))
            << lines[i].toStdString();
    }
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("5 drawings, "))
        && lines.last().contains(QStringLiteral(" changed, 5 replacements")))
        << lines.last().toStdString();

    for (const QString &path : paths) {
        const QByteArray page = pageOf(path);
        EXPECT_EQ(page.count("<Text>Beta\r\n</Text>"), 1) << path.toStdString();
        if (path.contains(QLatin1String("deep-page"))) {
            // The innermost text lies below the limit and keeps its words.
            EXPECT_EQ(page.count("Alpha"), 1) << path.toStdString();
            EXPECT_TRUE(run.err.contains(QStringLiteral("brimwell-cli: ") + path
                + QStringLiteral(": the groups in it are nested more than 1000 levels deep")))
                << run.err.toStdString();
        }
    }
}
