// Drawings opened with the program from the desktop join the file list as a drop would.
#include "form1test.h"

#include "app/openwith.h"
#include "filelist/filelistmodel.h"

#include <QDir>
#include <QFile>

namespace {

TEST(OpenedPaths, AreMadeAbsoluteAgainstTheStartFolder)
{
    EXPECT_EQ(Main::openedPaths(
                  { QStringLiteral("plans/site.vsdx"),
                      QStringLiteral("/srv/x/../drawings/flow.vdx"), QStringLiteral("./Samples") },
                  QStringLiteral("/home/user")),
        QStringList({ QStringLiteral("/home/user/plans/site.vsdx"),
            QStringLiteral("/srv/drawings/flow.vdx"), QStringLiteral("/home/user/Samples") }));
    EXPECT_EQ(Main::openedPaths({}, QStringLiteral("/home/user")), QStringList());
}

TEST_F(Form1Test, OpenedFilesAndFoldersJoinTheListInTheGivenOrder)
{
    const QDir top(m_dir.path());
    ASSERT_TRUE(top.mkpath(QStringLiteral("plans/old")));
    for (const char *name : { "single.vsdx", "plans/b.vsdx", "plans/A.vdx", "plans/old/c.vsdx" }) {
        QFile file(top.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Form1 &form = start();
    Main::addOpenedFiles(form,
        { top.filePath(QStringLiteral("single.vsdx")), top.filePath(QStringLiteral("plans")) });
    EXPECT_EQ(form.files->paths(),
        QStringList({ top.filePath(QStringLiteral("single.vsdx")),
            top.filePath(QStringLiteral("plans/A.vdx")),
            top.filePath(QStringLiteral("plans/b.vsdx")),
            top.filePath(QStringLiteral("plans/old/c.vsdx")) }));
    EXPECT_EQ(m_prompter.messageTexts(), QStringList());
}

} // namespace
