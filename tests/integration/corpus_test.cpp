// The built-in engine on every drawing of the corpus that it can edit: packages and XML
// drawings, whatever their names say.

#include "engine/direct/directapplicationfactory.h"
#include "drawingfixture.h"
#include "core/failure.h"
#include "engine/direct/zippackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>
#include <utime.h>

namespace {

const QString corpus = QStringLiteral(BRIMWELL_CORPUS_DIR);

enum class Kind { Package, Xml, Other };

Kind kindOf(const QByteArray &head)
{
    if (head.startsWith("PK\x03\x04"))
        return Kind::Package;
    QByteArrayView rest(head);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    return rest.startsWith('<') ? Kind::Xml : Kind::Other;
}

// The corpus files the engine edits: everything that is a package or XML by its first bytes.
std::vector<std::string> editableCorpus()
{
    std::vector<std::string> names;
    const QStringList entries = QDir(corpus).entryList(QDir::Files, QDir::Name);
    for (const QString &name : entries) {
        if (name == QLatin1String("MANIFEST.tsv"))
            continue;
        QFile file(QDir(corpus).filePath(name));
        if (file.open(QIODevice::ReadOnly) && kindOf(file.read(8)) != Kind::Other)
            names.push_back(name.toStdString());
    }
    return names;
}

// What the engine refuses in a corpus file, by design: a phrase of the description and the
// reason. Any other failure is a fault.
const std::multimap<std::string, QString> expectedFailures = {
    // Hand-made: its only page relationship points back at the page list.
    { "libvisio-recursion-cycle.vsdx", QStringLiteral("holds no page") },
    // Shapes whose lock is GUARD(1), written by Visio; automation may not change them either.
    { "poi-60973.vsdx", QStringLiteral("guarded") },
    // A group instance whose members only its master lists.
    { "poi-60973.vsdx", QStringLiteral("member shapes the file does not list") },
};

struct Walked
{
    std::vector<int> path;
    QString text;
};

// Visits every shape at every level of every page, as document replacement does with its
// option to visit all levels, and collects the failures it meets.
void walk(Automation::Document &document,
    const std::function<void(Automation::Shape &, const std::vector<int> &)> &visit,
    QStringList *failures)
{
    std::function<void(Automation::Shapes &, std::vector<int>)> walkShapes
        = [&](Automation::Shapes &shapes, std::vector<int> path) {
              for (int i = 1; i <= shapes.count(); ++i) {
                  path.push_back(i);
                  Automation::Shape &shape = shapes.item(i);
                  try {
                      visit(shape, path);
                  } catch (const Failure &failure) {
                      failures->append(failure.description());
                  }
                  try {
                      walkShapes(shape.shapes(), path);
                  } catch (const Failure &failure) {
                      failures->append(failure.description());
                  }
                  path.pop_back();
              }
          };
    for (int p = 1; p <= document.pages().count(); ++p) {
        try {
            walkShapes(document.pages().item(p).shapes(), { p });
        } catch (const Failure &failure) {
            failures->append(failure.description());
        }
    }
}

// The lock sequence of document replacement around a text step.
void replaceText(Automation::Shape &shape, const std::function<QString(const QString &)> &step,
    QStringList *failures)
{
    Automation::Cell &lock = shape.cellsSRC(1, 15, 11);
    const QString formula = lock.formulaU();
    try {
        lock.setFormulaU(QStringLiteral("0"));
    } catch (const Failure &failure) {
        failures->append(failure.description());
    }
    Automation::Characters &characters = shape.characters();
    const QString text = characters.text();
    if (!text.isEmpty())
        characters.setText(step(text));
    lock.setFormulaU(formula);
}

void checkFailures(const std::string &name, const QStringList &failures)
{
    const auto [begin, end] = expectedFailures.equal_range(name);
    for (const QString &failure : failures) {
        bool known = false;
        for (auto it = begin; it != end; ++it)
            known = known || failure.contains(it->second);
        EXPECT_TRUE(known) << "unexpected failure: " << failure.toStdString();
    }
    for (auto it = begin; it != end; ++it) {
        EXPECT_TRUE(failures.join(QLatin1Char('\n')).contains(it->second))
            << "expected failure did not happen: " << it->second.toStdString();
    }
}

// What one of libvisio's tools prints for the drawing.
QString libvisioOutput(const char *tool, const QString &path)
{
    QProcess process;
    process.start(QLatin1String(tool), { path });
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(QLatin1String(tool));
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString vsd2text(const QString &path)
{
    return libvisioOutput("vsd2text", path);
}

// The formatted runs of vsd2xhtml's rendering: each text span's formatting with its text, spans
// of equal formatting joined and white space left out, since where the renderer wraps lines
// (and so splits spans) depends on text lengths.
QStringList formattedRuns(const QString &xhtml)
{
    static const QRegularExpression span(
        QStringLiteral("<svg:tspan([^>]*)>([^<]*)</svg:tspan>"));
    QStringList runs;
    QString format;
    static const QRegularExpression space(QStringLiteral("\\s"));
    for (auto it = span.globalMatch(xhtml); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString text = match.captured(2).remove(space);
        if (!runs.isEmpty() && match.captured(1) == format) {
            runs.last() += text;
            continue;
        }
        format = match.captured(1);
        runs << format + QLatin1Char('|') + text;
    }
    return runs;
}

qsizetype occurrences(const QString &text, const QString &word)
{
    return text.count(word);
}

// The parts of a file: the inflated entries of a package, or the whole file.
DrawingFixture::Entries partsOf(const QByteArray &bytes)
{
    if (kindOf(bytes.left(8)) == Kind::Package)
        return DrawingFixture::unzip(bytes);
    return { { QStringLiteral("drawing"), bytes } };
}

// A page part with every Text element taken out and every shape written open, so that two
// versions compare equal when only texts differ.
QString withoutTexts(const QByteArray &part)
{
    static const QRegularExpression texts(
        QStringLiteral("<(\\w+:)?Text(\\s[^>]*)?(/>|>.*?</(\\w+:)?Text>)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression closedShapes(QStringLiteral("<((\\w+:)?Shape)(\\s[^>]*?)/>"));
    QString text = QString::fromUtf8(part);
    text.replace(texts, QString());
    text.replace(closedShapes, QStringLiteral("<\\1\\3></\\1>"));
    return text;
}

class Corpus : public testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        m_name = QString::fromStdString(GetParam());
        m_original = DrawingFixture::readFile(QDir(corpus).filePath(m_name));
        m_path = m_folder.filePath(m_name);
        QFile::copy(QDir(corpus).filePath(m_name), m_path);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }

    std::unique_ptr<Automation::Application> openApplication()
    {
        DirectApplicationFactory factory;
        auto application = factory.create(QStringLiteral("Visio.Application"));
        application->setVisible(false);
        return application;
    }

    QString m_name;
    QByteArray m_original;
    QTemporaryDir m_folder;
    QString m_path;
};

// Every text written back unchanged, once directly and once after a change that is taken
// back, and every lock put back: the saved file is the file that was opened, not even
// rewritten.
TEST_P(Corpus, roundTripLeavesEveryPartAsItWas)
{
    struct utimbuf times = { 1000000000, 1000000000 };
    ::utime(QFile::encodeName(m_path).constData(), &times);
    QStringList failures;
    {
        auto application = openApplication();
        Automation::Document &document = application->documents().open(m_path);
        walk(
            document,
            [&](Automation::Shape &shape, const std::vector<int> &) {
                replaceText(
                    shape, [](const QString &text) { return text; }, &failures);
                replaceText(
                    shape, [](const QString &text) { return text + QStringLiteral("\u00b7x"); },
                    &failures);
                replaceText(
                    shape, [](const QString &text) { return text.chopped(2); }, &failures);
            },
            &failures);
        application->activeDocument().saveAs(m_path);
        document.close();
        application->quit();
    }
    checkFailures(GetParam(), failures);
    const QByteArray saved = DrawingFixture::readFile(m_path);
    const DrawingFixture::Entries before = partsOf(m_original);
    const DrawingFixture::Entries after = partsOf(saved);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].first, before[i].first);
        EXPECT_TRUE(after[i].second == before[i].second) << before[i].first.toStdString();
    }
    struct stat status = {};
    ::stat(QFile::encodeName(m_path).constData(), &status);
    EXPECT_EQ(status.st_mtime, 1000000000) << "the unchanged file was rewritten";
}

// A word that the texts hold and vsd2text shows is replaced everywhere; vsd2text still reads
// the file and shows the new word exactly where the old one was, the engine reads the new
// texts back, and nothing outside the texts changed.
TEST_P(Corpus, aReplacedWordShowsInAnIndependentReader)
{
    QStringList failures;
    std::vector<Walked> texts;
    auto application = openApplication();
    Automation::Document &document = application->documents().open(m_path);
    walk(
        document,
        [&](Automation::Shape &shape, const std::vector<int> &path) {
            const QString text = shape.characters().text();
            if (!text.isEmpty())
                texts.push_back({ path, text });
        },
        &failures);
    if (texts.empty())
        GTEST_SKIP() << "the drawing holds no text";

    const QString before = vsd2text(m_path);
    const QString formattedBefore = libvisioOutput("vsd2xhtml", m_path);
    if (before == QStringLiteral("<vsd2text failed>"))
        GTEST_SKIP() << "vsd2text cannot read the original";
    if (before.trimmed().isEmpty())
        GTEST_SKIP() << "vsd2text shows no text of the original";
    // A word whose every occurrence in vsd2text's output is one the engine reads, so that
    // replacing it in the texts must replace exactly those.
    QString word;
    static const QRegularExpression words(QStringLiteral("\\p{L}{3,}"));
    QHash<QString, bool> tried;
    for (auto it = words.globalMatch(before); it.hasNext() && word.isEmpty();) {
        const QString candidate = it.next().captured();
        if (tried.contains(candidate))
            continue;
        tried.insert(candidate, true);
        qsizetype inTexts = 0;
        for (const Walked &walked : texts)
            inTexts += occurrences(walked.text, candidate);
        if (inTexts > 0 && inTexts == occurrences(before, candidate))
            word = candidate;
    }
    if (word.isEmpty())
        GTEST_SKIP() << "every word vsd2text shows lies in a field or a text the walk does "
                        "not reach";
    const QString replacement = QStringLiteral("Brimwellqz");

    walk(
        document,
        [&](Automation::Shape &shape, const std::vector<int> &) {
            replaceText(
                shape,
                [&](const QString &text) { return QString(text).replace(word, replacement); },
                &failures);
        },
        &failures);
    application->activeDocument().saveAs(m_path);
    document.close();
    application->quit();
    checkFailures(GetParam(), failures);

    const QString after = vsd2text(m_path);
    EXPECT_EQ(after, QString(before).replace(word, replacement)) << "word: " << word.toStdString();
    // The formatted runs are the same but for the word: every run around it kept its font,
    // size and colour.
    EXPECT_EQ(formattedRuns(libvisioOutput("vsd2xhtml", m_path)),
              formattedRuns(QString(formattedBefore).replace(word, replacement)))
        << "word: " << word.toStdString();

    // The engine reads back what it wrote.
    {
        auto again = openApplication();
        Automation::Document &reopened = again->documents().open(m_path);
        size_t index = 0;
        QStringList ignored;
        walk(
            reopened,
            [&](Automation::Shape &shape, const std::vector<int> &path) {
                const QString text = shape.characters().text();
                if (text.isEmpty() && (index >= texts.size() || texts[index].path != path))
                    return;
                ASSERT_LT(index, texts.size());
                EXPECT_EQ(path, texts[index].path);
                EXPECT_EQ(text, QString(texts[index].text).replace(word, replacement));
                ++index;
            },
            &ignored);
        EXPECT_EQ(index, texts.size());
        again->quit();
    }

    const QByteArray saved = DrawingFixture::readFile(m_path);
    if (kindOf(saved.left(8)) == Kind::Package) {
        EXPECT_FALSE(ZipPackage::usesZip64(saved));
    }
    const DrawingFixture::Entries partsBefore = partsOf(m_original);
    const DrawingFixture::Entries partsAfter = partsOf(saved);
    ASSERT_EQ(partsAfter.size(), partsBefore.size());
    int changed = 0;
    for (size_t i = 0; i < partsBefore.size(); ++i) {
        EXPECT_EQ(partsAfter[i].first, partsBefore[i].first);
        if (partsAfter[i].second == partsBefore[i].second)
            continue;
        ++changed;
        EXPECT_EQ(withoutTexts(partsAfter[i].second), withoutTexts(partsBefore[i].second))
            << partsBefore[i].first.toStdString() << " changed outside its texts";
    }
    EXPECT_GT(changed, 0);
}

INSTANTIATE_TEST_SUITE_P(Drawings, Corpus, testing::ValuesIn(editableCorpus()),
    [](const testing::TestParamInfo<std::string> &info) {
        std::string name = info.param;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Damaged files from the corpus are refused with a description and stay as they were.
TEST(MalformedCorpus, isRefusedAndLeftAlone)
{
    const QDir folder(corpus + QStringLiteral("/malformed"));
    const QStringList names = folder.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    QTemporaryDir copies;
    for (const QString &name : names) {
        const QString path = copies.filePath(name);
        QFile::copy(folder.filePath(name), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        DirectApplicationFactory factory;
        auto application = factory.create(QStringLiteral("Visio.Application"));
        try {
            application->documents().open(path);
            ADD_FAILURE() << name.toStdString() << " was opened";
        } catch (const Failure &failure) {
            EXPECT_TRUE(failure.description().contains(name));
            EXPECT_TRUE(failure.description().contains(QStringLiteral("has not been changed")));
        }
        application->quit();
        EXPECT_EQ(DrawingFixture::readFile(path), DrawingFixture::readFile(folder.filePath(name)));
    }
    EXPECT_EQ(QDir(copies.path()).entryList(QDir::Files | QDir::Hidden).size(), names.size());
}

} // namespace
