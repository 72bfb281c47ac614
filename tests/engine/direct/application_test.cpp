/*
 * Tests the built-in automation application that DirectApplicationFactory creates. They check its
 * name and zero settle time, that attaching and other program names fail, and how the active
 * document follows opens and closes. They also check that a missing file fails with its name, and
 * that applications on several threads at once keep to their own drawings. Drawings come from
 * DrawingFixture packages written into temporary folders, and each test quits its application when
 * it is done with it.
 */
#include "core/failure.h"
#include "drawingfixture.h"
#include "engine/direct/directapplicationfactory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(DirectApplication, presentsItselfAsTheBuiltInEngine)
{
    DirectApplicationFactory factory;
    // The program name is given here in its usual case; a later test passes it in lower case and
    // still gets the engine.
    const auto application = factory.create(QStringLiteral("Visio.Application"));
    EXPECT_EQ(application->name(), QStringLiteral("Brimwell Drawing Engine"));
    EXPECT_EQ(application->settleSeconds(), 0);
    application->quit();
}

TEST(DirectApplication, attachingAlwaysFailsAndOtherProgramsCannotBeCreated)
{
    DirectApplicationFactory factory;
    EXPECT_THROW(factory.attach(QStringLiteral("Visio.Application")), Failure);
    EXPECT_THROW(factory.create(QStringLiteral("Word.Application")), Failure);
}

TEST(DirectApplication, theActiveDocumentIsTheLastOpenOne)
{
    QTemporaryDir folder;
    const QByteArray drawing = DrawingFixture::package(
        { { { "<Shape ID='1' Type='Shape'><Text>x\r\n</Text></Shape>" } } });
    DrawingFixture::writeFile(folder.filePath(QStringLiteral("a.vsdx")), drawing);
    DrawingFixture::writeFile(folder.filePath(QStringLiteral("b.vsdx")), drawing);
    DirectApplicationFactory factory;
    const auto application = factory.create(QStringLiteral("visio.application"));
    try {
        // Before any document is opened, activeDocument throws a Failure whose description must
        // equal objectNotSetDescription().
        application->activeDocument();
        FAIL() << "a document was active before any was opened";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.description(), objectNotSetDescription());
    }
    Automation::Document &first
        = application->documents().open(folder.filePath(QStringLiteral("a.vsdx")));
    Automation::Document &second
        = application->documents().open(folder.filePath(QStringLiteral("b.vsdx")));
    // The active document is the one opened last. Closing it makes the earlier one active again, a
    // closed document's pages() throws, and after quit no document is active.
    EXPECT_EQ(&application->activeDocument(), &second);
    second.close();
    EXPECT_EQ(&application->activeDocument(), &first);
    EXPECT_THROW(second.pages(), Failure);
    application->quit();
    EXPECT_THROW(application->activeDocument(), Failure);
}

TEST(DirectApplication, aMissingFileCannotBeOpened)
{
    DirectApplicationFactory factory;
    const auto application = factory.create(QStringLiteral("Visio.Application"));
    try {
        // The description must name the file that could not be opened, shown here by its file name
        // alone.
        application->documents().open(QStringLiteral("/nonexistent/folder/gone.vsdx"));
        FAIL() << "a missing file was opened";
    } catch (const Failure &failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("gone.vsdx")));
    }
}

// The batch program runs several applications on threads of their own at once.
TEST(DirectApplication, applicationsOnSeveralThreadsDoNotMeet)
{
    QTemporaryDir folder;
    // Page shape 1 is an instance of master 2, whose shape 5 holds "Master text", and page shape 2
    // holds its own text. Page 1 of the saved file must therefore end up holding both texts.
    const QByteArray drawing = DrawingFixture::package(
        { { { "<Shape ID='1' Type='Shape' Master='2'/><Shape ID='2' Type='Shape'><Text>Own text"
              "\r\n</Text></Shape>" } },
            { { "2", "<Shape ID='5' Type='Shape'><Text>Master text\r\n</Text></Shape>" } } });
    constexpr int threadCount = 4;
    constexpr int rounds = 10;
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        const QString path = folder.filePath(QStringLiteral("drawing%1.vsdx").arg(t));
        DrawingFixture::writeFile(path, drawing);
        // Each thread has a file, a factory and an application of its own in every round. A
        // Failure is counted in the atomic rather than thrown, since it cannot leave the thread.
        threads.emplace_back([path, t, &failures] {
            for (int round = 0; round < rounds; ++round) {
                try {
                    DirectApplicationFactory factory;
                    const auto application = factory.create(QStringLiteral("Visio.Application"));
                    Automation::Document &document = application->documents().open(path);
                    Automation::Shapes &shapes = document.pages().item(1).shapes();
                    // Shape items are numbered from 1, and every round appends the thread's digit
                    // to each shape's text.
                    for (int i = 1; i <= shapes.count(); ++i) {
                        Automation::Characters &text = shapes.item(i).characters();
                        text.setText(text.text() + QString::number(t));
                    }
                    document.saveAs(path);
                    // Each round saves over the same file and quits, so the next round opens what
                    // this one wrote.
                    application->quit();
                } catch (const Failure &) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // After all threads join, a single failure on any thread fails the test.
    EXPECT_EQ(failures, 0);
    for (int t = 0; t < threadCount; ++t) {
        const QByteArray page = DrawingFixture::entry(
            DrawingFixture::readFile(folder.filePath(QStringLiteral("drawing%1.vsdx").arg(t))),
            QStringLiteral("visio/pages/page1.xml"));
        // The suffix is the thread's digit repeated once per round, so thread 2 after 10 rounds
        // must show "Own text2222222222\r\n". A lost or foreign edit breaks the match.
        const QByteArray suffix = QByteArray(rounds, char('0' + t));
        EXPECT_TRUE(page.contains("Own text" + suffix + "\r\n")) << page.constData();
        EXPECT_TRUE(page.contains("Master text" + suffix + "\r\n")) << page.constData();
    }
}

} // namespace
