// From an empty window to changed drawings on disk: files added by the dialog, then
// "Start Replacing" through the built-in engine, checked with libvisio's vsd2text.
#include "filelisttest.h"

#include "core/nativename.h"
#include "drawingfixture.h"
#include "engine/direct/directapplicationfactory.h"
#include "independentreader.h"
#include "testdrawings.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// The texts as the run should leave them: every "pump", in any case, becomes "compressor".
QStringList replaced(const QStringList &texts)
{
    QStringList result;
    // Each text is taken by value, so replace() changes a copy and the caller's list stays as it
    // was.
    for (QString text : texts)
        result << text.replace(
            QStringLiteral("pump"), QStringLiteral("compressor"), Qt::CaseInsensitive);
    return result;
}

} // namespace

TEST_F(FileListTest, DrawingsAddedByTheDialogAreChangedOnDiskByStartReplacing)
{
    // Each fixture is copied into the temporary tree, so the run changes only the copies.
    const QString package
        = TestDrawings::copy(TestDrawings::fixture(QStringLiteral("background-page.vsdx")),
            tree(QStringLiteral("plant/pumps.vsdx")));
    const QString xml
        = TestDrawings::copy(TestDrawings::fixture(QStringLiteral("formatted-runs-and-field.vdx")),
            tree(QStringLiteral("plant/runs.vdx")));
    // Never added to the list; its bytes are read now and compared at the end, so a run that
    // touches unlisted files fails.
    const QString untouched
        = TestDrawings::copy(TestDrawings::fixture(QStringLiteral("locked-text-cell.vsdx")),
            tree(QStringLiteral("plant/other.vsdx")));
    // The texts are read by an independent reader, so the expected result does not rest on the
    // program's own parser.
    const QStringList packageBefore = IndependentReader::textLines(package);
    const QStringList xmlBefore = IndependentReader::textLines(xml);
    ASSERT_TRUE(packageBefore.join(QLatin1Char(' ')).contains(QStringLiteral("Pump")));
    ASSERT_TRUE(xmlBefore.join(QLatin1Char(' ')).contains(QStringLiteral("pump")));
    const QByteArray untouchedBytes = DrawingFixture::readFile(untouched);

    DirectApplicationFactory factory;
    SettingsStore settings(iniPath());
    Form1 form(settings, m_prompter, factory, programFolder(), [] { return 50; });
    // Form_Load is called by hand before show(), and it must raise no prompt.
    form.Form_Load();
    form.show();
    ASSERT_TRUE(m_prompter.records().empty());

    m_prompter.answerFiles({ package, xml });
    QTest::mouseClick(form.PushButton3, Qt::LeftButton);
    ASSERT_EQ(rowTexts(form), QStringList({ package, xml }));

    QTest::keyClicks(form.Text1, QStringLiteral("pump"));
    QTest::keyClicks(form.Text2, QStringLiteral("compressor"));
    m_prompter.answerMessage(MessageAnswer::Ok);
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    EXPECT_EQ(m_prompter.messageTexts().join(QLatin1Char('|')), QStringLiteral("Done."));
    EXPECT_EQ(IndependentReader::textLines(package), replaced(packageBefore));
    EXPECT_EQ(IndependentReader::textLines(xml), replaced(xmlBefore));
    // Fails if the xml fixture held no "pump", which would make the equality above hold with
    // nothing replaced.
    EXPECT_NE(replaced(xmlBefore), xmlBefore);
    EXPECT_EQ(DrawingFixture::readFile(untouched), untouchedBytes);
}

TEST_F(FileListTest, ADrawingWhoseNameIsNotUtf8IsFoundByAddAllAndChangedByStartReplacing)
{
    // "café.vsdx" as Latin-1 wrote it: the byte 0xE9 is no UTF-8.
    const QString written
        = TestDrawings::copy(TestDrawings::fixture(QStringLiteral("background-page.vsdx")),
            tree(QStringLiteral("plant/a.vsdx")));
    // encodeName gives the folder's bytes; the raw byte is appended after them, so the name on
    // disk holds a byte that is not valid UTF-8.
    const QByteArray latin1 = QFile::encodeName(tree(QStringLiteral("plant/caf"))) + "\xE9.vsdx";
    // rename works on bytes, so the odd name is made outside Qt's file functions.
    ASSERT_EQ(::rename(QFile::encodeName(written).constData(), latin1.constData()), 0);
    // Expected texts come from the fixture, which holds the same contents as the renamed copy.
    const QStringList before = IndependentReader::textLines(
        TestDrawings::fixture(QStringLiteral("background-page.vsdx")));

    DirectApplicationFactory factory;
    SettingsStore settings(iniPath());
    Form1 form(settings, m_prompter, factory, programFolder(), [] { return 50; });
    form.Form_Load();
    form.show();
    // Answers for the extension question and then the folder browser, the order in which Add All
    // asks.
    m_prompter.answerText(QStringLiteral("vsdx"));
    m_prompter.answerText(tree(QStringLiteral("plant")));
    QTest::mouseClick(form.PushButton6, Qt::LeftButton);
    ASSERT_EQ(rowTexts(form).size(), 1);
    // NativeName::encode must turn the listed text back into the exact bytes on disk, or the run
    // could not reopen the file.
    EXPECT_EQ(NativeName::encode(rowTexts(form).first()), latin1);

    QTest::keyClicks(form.Text1, QStringLiteral("pump"));
    QTest::keyClicks(form.Text2, QStringLiteral("compressor"));
    m_prompter.answerMessage(MessageAnswer::Ok);
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    EXPECT_EQ(m_prompter.messageTexts().join(QLatin1Char('|')), QStringLiteral("Done."));
    // vsd2text is handed its path as text: it reads the drawing through a plain-named link.
    const QString plain = tree(QStringLiteral("plain.vsdx"));
    // A hard link gives the same file a plain name, so the changes can be read through it.
    ASSERT_EQ(::link(latin1.constData(), QFile::encodeName(plain).constData()), 0);
    EXPECT_EQ(IndependentReader::textLines(plain), replaced(before));
}
