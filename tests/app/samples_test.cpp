// The sample drawings beside the program: recorded at the first start that finds them, put
// into the file list by "Load Sample/Example Files", and the question that offers their folder.
#include "form1test.h"

#include "app/samplefiles.h"
#include "core/errorreport.h"
#include "core/failure.h"
#include "core/scramble.h"
#include "filelist/filelistmodel.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

const QStringList sampleNames = { QStringLiteral("Process flow.vsdx"),
    QStringLiteral("Site plan.vsdx"), QStringLiteral("Welcome.vdx") };

class SamplesTest : public Form1Test
{
protected:
    QString sampleFolder() const
    {
        return QDir(programFolder()).filePath(QStringLiteral("Samples"));
    }

    QString samplePath(const QString &name) const
    {
        return sampleFolder() + QLatin1Char('/') + name;
    }

    // The sample drawings the program ships, in the sample folder of the test's program.
    void installSamples()
    {
        // QDir::mkpath also succeeds when the folder already exists. QFile::copy fails if the
        // target exists, so installSamples can run only once for each test folder.
        ASSERT_TRUE(QDir().mkpath(sampleFolder()));
        for (const QString &name : sampleNames) {
            ASSERT_TRUE(QFile::copy(
                QStringLiteral(BRIMWELL_RESOURCES_DIR "/Samples/") + name, samplePath(name)));
        }
    }

    // Opening for writing creates an empty file, and the QFile destructor closes it when the scope
    // ends.
    void addFile(const QString &name)
    {
        QFile file(samplePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // The stored record as start-up reads it: empty when absent.
    QString snapshot() const
    {
        // Reads the ini file anew on each call, so it sees whatever the last start-up or
        // RecordSampleList stored.
        return SettingsStore(iniPath()).read(QStringLiteral("Snapshot"), QString());
    }

    // Unscrambles with the sample list key and splits at '|'. The result is one full path per
    // entry, in the order the record holds them.
    QStringList recorded() const
    {
        return Globals::UnscrambleText(snapshot(), QString::fromLatin1(Main::sampleListKey), {})
            .split(QLatin1Char('|'));
    }

    // The file list's paths in row order, which is the order the button appends them.
    QStringList rows() const { return m_form->files->paths(); }

    // Presses "Load Sample/Example Files" and answers its question.
    void loadSamples(MessageAnswer answer)
    {
        // The answer is queued before the click because the click runs the button's handler at
        // once, and that handler asks its question through the scripted prompter.
        m_prompter.answerMessage(answer);
        QTest::mouseClick(m_form->PushButton8, Qt::LeftButton);
    }

    // The prompts shown since the last clear, each as kind and text.
    QStringList prompts() const
    {
        // Each entry reads "kind: text", such as "message: " followed by the question, or
        // "openExternal: " followed by a folder. This lets whole prompt sequences be compared as
        // one list.
        QStringList shown;
        for (const PromptRecord &record : m_prompter.records())
            shown << record.kind + QStringLiteral(": ") + record.text;
        return shown;
    }

    QString question() const
    {
        // The form in which prompts() lists the sample-folder question.
        return QStringLiteral("message: ") + Main::openSampleFolderQuestion();
    }
};

TEST_F(SamplesTest, FirstStartRecordsTheSamplesScrambledAndTheButtonAddsThemInListingOrder)
{
    // The samples are installed before start because the record is made during start-up.
    installSamples();
    start();
    const QStringList paths
        = { samplePath(sampleNames[0]), samplePath(sampleNames[1]), samplePath(sampleNames[2]) };
    // The folder name must not appear in the stored text, so the paths are kept only in scrambled
    // form.
    EXPECT_FALSE(snapshot().contains(QStringLiteral("Samples")));
    // The stored text is exactly as long as the three paths joined with '|', so scrambling keeps
    // one stored character for each character of the list.
    EXPECT_EQ(snapshot().size(), paths.join(QLatin1Char('|')).size());
    EXPECT_EQ(recorded(), paths);

    // Answering No adds the files but does not open the folder.
    loadSamples(MessageAnswer::No);
    EXPECT_EQ(rows(), paths);
    // Adding the files shows exactly one prompt: the folder question, with the program's title,
    // Yes and No buttons, and no icon.
    ASSERT_EQ(m_prompter.records().size(), 1u);
    const PromptRecord &asked = m_prompter.records().front();
    EXPECT_EQ(asked.title, QStringLiteral("Brimwell"));
    EXPECT_EQ(asked.text,
        QStringLiteral("Would you like this software to open the folder where these sample files "
                       "are stored (so that you can view them before working with them)?"));
    EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
    EXPECT_EQ(asked.icon, MessageIcon::None);
}

TEST_F(SamplesTest, PressingTheButtonAgainAddsNothingNewAndAsksAgain)
{
    installSamples();
    start();
    loadSamples(MessageAnswer::No);
    const QStringList first = rows();
    // The prompt records are cleared so that prompts() shows only what the second press did.
    m_prompter.clear();

    loadSamples(MessageAnswer::Yes);
    // Every recorded path is already a row, so no row is added again. The question is still asked,
    // and Yes opens the sample folder, which is passed with a trailing slash.
    EXPECT_EQ(rows(), first);
    EXPECT_EQ(prompts(),
        QStringList(
            { question(), QStringLiteral("openExternal: ") + sampleFolder() + QLatin1Char('/') }));
}

TEST_F(SamplesTest, ListingOrderIgnoresLetterCase)
{
    ASSERT_TRUE(QDir().mkpath(sampleFolder()));
    // The files are created in the order cherry, Banana, apple. A case-sensitive sort would give
    // Banana, apple, cherry, because capitals sort first. The expected apple, Banana, cherry shows
    // that letter case is ignored.
    for (const char *name : { "cherry.vsdx", "Banana.vdx", "apple.vsdx" })
        addFile(QString::fromLatin1(name));
    start();
    loadSamples(MessageAnswer::No);
    EXPECT_EQ(rows(),
        QStringList({ samplePath(QStringLiteral("apple.vsdx")),
            samplePath(QStringLiteral("Banana.vdx")), samplePath(QStringLiteral("cherry.vsdx")) }));
}

TEST_F(SamplesTest, ADeletedSampleIsSkippedWithoutAWord)
{
    installSamples();
    start();
    // The file is removed after start-up has recorded it. The button must skip it without any
    // message, so prompts() holds only the question.
    ASSERT_TRUE(QFile::remove(samplePath(sampleNames[1])));
    loadSamples(MessageAnswer::No);
    EXPECT_EQ(rows(), QStringList({ samplePath(sampleNames[0]), samplePath(sampleNames[2]) }));
    EXPECT_EQ(prompts(), QStringList({ question() }));
}

TEST_F(SamplesTest, OnlyAnExactlyEqualRowCountsAsListed)
{
    installSamples();
    start();
    // Upper-casing the whole path gives a string that differs from the recorded path, even where
    // the file system would treat both as the same file.
    const QString otherCase = samplePath(sampleNames[0]).toUpper();
    m_form->files->append(otherCase);
    m_form->files->append(samplePath(sampleNames[2]));
    loadSamples(MessageAnswer::No);
    // The two existing rows stay first. Sample 0 is appended because its upper-cased row does not
    // count as listed, then sample 1 follows; sample 2 is already a row and is not added again.
    EXPECT_EQ(rows(),
        QStringList({ otherCase, samplePath(sampleNames[2]), samplePath(sampleNames[0]),
            samplePath(sampleNames[1]) }));
}

TEST_F(SamplesTest, WithoutASampleFolderNothingIsRecordedAndTheNextStartTriesAgain)
{
    // There is no Samples folder at all in this test.
    start();
    EXPECT_EQ(snapshot(), QString());
    // Yes still opens the sample folder even though it does not exist and no file was added.
    loadSamples(MessageAnswer::Yes);
    EXPECT_EQ(rows(), QStringList());
    // The folder is offered even when nothing was added.
    EXPECT_EQ(prompts(),
        QStringList(
            { question(), QStringLiteral("openExternal: ") + sampleFolder() + QLatin1Char('/') }));

    // An empty folder records nothing either.
    ASSERT_TRUE(QDir().mkpath(sampleFolder()));
    restart();
    EXPECT_EQ(snapshot(), QString());

    // Once a file appears, the next start-up records it, because no record was stored before.
    addFile(QStringLiteral("later.vsdx"));
    restart();
    EXPECT_EQ(recorded(), QStringList({ samplePath(QStringLiteral("later.vsdx")) }));
}

TEST_F(SamplesTest, ARecordIsNeverRenewed)
{
    installSamples();
    start();
    // This file is added only after the first start-up has already stored its record.
    addFile(QStringLiteral("added later.vsdx"));
    // The second start-up finds the stored record and leaves it as it is, so the button adds only
    // the three files recorded first.
    restart();
    loadSamples(MessageAnswer::No);
    EXPECT_EQ(rows().size(), 3);
    EXPECT_FALSE(rows().contains(samplePath(QStringLiteral("added later.vsdx"))));
}

TEST_F(SamplesTest, AFolderThatCannotBeOpenedShowsNothing)
{
    installSamples();
    start();
    // This makes the scripted openExternal fail with the given text.
    m_prompter.failOpenExternal(QStringLiteral("No file manager for "));
    loadSamples(MessageAnswer::Yes);
    EXPECT_EQ(rows().size(), 3);
    // Only the question appears: failing to open the folder shows no message, and the three files
    // are still added.
    EXPECT_EQ(m_prompter.messageTexts(), QStringList({ Main::openSampleFolderQuestion() }));
}

TEST_F(SamplesTest, ASampleNameTheRecordCannotHoldIsLeftOut)
{
    ASSERT_TRUE(QDir().mkpath(sampleFolder()));
    addFile(QStringLiteral("plan.vsdx"));
    // A name with a Cyrillic letter, and on the next line a name holding the '|' that separates
    // record entries, are both left out. Only plan.vsdx is recorded.
    addFile(QStringLiteral("Ж plan.vsdx"));
    addFile(QStringLiteral("a|b.vsdx"));
    start();
    EXPECT_EQ(recorded(), QStringList({ samplePath(QStringLiteral("plan.vsdx")) }));
}

TEST_F(SamplesTest, ARecordThatCannotBeStoredIsReportedAndStartUpGoesOn)
{
    installSamples();
    // A folder where the settings file should be: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    // The scripted prompter is prepared to answer the error notice that start-up is expected to
    // show here.
    m_prompter.acknowledgeNotices();
    Form1 &form = start();
    const QStringList shown = m_prompter.messageTexts();
    // Exactly one message is shown: the settings report naming Form1.Form_Load. Afterwards the
    // window still has its title and is visible, so a record that cannot be stored does not stop
    // start-up.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The settings could not be saved")));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Form1.Form_Load at line 106")));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brimwell"));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(SamplesTest, SamplesTheUserMayNotChangeAreCopiedOnceAndTheCopiesOffered)
{
    installSamples();
    // Where the user may write beside the program, nothing is copied.
    EXPECT_EQ(Main::sampleCopyFolder(programFolder()), QString());

    // The copy folder is placed inside the test's own directory.
    const QString copies = m_dir.filePath(QStringLiteral("data/brimwell/Samples"));
    const auto copyOf = [&](const QString &name) {
        return copies + QLatin1Char('/') + name;
    };
    {
        // RecordSampleList is called directly with the copy folder. The braces end this
        // SettingsStore before recorded() opens the ini file through a new one.
        SettingsStore settings(iniPath());
        Main::RecordSampleList(programFolder(), settings, {}, copies);
    }
    // The record names the copies, not the originals in the program folder.
    EXPECT_EQ(recorded(),
        QStringList({ copyOf(sampleNames[0]), copyOf(sampleNames[1]), copyOf(sampleNames[2]) }));
    // Each copy must exist, be byte-for-byte equal to its original, and be writable by its owner.
    for (const QString &name : sampleNames) {
        QFile copy(copyOf(name));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << name.toStdString();
        QFile original(samplePath(name));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copy.readAll() == original.readAll()) << name.toStdString();
        EXPECT_TRUE(copy.permissions() & QFileDevice::WriteOwner) << name.toStdString();
    }

    // A copy the user changed is kept when the samples are recorded again.
    {
        QFile changed(copyOf(sampleNames[1]));
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
        changed.write("changed");
    }
    {
        SettingsStore settings(iniPath());
        Main::RecordSampleList(programFolder(), settings, {}, copies);
    }
    // The changed copy still holding "changed" shows that recording again did not copy over an
    // existing file.
    QFile changed(copyOf(sampleNames[1]));
    ASSERT_TRUE(changed.open(QIODevice::ReadOnly));
    EXPECT_EQ(changed.readAll(), QByteArray("changed"));

    // A record is already stored, so the button adds the copies, and Yes opens the copy folder
    // instead of the program's Samples folder.
    start();
    loadSamples(MessageAnswer::Yes);
    EXPECT_EQ(rows(),
        QStringList({ copyOf(sampleNames[0]), copyOf(sampleNames[1]), copyOf(sampleNames[2]) }));
    EXPECT_EQ(prompts(),
        QStringList({ question(), QStringLiteral("openExternal: ") + copies + QLatin1Char('/') }));
}

// Answers like the scripted prompter, but the sample question fails, as a broken message box
// would.
class FailingQuestionPrompter final : public Prompter
{
public:
    // The class keeps a reference to the fixture's scripted prompter, which must outlive it. Every
    // call except the sample question goes there, so records and queued answers still collect in
    // m_inner.
    explicit FailingQuestionPrompter(ScriptedPrompter &inner)
        : m_inner(inner)
    { }

    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override
    {
        // The question is matched by its exact text. Any other message, including the error report
        // itself, still goes to m_inner.
        if (text == Main::openSampleFolderQuestion())
            throw Failure(QStringLiteral("Out of memory"));
        return m_inner.message(title, text, buttons, icon);
    }
    QString input(const QString &title, const QString &prompt, const QString &proposed) override
    {
        return m_inner.input(title, prompt, proposed);
    }
    QStringList openFiles(
        const QString &title, const QString &folder, const QString &filter) override
    {
        return m_inner.openFiles(title, folder, filter);
    }
    QString openFile(const QString &title, const QString &folder, const QString &filter) override
    {
        return m_inner.openFile(title, folder, filter);
    }
    QString saveFile(const QString &title, const QString &folder, const QString &filter) override
    {
        return m_inner.saveFile(title, folder, filter);
    }
    QString browseFolder(const QString &title, const QString &startFolder) override
    {
        return m_inner.browseFolder(title, startFolder);
    }
    void showModal(QObject &window) override { m_inner.showModal(window); }
    void openExternal(const QString &target) override { m_inner.openExternal(target); }

private:
    ScriptedPrompter &m_inner;
};

TEST_F(SamplesTest, AFailureIsReportedOnceAtTheButtonsFirstStatement)
{
    installSamples();
    FailingQuestionPrompter prompter(m_prompter);
    m_prompter.acknowledgeNotices();
    // start is given this prompter in place of the scripted one.
    start(50, {}, &prompter);
    // The button is clicked directly rather than through loadSamples, because no answer is needed:
    // the question throws before any answer would be used.
    QTest::mouseClick(m_form->PushButton8, Qt::LeftButton);
    // The three files were added before the question threw.
    EXPECT_EQ(rows().size(), 3);
    // Exactly one report is shown, and it is the thrown text. It is followed by "\r\nin" and the
    // procedure PushButton8_Click, then "\r\r" and the support request.
    EXPECT_EQ(m_prompter.messageTexts(),
        QStringList(
            { QStringLiteral("Out of memory\r\nin Skelder2021/08/31.Form1.PushButton8_Click "
                             "at line 100\r\rPlease email screenshot of this message to ")
                + QString::fromLatin1(supportEmailAddress) }));
    // After the failure the folder is never opened.
    EXPECT_EQ(prompts().filter(QStringLiteral("openExternal")), QStringList());
}

} // namespace
