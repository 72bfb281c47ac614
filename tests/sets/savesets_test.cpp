/*
 * Checks Main::SaveSets, which writes the find and replace texts as one find::replace line per
 * set, each ended by CR LF. Text is written in the Windows-1252 code page unless any character
 * falls outside it; then the whole file becomes UTF-8 after a byte-order mark. An existing file is
 * replaced only after a Yes. A write that fails, even part way, leaves the old file as it was and
 * no other file in the folder, and failures come as a Failure exception.
 */
#include "sets/savesets.h"

#include "core/failure.h"
#include "filesizelimit.h"
#include "scriptedprompter.h"
#include "sets/setsfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// EXPECT is used rather than ASSERT because the helper returns a value.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // An ASSERT here returns only from this helper, not from the calling check.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QStringList namesIn(const QTemporaryDir &dir)
{
    // Hidden files are listed too, so a left-over temporary file whose name starts with a dot
    // would still be seen.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

const QString title = QStringLiteral("Brimwell");

} // namespace

TEST(SaveSets, EachSetIsOneLineInTheEightBitCodePageEndedByCrLf)
{
    // In Windows-1252, é is E9, € is 80, – is 96, œ is 9C and ¿ is BF. In UTF-8, é is C3 A9 and 😀
    // takes four bytes, F0 9F 98 80.
    const struct
    {
        const char *name;
        QStringList findTexts;
        QStringList replaceTexts;
        QByteArray bytes;
    } cases[] = {
        { "two sets, the last line ended too", { QStringLiteral("hi"), QStringLiteral("peter") },
            { QStringLiteral("hello"), QStringLiteral("pete") }, "hi::hello\r\npeter::pete\r\n" },
        { "an empty list is an empty file", {}, {}, "" },
        { "empty texts and spaces are written as they are",
            { QStringLiteral(""), QStringLiteral(" a ") },
            { QStringLiteral("x"), QStringLiteral("") }, "::x\r\n a ::\r\n" },
        { "Windows-1252 characters take their code", { QStringLiteral("café €5") },
            { QStringLiteral("–œ") },
            "caf\xE9 \x80"
            "5::\x96\x9C\r\n" },
        { "a \"?\" typed is a character of the code page", { QStringLiteral("what?") },
            { QStringLiteral("¿qué?") }, "what?::\xBFqu\xE9?\r\n" },
        { "one character outside the code page makes every line UTF-8 after its mark",
            { QStringLiteral("café"), QStringLiteral("日本 Ω") },
            { QStringLiteral("x"), QStringLiteral("😀") },
            "\xEF\xBB\xBF"
            "caf\xC3\xA9::x\r\n\xE6\x97\xA5\xE6\x9C\xAC \xCE\xA9::\xF0\x9F\x98\x80\r\n" },
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        ScriptedPrompter prompter;
        // Each case saves to a new file named after it, so no overwrite question is asked and the
        // prompter stays empty.
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".txt"));
        EXPECT_TRUE(Main::SaveSets(path, c.findTexts, c.replaceTexts, prompter, title));
        EXPECT_EQ(readBytes(path), c.bytes) << c.name;
        EXPECT_TRUE(prompter.records().empty()) << c.name;
    }
}

TEST(SaveSets, SavedSetsReadBackTheSameWhateverTheirCharacters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sets.txt"));
    ScriptedPrompter prompter;
    const QStringList findTexts
        = { QStringLiteral("Straße"), QStringLiteral(" x "), QStringLiteral("東京") };
    const QStringList replaceTexts
        = { QStringLiteral("Weg"), QStringLiteral(""), QStringLiteral("Tokyo") };
    // The third find text is outside the code page, so this file is UTF-8. Reading it back must
    // drop the mark and give the same texts, spaces and the empty replace text included.
    ASSERT_TRUE(Main::SaveSets(path, findTexts, replaceTexts, prompter, title));
    const QList<FindReplaceSet> sets
        = Main::parseSetsText(Main::ReadTextFile(path), QStringLiteral("::"));
    EXPECT_EQ(sets,
        (QList<FindReplaceSet> { { QStringLiteral("Straße"), QStringLiteral("Weg") },
            { QStringLiteral(" x "), QStringLiteral("") },
            { QStringLiteral("東京"), QStringLiteral("Tokyo") } }));
}

TEST(SaveSets, AnExistingFileIsOverwrittenOnlyAfterYes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old sets.txt"));
    const QByteArray old = "keep::this\r\n\xFF\xFE odd bytes";
    writeBytes(path, old);

    // No must return false and leave the old bytes as they were; Yes replaces them. Either way
    // only the one file remains in the folder.
    for (const MessageAnswer answer : { MessageAnswer::No, MessageAnswer::Yes }) {
        ScriptedPrompter prompter;
        prompter.answerMessage(answer);
        const bool saved = Main::SaveSets(
            path, { QStringLiteral("a") }, { QStringLiteral("b") }, prompter, title);
        ASSERT_EQ(prompter.records().size(), 1u);
        const PromptRecord &question = prompter.records().front();
        EXPECT_EQ(question.text,
            QStringLiteral("Are you sure you wish to overwrite ") + path + QStringLiteral(" ?"));
        EXPECT_EQ(question.title, title);
        EXPECT_EQ(question.buttons, MessageButtons::YesNo);
        EXPECT_EQ(question.icon, MessageIcon::None);
        if (answer == MessageAnswer::No) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(readBytes(path), old);
        } else {
            EXPECT_TRUE(saved);
            EXPECT_EQ(readBytes(path), QByteArray("a::b\r\n"));
        }
        EXPECT_EQ(namesIn(dir), QStringList({ QStringLiteral("old sets.txt") }));
    }
}

TEST(SaveSets, AWriteThatFailsPartWayLeavesTheOldFileWholeAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sets.txt"));
    QByteArray old;
    for (int i = 0; i < 200; ++i)
        old += "old find " + QByteArray::number(i) + "::old replace\r\n";
    writeBytes(path, old);
    QStringList findTexts;
    QStringList replaceTexts;
    for (int i = 0; i < 500; ++i) {
        findTexts << QStringLiteral("new find %1").arg(i);
        replaceTexts << QStringLiteral("new replace");
    }

    ScriptedPrompter prompter;
    prompter.answerMessage(MessageAnswer::Yes);
    QString description;
    {
        // Room for a few hundred bytes of the new file, far less than all of it.
        const FileSizeLimit limit(300);
        // The new file runs to many kilobytes while the limit allows 300 bytes, so the write fails
        // part way. The Failure is caught so the file can be checked afterwards, and the limit
        // object lives only in this block.
        try {
            Main::SaveSets(path, findTexts, replaceTexts, prompter, title);
        } catch (const Failure &failure) {
            description = failure.description();
        }
    }
    // The message names the file in quotes and ends by saying it was not changed. If nothing was
    // thrown, the description stays empty and both checks fail.
    EXPECT_TRUE(description.startsWith(QStringLiteral("\"sets.txt\" could not be saved: ")))
        << description.toStdString();
    EXPECT_TRUE(description.endsWith(QStringLiteral("The file has not been changed.")))
        << description.toStdString();
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(namesIn(dir), QStringList({ QStringLiteral("sets.txt") }));
}

TEST(SaveSets, AFailureBeforeWritingLeavesNoFile)
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // A folder that does not exist cannot take the file.
    const QString missingFolder = dir.filePath(QStringLiteral("none/sets.txt"));
    EXPECT_THROW(Main::SaveSets(missingFolder, { QStringLiteral("a") }, { QStringLiteral("b") },
                     prompter, title),
        Failure);
    // Lists of different lengths are refused before the file is touched.
    const QString path = dir.filePath(QStringLiteral("sets.txt"));
    EXPECT_THROW(Main::SaveSets(path, { QStringLiteral("a"), QStringLiteral("b") },
                     { QStringLiteral("x") }, prompter, title),
        Failure);
    // Neither failure left a file or a temporary file behind.
    EXPECT_TRUE(namesIn(dir).isEmpty());
}
