#include "directengine.h"
#include "drawingfixture.h"
#include "failure.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DirectApplication, presentsItselfAsTheBuiltInEngine)
{
    DirectApplicationFactory factory;
    const auto application = factory.create(QStringLiteral("Visio.Application"));
    EXPECT_EQ(application->name(), QStringLiteral("Brimwell Drawing Engine"));
    EXPECT_EQ(application->settleSeconds(), 0);
    application->setVisible(false);
    application->setVisible(true);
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
        application->activeDocument();
        FAIL() << "a document was active before any was opened";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.description(), objectNotSetDescription());
    }
    Automation::Document &first
        = application->documents().open(folder.filePath(QStringLiteral("a.vsdx")));
    Automation::Document &second
        = application->documents().open(folder.filePath(QStringLiteral("b.vsdx")));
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
        application->documents().open(QStringLiteral("/nonexistent/folder/gone.vsdx"));
        FAIL() << "a missing file was opened";
    } catch (const Failure &failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("gone.vsdx")));
    }
}

} // namespace
