// The built-in engine on every drawing it can edit, of the corpus beside the project (packages
// and XML drawings, whatever their names say) and of the project's own fixture drawings.

#include "core/failure.h"
#include "drawingfixture.h"
#include "engine/direct/directapplicationfactory.h"
#include "independentreader.h"
#include "testdrawings.h"
#include "testnames.h"
#include "zip/zippackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>
#include <utime.h>

namespace {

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

// A drawing the engine edits, in the corpus or among the fixtures.
struct EditableDrawing
{
    std::string name;
    QString folder;
    // A fixture drawing is made to be checked: it has to offer every check, where a corpus
    // drawing that offers none is skipped.
    bool fixture = false;
};

void PrintTo(const EditableDrawing &drawing, std::ostream *out)
{
    *out << drawing.name;
}

// The files of a folder the engine edits: everything that is a package or XML by its first
// bytes. A folder that does not exist has none.
std::vector<EditableDrawing> editableDrawings(const QString &folder, bool fixtures)
{
    std::vector<EditableDrawing> drawings;
    const QStringList entries = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : entries) {
        if (name == QLatin1String("MANIFEST.tsv"))
            continue;
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly) && kindOf(file.read(8)) != Kind::Other)
            drawings.push_back({ name.toStdString(), folder, fixtures });
    }
    return drawings;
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

// What one of libvisio's tools prints for the drawing, or a note that it failed.
QString libvisioOutput(const char *tool, const QString &path)
{
    return IndependentReader::output(QLatin1String(tool), path)
        .value_or(QStringLiteral("<%1 failed>").arg(QLatin1String(tool)));
}

QString vsd2text(const QString &path)
{
    return libvisioOutput("vsd2text", path);
}

qsizetype occurrences(const QString &text, const QString &word)
{
    return text.count(word);
}

// Whether the engine reads back the text it wrote. A field of an inherited text, which the
// engine reads as U+FFFC for want of a value held for the shape, shows the value stored in the
// field once a change has made the text the shape's own.
bool readsBackAs(const QString &text, const QString &expected)
{
    const QChar field(0xFFFC);
    if (!expected.contains(field))
        return text == expected;
    QStringList parts = expected.split(field);
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(text).hasMatch();
}

// The parts of a file: the inflated entries of a package, or the whole file.
DrawingFixture::Entries partsOf(const QByteArray &bytes)
{
    if (kindOf(bytes.left(8)) == Kind::Package)
        return DrawingFixture::unzip(bytes);
    return { { QStringLiteral("drawing"), bytes } };
}

// A page part with every Text element taken out and every shape written open, so that two
// versions compare equal when only texts differ; a changed drawing's save time is left out too.
QString withoutTexts(const QByteArray &part)
{
    static const QRegularExpression saveTime(QStringLiteral(
        "(<(\\w+:)?modified\\b[^>]*>|<TimeSaved>)[^<]*(</(\\w+:)?modified>|</TimeSaved>)"));
    static const QRegularExpression texts(
        QStringLiteral("<(\\w+:)?Text(\\s[^>]*)?(/>|>.*?</(\\w+:)?Text>)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression closedShapes(QStringLiteral("<((\\w+:)?Shape)(\\s[^>]*?)/>"));
    QString text = QString::fromUtf8(part);
    text.replace(texts, QString());
    text.replace(closedShapes, QStringLiteral("<\\1\\3></\\1>"));
    text.replace(saveTime, QStringLiteral("\\1\\3"));
    return text;
}

// Skips a corpus drawing that offers nothing to check; fails a fixture drawing, which is made
// to offer it.
#define NOTHING_TO_CHECK(reason)                                                                   \
    do {                                                                                           \
        if (GetParam().fixture)                                                                    \
            FAIL() << (reason);                                                                    \
        GTEST_SKIP() << (reason);                                                                  \
    } while (false)

class Drawing : public testing::TestWithParam<EditableDrawing>
{
protected:
    void SetUp() override
    {
        m_name = QString::fromStdString(GetParam().name);
        const QString source = QDir(GetParam().folder).filePath(m_name);
        m_original = DrawingFixture::readFile(source);
        m_path = m_folder.filePath(m_name);
        QFile::copy(source, m_path);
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
TEST_P(Drawing, roundTripLeavesEveryPartAsItWas)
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
    checkFailures(GetParam().name, failures);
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
TEST_P(Drawing, aReplacedWordShowsInAnIndependentReader)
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
        NOTHING_TO_CHECK("the drawing holds no text");

    const QString before = vsd2text(m_path);
    const QString formattedBefore = libvisioOutput("vsd2xhtml", m_path);
    if (before == QStringLiteral("<vsd2text failed>"))
        NOTHING_TO_CHECK("vsd2text cannot read the original");
    if (before.trimmed().isEmpty())
        NOTHING_TO_CHECK("vsd2text shows no text of the original");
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
        NOTHING_TO_CHECK("every word vsd2text shows lies in a field or a text the walk does not "
                         "reach");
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
    checkFailures(GetParam().name, failures);

    const QString after = vsd2text(m_path);
    EXPECT_EQ(after, QString(before).replace(word, replacement)) << "word: " << word.toStdString();
    // The formatted runs are the same but for the word: every run around it kept its font,
    // size and colour.
    EXPECT_EQ(IndependentReader::formattedRuns(libvisioOutput("vsd2xhtml", m_path)),
        IndependentReader::formattedRuns(QString(formattedBefore).replace(word, replacement)))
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
                const QString expected = QString(texts[index].text).replace(word, replacement);
                EXPECT_TRUE(readsBackAs(text, expected))
                    << text.toStdString() << " read back instead of " << expected.toStdString();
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

// Without the corpus, its instantiation is empty and only the fixtures run.
INSTANTIATE_TEST_SUITE_P(Corpus, Drawing,
    testing::ValuesIn(editableDrawings(TestDrawings::corpusFolder(), false)),
    TestNames::BySentence());
INSTANTIATE_TEST_SUITE_P(Fixtures, Drawing,
    testing::ValuesIn(editableDrawings(TestDrawings::fixtureFolder(), true)),
    TestNames::BySentence());

// The corpus suite above is empty when the corpus is absent, or when its folder holds nothing
// the engine edits: this says which.
TEST(Corpus, holdsDrawingsTheEngineEdits)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    EXPECT_FALSE(editableDrawings(TestDrawings::corpusFolder(), false).empty());
}

// Damaged files from the corpus are refused with a description and stay as they were.
TEST(MalformedCorpus, isRefusedAndLeftAlone)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    const QDir folder(TestDrawings::corpusFile(QStringLiteral("malformed")));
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

// Fixture drawings damaged in the ways real files are are refused with a description and stay
// as they were.
TEST(DamagedFixtures, areRefusedAndLeftAlone)
{
    auto halfOf = [](const QString &name) {
        const QByteArray whole = DrawingFixture::readFile(TestDrawings::fixture(name));
        return whole.left(whole.size() / 2);
    };
    const struct
    {
        const char *sentence;
        QString name;
        QByteArray bytes;
    } cases[] = {
        { "a package cut short", QStringLiteral("cut.vsdx"),
            halfOf(QStringLiteral("background-page.vsdx")) },
        { "an XML drawing cut short", QStringLiteral("cut.vdx"),
            halfOf(QStringLiteral("nested-groups.vdx")) },
        { "a drawing in the binary format", QStringLiteral("binary.vsd"),
            QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0') },
        { "a package renamed as an XML drawing", QStringLiteral("package.vdx"),
            DrawingFixture::readFile(TestDrawings::fixture(QStringLiteral("locked-text-cell.vsdx")))
                .left(600) },
    };
    QTemporaryDir copies;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sentence);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = copies.filePath(c.name);
        DrawingFixture::writeFile(path, c.bytes);
        DirectApplicationFactory factory;
        auto application = factory.create(QStringLiteral("Visio.Application"));
        try {
            application->documents().open(path);
            ADD_FAILURE() << c.name.toStdString() << " was opened";
        } catch (const Failure &failure) {
            EXPECT_TRUE(failure.description().contains(c.name))
                << failure.description().toStdString();
            EXPECT_TRUE(failure.description().contains(QStringLiteral("has not been changed")))
                << failure.description().toStdString();
        }
        application->quit();
        EXPECT_TRUE(DrawingFixture::readFile(path) == c.bytes);
    }
    EXPECT_EQ(QDir(copies.path()).entryList(QDir::Files | QDir::Hidden).size(), std::size(cases));
}

} // namespace

namespace {

// The SubAddress of every hyperlink into the drawing itself (no Address), in the pages.
QStringList linksWithin(const QString &path)
{
    const QByteArray bytes = DrawingFixture::readFile(path);
    DrawingFixture::Entries parts;
    if (kindOf(bytes) == Kind::Package) {
        for (auto &entry : DrawingFixture::unzip(bytes)) {
            if (entry.first.startsWith(QStringLiteral("visio/pages/")))
                parts.push_back(std::move(entry));
        }
    } else {
        parts.emplace_back(QStringLiteral("drawing"), bytes);
    }
    QStringList links;
    for (const auto &[name, xml] : parts) {
        QXmlStreamReader reader(xml);
        QString address;
        bool inMasters = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isEndElement() && reader.name() == u"Masters")
                inMasters = false;
            if (!reader.isStartElement())
                continue;
            if (reader.name() == u"Masters")
                inMasters = true;
            const bool cell = reader.name() == u"Cell";
            const QString what = cell ? reader.attributes().value(QStringLiteral("N")).toString()
                                      : reader.name().toString();
            if (inMasters || (what != u"Address" && what != u"SubAddress"))
                continue;
            const QString value = cell ? reader.attributes().value(QStringLiteral("V")).toString()
                                       : reader.readElementText();
            if (what == u"Address")
                address = value;
            else if (address.isEmpty())
                links << value;
        }
        EXPECT_FALSE(reader.hasError()) << name.toStdString();
    }
    return links;
}

} // namespace

// Off-page references in a drawing Visio wrote, and in its XML twin: a rename of the page they
// lead to keeps them leading to it, and a name the other page has changes nothing.
TEST(CorpusPageRenames, keepOffPageReferencesLeadingToThePage)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    for (const QString &name : { QStringLiteral("aspose-net-Working-with-Pages_Drawing1.vsdx"),
             QStringLiteral("aspose-net-LayOutShapesInCompactTreeStyle.vdx") }) {
        SCOPED_TRACE(name.toStdString());
        const QString source = TestDrawings::corpusFile(name);
        if (!QFileInfo::exists(source))
            GTEST_SKIP() << "The corpus at " << TestDrawings::corpusFolder().toStdString()
                         << " holds no " << name.toStdString() << ".";
        QTemporaryDir dir;
        const QString path = TestDrawings::copy(source, dir.filePath(name));
        const QString refused
            = TestDrawings::copy(source, dir.filePath(QStringLiteral("x-") + name));
        ASSERT_EQ(linksWithin(path),
            (QStringList { QStringLiteral("Flow 2"), QStringLiteral("Flow 1") }));

        DirectApplicationFactory factory;
        auto application = factory.create(QStringLiteral("Visio.Application"));
        Automation::Document &document = application->documents().open(path);
        Automation::Page &page = document.pages().item(1);
        ASSERT_EQ(page.name(), QStringLiteral("Flow 1"));
        const std::vector<Automation::NameReference> carried
            = page.setName(QStringLiteral("Flux 1"));
        ASSERT_EQ(carried.size(), 1u);
        EXPECT_EQ(carried.front().page, QStringLiteral("Flow 2"));
        EXPECT_EQ(carried.front().cell, QStringLiteral("Hyperlink.OffPageConnector.SubAddress"));
        EXPECT_EQ(carried.front().after, QStringLiteral("Flux 1"));
        document.saveAs(path);
        document.close();

        Automation::Document &other = application->documents().open(refused);
        other.pages().item(1).setName(QStringLiteral("Flow 2"));
        try {
            other.saveAs(refused);
            ADD_FAILURE() << "two pages were named alike";
        } catch (const Failure &failure) {
            EXPECT_TRUE(failure.description().contains(QStringLiteral(
                "the pages \"Flow 1\" and \"Flow 2\" would both be named \"Flow 2\"")))
                << failure.description().toStdString();
        }
        other.close();
        application->quit();
        EXPECT_EQ(DrawingFixture::readFile(refused), DrawingFixture::readFile(source));

        const QStringList pages = IndependentReader::pageNames(path);
        EXPECT_EQ(pages,
            (QStringList { QStringLiteral("Flux 1"), QStringLiteral("Flow 2"),
                QStringLiteral("VBackground") }));
        EXPECT_EQ(linksWithin(path),
            (QStringList { QStringLiteral("Flow 2"), QStringLiteral("Flux 1") }));
        if (kindOf(DrawingFixture::readFile(path)) == Kind::Package) {
            const QByteArray bytes = DrawingFixture::readFile(path);
            EXPECT_TRUE(DrawingFixture::entry(bytes, QStringLiteral("docProps/app.xml"))
                            .contains("<vt:lpstr>Flux 1</vt:lpstr><vt:lpstr>Flow 2</vt:lpstr>"));
            EXPECT_TRUE(DrawingFixture::entry(bytes, QStringLiteral("visio/pages/pages.xml"))
                            .contains("Name='Flux 1' IsCustomName='1'"));
        }
    }
}
