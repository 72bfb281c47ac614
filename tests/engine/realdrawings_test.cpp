#include "engine/visio1.h"

#include "engine/direct/directapplicationfactory.h"
#include "core/errorreport.h"
#include "engine/replacerun.h"
#include "engine/replacerundisplay.h"
#include "engine/replaceruninputs.h"
#include "scriptedprompter.h"
#include "scriptedwaiter.h"
#include "sets/stringlistsetssource.h"

#include "qstringprinter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString corpusFile(const QString &name)
{
    return QString::fromUtf8(BRIMWELL_CORPUS_DIR) + u'/' + name;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The texts libvisio reads from a drawing, one line each.
QStringList independentTexts(const QString &path)
{
    QProcess reader;
    reader.start(u"vsd2text"_s, {path});
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit
        || reader.exitCode() != 0) {
        ADD_FAILURE() << "vsd2text could not read " << path.toStdString();
        return {};
    }
    return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The text and lock formula of one shape as the engine reads them back.
struct ShapeState
{
    QString text;
    QString lock;

    bool operator==(const ShapeState &) const = default;
};

void PrintTo(const ShapeState &state, std::ostream *out)
{
    *out << '{' << state.text.toStdString() << " / " << state.lock.toStdString() << '}';
}

// Every shape of the drawing at every depth, read through the engine: our own reader.
std::vector<ShapeState> engineShapes(const QString &path)
{
    DirectApplicationFactory factory;
    std::unique_ptr<Automation::Application> application =
        factory.create(Visio1::visioProgId());
    Automation::Document &document = application->documents().open(path);
    std::vector<ShapeState> states;
    const std::function<void(Automation::Shapes &)> visit = [&](Automation::Shapes &shapes) {
        for (int i = 1; i <= shapes.count(); ++i) {
            Automation::Shape &shape = shapes.item(i);
            states.push_back({shape.characters().text(),
                              shape.cellsSRC(Automation::sectionObject, Automation::rowLock,
                                             Automation::cellLockTextEdit)
                                  .formulaU()});
            visit(shape.shapes());
        }
    };
    Automation::Pages &pages = document.pages();
    for (int i = 1; i <= pages.count(); ++i)
        visit(pages.item(i).shapes());
    document.close();
    application->quit();
    return states;
}

// The page parts of a drawing package, one after the other.
QByteArray pageParts(const QString &path)
{
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, path, u"visio/pages/page*.xml"_s});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0) {
        ADD_FAILURE() << "unzip could not read " << path.toStdString();
        return {};
    }
    return unzip.readAllStandardOutput();
}

QStringList textsOf(const std::vector<ShapeState> &states)
{
    QStringList texts;
    for (const ShapeState &state : states)
        texts << state.text;
    return texts;
}

class RealDrawings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // A writable copy of a corpus drawing in the test's own folder.
    QString copy(const QString &name, const QString &as = QString())
    {
        const QString target = m_folder.filePath(as.isEmpty() ? name : as);
        EXPECT_TRUE(QFile::copy(corpusFile(name), target)) << name.toStdString();
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        return target;
    }

    DocumentContext context(bool matchCase)
    {
        return {factory, prompter, waiter, [matchCase] { return matchCase; }};
    }

    DirectApplicationFactory factory;
    ScriptedPrompter prompter;
    ScriptedWaiter waiter;

private:
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(RealDrawings, AReplacedWordShowsInTheIndependentReader)
{
    const struct
    {
        const char *name;
        QString file;
        QString findText;
        QString replaceText;
        bool matchCase;
    } cases[] = {
        {"a package drawing, exact case", u"aspose-net-FindReplaceText.vsdx"_s,
         u"[[CompanyName]]"_s, u"Halvery Ltd"_s, true},
        {"an XML drawing, any case and beyond ASCII", u"drawio-utf8.vdx"_s, u"USUÁRIO"_s,
         u"cliente"_s, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copy(c.file);
        const Qt::CaseSensitivity sensitivity = c.matchCase ? Qt::CaseSensitive
                                                            : Qt::CaseInsensitive;
        QStringList expected = independentTexts(path);
        qsizetype occurrences = 0;
        for (QString &line : expected) {
            occurrences += line.count(c.findText, sensitivity);
            line.replace(c.findText, c.replaceText, sensitivity);
        }
        ASSERT_GT(occurrences, 0);

        const DocumentResult result = Visio1::ReplaceByFileXY(path, c.findText, c.replaceText,
                                                              context(c.matchCase));

        EXPECT_EQ(result.replacements, occurrences);
        EXPECT_EQ(result.failures, 0);
        EXPECT_EQ(independentTexts(path), expected);
        EXPECT_TRUE(textsOf(engineShapes(path)).join(u'|').contains(c.replaceText));
    }
    EXPECT_TRUE(prompter.records().empty()) << prompter.messageTexts().join(u'\n').toStdString();
}

TEST_F(RealDrawings, ADrawingWithoutAMatchStaysByteForByte)
{
    const QString names[] = {
        u"aspose-net-FindReplaceText.vsdx"_s, u"aspose-net-DrawingTimeLine.vsdx"_s,
        u"aspose-net-BFlowcht.vsdx"_s,        u"drawio-utf8.vsdx"_s,
        u"groupdocs-sample.vsdx"_s,        u"drawio-utf8.vdx"_s,
        u"aspose-net-LayOutShapesInCompactTreeStyle.vdx"_s,
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = copy(name);
        const QByteArray before = fileBytes(path);
        // The whole walk runs: every lock is opened and put back, every text written back.
        const DocumentResult result =
            Visio1::ReplaceByFileXY(path, u"no such text anywhere"_s, u"x"_s, context(false));
        EXPECT_EQ(result.failures, 0);
        EXPECT_EQ(result.replacements, 0);
        EXPECT_TRUE(fileBytes(path) == before);
    }
    EXPECT_TRUE(prompter.records().empty()) << prompter.messageTexts().join(u'\n').toStdString();
}

TEST_F(RealDrawings, AnEmptySetsListLeavesTheDrawingAsItWas)
{
    const QString path = copy(u"aspose-net-DrawingTimeLine.vsdx"_s);
    const QByteArray before = fileBytes(path);
    const StringListSetsSource sets;
    Visio1::ReplaceByFileXYCombo(path, sets, context(false));

    EXPECT_TRUE(prompter.records().empty());
    EXPECT_TRUE(fileBytes(path) == before);
}

TEST_F(RealDrawings, LockCellsEndAsTheyWere)
{
    // A flowchart whose shapes inherit their text-edit locks from masters and hold none of
    // their own: none may be added.
    const QString path = copy(u"aspose-net-BFlowcht.vsdx"_s);
    const std::vector<ShapeState> before = engineShapes(path);
    const QByteArray pagesBefore = pageParts(path);
    ASSERT_FALSE(pagesBefore.isEmpty());
    ASSERT_TRUE(textsOf(before).join(u'|').contains(u"Trial"_s))
        << textsOf(before).join(u'|').toStdString();

    DocumentOptions options;
    options.allLevels = true;
    const DocumentResult result =
        Visio1::ReplaceByFileXY(path, u"trial"_s, u"Study"_s, context(false), options);

    EXPECT_TRUE(prompter.records().empty()) << prompter.messageTexts().join(u'\n').toStdString();
    EXPECT_GE(result.replacements, 2);
    std::vector<ShapeState> expected = before;
    for (ShapeState &state : expected)
        state.text.replace(u"trial"_s, u"Study"_s, Qt::CaseInsensitive);
    EXPECT_EQ(engineShapes(path), expected);
    EXPECT_EQ(pageParts(path).count("LockTextEdit"), pagesBefore.count("LockTextEdit"));
    EXPECT_TRUE(independentTexts(path).contains(u"Study Continuation Process"_s));
}

TEST_F(RealDrawings, SetsChainOverTextBeyondAscii)
{
    const QString path = copy(u"drawio-utf8.vsdx"_s);
    QStringList expected = independentTexts(path);
    ASSERT_TRUE(expected.contains(u"Äpfel "_s));
    for (QString &line : expected) {
        line.replace(u"Äpfel"_s, u"Pears"_s);
        line.replace(u"会意字"_s, u"kanji"_s);
    }
    // The second set works on what the first one wrote.
    const StringListSetsSource sets({u"äpfel"_s, u"Birnen"_s, u"会意字"_s},
                                    {u"Birnen"_s, u"Pears"_s, u"kanji"_s});
    Visio1::ReplaceByFileXYCombo(path, sets, context(false));

    EXPECT_TRUE(prompter.records().empty()) << prompter.messageTexts().join(u'\n').toStdString();
    EXPECT_EQ(independentTexts(path), expected);
}

TEST_F(RealDrawings, ADryRunChangesNoByteButCountsTheReplacements)
{
    const QString path = copy(u"aspose-net-FindReplaceText.vsdx"_s);
    const QByteArray before = fileBytes(path);
    qsizetype placeholders = 0;
    for (const QString &line : independentTexts(path))
        placeholders += line.count(u"[["_s);
    ASSERT_GT(placeholders, 0);
    DocumentOptions options;
    options.save = false;
    const DocumentResult result =
        Visio1::ReplaceByFileXY(path, u"[["_s, u"<<"_s, context(true), options);

    EXPECT_EQ(result.replacements, placeholders);
    EXPECT_EQ(result.failures, 0);
    EXPECT_TRUE(fileBytes(path) == before);
}

namespace {

// The window during a run over real files: rows and the single pair, nothing shown.
class QuietWindow final : public ReplaceRunInputs, public ReplaceRunDisplay
{
public:
    int rowCount() const override { return int(rows.size()); }
    std::optional<QString> rowText(int row) const override
    {
        if (row < 1 || row > rows.size())
            return std::nullopt;
        return rows.at(row - 1);
    }
    int selectedTab() const override { return 0; }
    QString findText() const override { return text1; }
    QString replaceText() const override { return text2; }
    const SetsSource &sets() const override { return m_sets; }
    bool matchCase() const override { return true; }
    void setProgressValue(int) override {}
    void setProgressText(const QString &) override {}
    void setBusyPointer(bool) override {}
    void processEvents() override {}

    QStringList rows;
    QString text1;
    QString text2;

private:
    StringListSetsSource m_sets;
};

} // namespace

TEST_F(RealDrawings, ARunGoesPastADrawingTheEngineCannotOpen)
{
    QuietWindow window;
    window.rows << copy(u"aspose-net-FindReplaceText.vsdx"_s, u"first.vsdx"_s)
                << copy(u"aspose-net-Drawing1.vsd"_s, u"binary.vsd"_s)
                << copy(u"aspose-net-FindReplaceText.vsdx"_s, u"last.vsdx"_s);
    window.text1 = u"[[CompanyName]]"_s;
    window.text2 = u"Halvery Ltd"_s;
    const QByteArray binaryBefore = fileBytes(window.rows.at(1));
    prompter.acknowledgeNotices();
    ReplaceRun run(window, window, factory, prompter, waiter, u"Brimwell"_s);
    run.start();

    EXPECT_TRUE(fileBytes(window.rows.at(1)) == binaryBefore);
    for (const QString &path : {window.rows.at(0), window.rows.at(2)})
        EXPECT_TRUE(independentTexts(path).contains(u"Halvery Ltd"_s)) << path.toStdString();
    const QStringList messages = prompter.messageTexts();
    ASSERT_GE(messages.size(), 2);
    // The series starts at the failed open and names the document procedure.
    EXPECT_TRUE(messages.first().contains(
        u"\r\nin Skelder2021/08/31.Visio1.ReplaceByFileXY at line 104\r\r"_s))
        << messages.first().toStdString();
    EXPECT_EQ(messages.last(), u"Done."_s);
}
