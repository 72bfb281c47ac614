// Drawings opened with the program from the desktop join the file list as a drop would.
#include "form1test.h"

#include "app/openwith.h"
#include "core/nativename.h"
#include "filelist/filelistmodel.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A relative name is joined to the start folder, and "." and ".." segments are removed:
// "/srv/x/../drawings" becomes "/srv/drawings". An empty list gives an empty list.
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

// The desktop hands names over as the file system's bytes: one that is not UTF-8 (a Latin-1
// "é") must reach the list as a path that still opens its file.
TEST_F(Form1Test, ANameThatIsNotUtf8ReachesTheListAndOpensItsFile)
{
    // encodeName gives the temporary folder's path as file-system bytes, so it can be joined with
    // the raw name.
    const QByteArray folder = QFile::encodeName(m_dir.path());
    // The single byte 0xE9 is not valid UTF-8, so it cannot pass through a plain UTF-8 conversion
    // unchanged.
    const QByteArray name = "caf\xE9.vsdx";
    // The file is created with POSIX calls on the raw bytes, so no Qt name conversion is involved.
    const int descriptor = ::open((folder + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, "drawing", 7), 7);
    ::close(descriptor);

    const QByteArray absolute = folder + '/' + name;
    // Both a relative and an absolute form are given; openedPaths has to bring both to the same
    // absolute bytes.
    const char *argv[] = { "brimwell", name.constData(), absolute.constData() };
    const QStringList opened = Main::openedPaths(Main::commandLineArguments(3, argv), m_dir.path());
    ASSERT_EQ(opened.size(), 2);
    for (const QString &path : opened) {
        EXPECT_EQ(NativeName::encode(path), absolute);
        const int file = ::open(NativeName::encode(path).constData(), O_RDONLY);
        EXPECT_GE(file, 0) << path.toStdString();
        // The buffer is zeroed and read with at most eight bytes; a read of seven leaves a
        // terminator, so QByteArray(bytes) stops after "drawing".
        char bytes[8] = {};
        EXPECT_EQ(::read(file, bytes, sizeof bytes), 7);
        EXPECT_EQ(QByteArray(bytes), QByteArray("drawing"));
        ::close(file);
    }

    Form1 &form = start();
    Main::addOpenedFiles(form, { opened.first() });
    EXPECT_EQ(form.files->paths(), QStringList { opened.first() });
    EXPECT_EQ(m_prompter.messageTexts(), QStringList());
}

// A named file keeps its place in the list, and a folder expands to its files, subfolders
// included. b.vsdx follows A.vdx, so the order pays no heed to case, and the subfolder's file
// comes last.
TEST_F(Form1Test, OpenedFilesAndFoldersJoinTheListInTheGivenOrder)
{
    const QDir top(m_dir.path());
    ASSERT_TRUE(top.mkpath(QStringLiteral("plans/old")));
    // Empty files are enough, since adding a drawing to the list does not read its contents.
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
