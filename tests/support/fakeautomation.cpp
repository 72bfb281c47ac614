/*
 * Backs automation tests with drawings held in memory. FakeAutomation hands out applications,
 * which open documents over a copy of a stored drawing; pages, shapes, lock cells and characters
 * then read and write that copy's FakeShape data by reference. Every operation goes through
 * FakeAutomation::call or check, which first applies the fail rules and then may append a
 * transcript line, so tests see both the order of operations and injected failures. A document's
 * edits reach the stored file map only when it is saved. FakeBinarySearch answers binary searches
 * from per-path tables and logs each request.
 */
#include "fakeautomation.h"

#include "core/failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Adds no escaping, so an embedded quote appears as is in the transcript.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Reads and writes one shape's lock string directly. A read is checked against fail rules under
// "lockread LABEL" but records nothing, because call gets no line. A write is recorded as lock
// LABEL "formula".
class FakeLockCell final : public Automation::Cell
{
public:
    FakeLockCell(FakeAutomation &fake, FakeShape &data, const QString &label)
        : m_fake(fake)
        , m_data(data)
        , m_label(label)
    { }

    QString formulaU() const override
    {
        m_fake.call(QStringLiteral("lockread ") + m_label);
        return m_data.lock;
    }

    void setFormulaU(const QString &formula) override
    {
        m_fake.call(QStringLiteral("lock ") + m_label,
            QStringLiteral("lock ") + m_label + QLatin1Char(' ') + quoted(formula));
        m_data.lock = formula;
    }

private:
    FakeAutomation &m_fake;
    FakeShape &m_data;
    // Refers to the owning FakeShapeObject's m_label. That object declares m_label before its lock
    // and characters members, so the string exists before they are built and lives exactly as long
    // as they do.
    const QString &m_label;
};

// Shape text works the same way: a read is checked under "read LABEL" without a transcript line,
// and a write records the old and new text. isInherited is always false, so every fake shape owns
// its text.
class FakeCharacters final : public Automation::Characters
{
public:
    FakeCharacters(FakeAutomation &fake, FakeShape &data, const QString &label)
        : m_fake(fake)
        , m_data(data)
        , m_label(label)
    { }

    QString text() const override
    {
        m_fake.call(QStringLiteral("read ") + m_label);
        return m_data.text;
    }

    void setText(const QString &text) override
    {
        // The call precedes the assignment, so when a fail rule throws, the shape keeps its old
        // text; the recorded line quotes the text from before the change.
        m_fake.call(QStringLiteral("text ") + m_label,
            QStringLiteral("text ") + m_label + QLatin1Char(' ') + quoted(m_data.text)
                + QStringLiteral("->") + quoted(text));
        m_data.text = text;
    }

    bool isInherited() const override { return false; }

private:
    FakeAutomation &m_fake;
    FakeShape &m_data;
    const QString &m_label;
};

// The fake's shapes and pages hold no cell values and no comments.
class FakeNoValues final : public Automation::TextValues
{
public:
    int count() const override { return 0; }
    // count is 0, so every index is out of range and item throws the same Invalid parameter
    // failure the shape and page collections use for a bad index.
    Automation::TextValue &item(int) override
    {
        throw Failure(QStringLiteral("Invalid parameter"));
    }
};

class FakeShapeObject;

// Builds one FakeShapeObject per FakeShape up front. Those objects keep references into the given
// vector, so it must not grow or shrink while they live.
class FakeShapes final : public Automation::Shapes
{
public:
    FakeShapes(FakeAutomation &fake, std::vector<FakeShape> &shapes, int page);

    int count() const override { return int(m_items.size()); }

    Automation::Shape &item(int index) override;

private:
    std::vector<std::unique_ptr<FakeShapeObject>> m_items;
};

class FakeShapeObject final : public Automation::Shape
{
public:
    // The label is page/id, e.g. "2/7" for shape id 7 on page 2. Member shapes are built from
    // data.members with the same page number, so nested shapes also carry their page in their
    // label.
    FakeShapeObject(FakeAutomation &fake, FakeShape &data, int page)
        : m_fake(fake)
        , m_id(data.id)
        , m_label(QString::number(page) + QLatin1Char('/') + QString::number(data.id))
        , m_members(fake, data.members, page)
        , m_lock(fake, data, m_label)
        , m_characters(fake, data, m_label)
    { }

    Automation::Shapes &shapes() override
    {
        m_fake.call(QStringLiteral("members ") + m_label);
        return m_members;
    }

    // Only the object section's text-edit lock cell is modeled. Any other cell both fails the test
    // and throws, so the code under test stops there.
    Automation::Cell &cellsSRC(int section, int row, int column) override
    {
        if (section != Automation::sectionObject || row != Automation::rowLock
            || column != Automation::cellLockTextEdit) {
            ADD_FAILURE() << "the fake knows only the text-edit lock cell";
            throw Failure(QStringLiteral("Unexpected cell"));
        }
        return m_lock;
    }

    Automation::Characters &characters() override
    {
        m_fake.call(QStringLiteral("characters ") + m_label);
        return m_characters;
    }

    int id() const override { return m_id; }
    // Derived from the id alone: id 7 gives "Sheet.7".
    QString name() const override { return QStringLiteral("Sheet.%1").arg(m_id); }
    Automation::TextValues &textCells(Automation::CellRows) override { return m_noValues; }
    Automation::TextValues &links() override { return m_noValues; }
    Automation::TextValue *nameValue() override { return nullptr; }

private:
    FakeAutomation &m_fake;
    const int m_id = 0;
    FakeNoValues m_noValues;
    const QString m_label;
    FakeShapes m_members;
    FakeLockCell m_lock;
    FakeCharacters m_characters;
};

FakeShapes::FakeShapes(FakeAutomation &fake, std::vector<FakeShape> &shapes, int page)
{
    for (FakeShape &shape : shapes)
        m_items.push_back(std::make_unique<FakeShapeObject>(fake, shape, page));
}

// Indices are one-based, so index 1 maps to m_items[0]; 0, or anything past count, throws Invalid
// parameter.
Automation::Shape &FakeShapes::item(int index)
{
    if (index < 1 || index > count())
        throw Failure(QStringLiteral("Invalid parameter"));
    return *m_items[size_t(index - 1)];
}

// Its number is its one-based position in the drawing and appears in its keys, "shapes N" and
// "name N", and in its shapes' labels. setName records the new name but changes no data and
// returns no references, so name() still gives "Page-N" afterwards.
class FakePageObject final : public Automation::Page
{
public:
    FakePageObject(FakeAutomation &fake, FakePage &data, int index)
        : m_fake(fake)
        , m_index(index)
        , m_shapes(fake, data.shapes, index)
    { }

    Automation::Shapes &shapes() override
    {
        m_fake.call(QStringLiteral("shapes ") + QString::number(m_index));
        return m_shapes;
    }

    QString name() const override { return QStringLiteral("Page-%1").arg(m_index); }

    std::vector<Automation::NameReference> setName(const QString &name) override
    {
        m_fake.call(QStringLiteral("name ") + QString::number(m_index),
            QStringLiteral("name ") + QString::number(m_index) + QLatin1Char(' ') + quoted(name));
        return {};
    }

    Automation::TextValues &comments() override { return m_noValues; }
    Automation::TextValues &textCells(Automation::CellRows) override { return m_noValues; }

private:
    FakeNoValues m_noValues;
    FakeAutomation &m_fake;
    int m_index;
    FakeShapes m_shapes;
};

class FakePages final : public Automation::Pages
{
public:
    FakePages(FakeAutomation &fake, FakeDrawing &drawing)
    {
        // The pre-increment numbers pages from 1, matching the one-based item indices.
        int index = 0;
        for (FakePage &page : drawing.pages)
            m_items.push_back(std::make_unique<FakePageObject>(fake, page, ++index));
    }

    int count() const override { return int(m_items.size()); }

    Automation::Page &item(int index) override
    {
        if (index < 1 || index > count())
            throw Failure(QStringLiteral("Invalid parameter"));
        return *m_items[size_t(index - 1)];
    }

private:
    std::vector<std::unique_ptr<FakePageObject>> m_items;
};

class FakeApplication;

// Copies the stored drawing into m_working when opened and builds its pages over that copy, so
// every edit lands in the copy. While saves are rehearsed, each save method returns before
// checking or recording, so it neither fails, nor leaves a line, nor changes stored files.
class FakeDocument final : public Automation::Document
{
public:
    FakeDocument(
        FakeAutomation &fake, FakeApplication &application, QString path, FakeDrawing drawing)
        : m_fake(fake)
        , m_application(application)
        , m_path(std::move(path))
        , m_working(std::move(drawing))
        , m_pages(fake, m_working)
    { }

    Automation::Pages &pages() override
    {
        m_fake.call(QStringLiteral("pages"));
        return m_pages;
    }

    void rehearseSaves(bool rehearse) override { m_rehearse = rehearse; }

    void saveAs(const QString &path) override
    {
        if (m_rehearse)
            return;
        m_fake.call(QStringLiteral("save ") + path, QStringLiteral("save ") + path);
        m_fake.store(path, m_working);
    }

    void saveCopy(const QString &path, bool replaceFile) override
    {
        if (m_rehearse)
            return;
        const QString call = QStringLiteral("save copy ") + path
            + (replaceFile ? QStringLiteral(" replacing") : QString());
        m_fake.call(call, call);
        m_fake.store(path, m_working);
    }

    // When the working copy equals the stored file, nothing is written, not even the backup.
    // Otherwise the stored drawing goes to backupPath first, and then the working copy replaces
    // it. The call is recorded either way.
    void saveKeepingBackup(const QString &backupPath) override
    {
        if (m_rehearse)
            return;
        m_fake.call(QStringLiteral("save keeping ") + backupPath,
            QStringLiteral("save keeping ") + backupPath);
        if (saved())
            return;
        m_fake.store(backupPath, m_fake.file(m_path));
        m_fake.store(m_path, m_working);
    }

    // Compares deeply through the defaulted equality of the Fake structs. A missing stored file
    // fails the test and compares against an empty drawing.
    bool saved() const override { return m_fake.file(m_path) == m_working; }

    Automation::TextValues &textCells(Automation::CellRows) override { return m_noValues; }
    Automation::TextValues &properties() override { return m_noValues; }
    Automation::TextValues &headerFooter() override { return m_noValues; }

    void close() override;

private:
    FakeNoValues m_noValues;
    FakeAutomation &m_fake;
    FakeApplication &m_application;
    QString m_path;
    // The open copy; the stored drawing changes only on save.
    FakeDrawing m_working;
    // Built over m_working, which is declared earlier and so constructed first; the page objects
    // keep references into it.
    FakePages m_pages;
    bool m_rehearse = false;
};

// Opened documents stay in m_opened for the collection's lifetime, even after close, so references
// handed out stay valid.
class FakeDocuments final : public Automation::Documents
{
public:
    FakeDocuments(FakeAutomation &fake, FakeApplication &application)
        : m_fake(fake)
        , m_application(application)
    { }

    Automation::Document &open(const QString &path) override;

private:
    FakeAutomation &m_fake;
    FakeApplication &m_application;
    std::vector<std::unique_ptr<FakeDocument>> m_opened;
};

// attached marks an application reached through attach; such an application is never counted as
// live.
class FakeApplication final : public Automation::Application
{
public:
    FakeApplication(FakeAutomation &fake, QString name, bool attached)
        : m_fake(fake)
        , m_name(std::move(name))
        , m_attached(attached)
        , m_documents(fake, *this)
    { }

    QString name() const override
    {
        m_fake.call(QStringLiteral("name"));
        return m_name;
    }

    void setVisible(bool visible) override
    {
        const QString line = visible ? QStringLiteral("show") : QStringLiteral("hide");
        m_fake.call(line, line);
    }

    Automation::Documents &documents() override { return m_documents; }

    Automation::Document &activeDocument() override
    {
        m_fake.call(QStringLiteral("active"));
        if (!m_active)
            throw Failure(objectNotSetDescription());
        return *m_active;
    }

    // Only a created application lowers the live count, and only on its first quit; later quits
    // are still recorded.
    void quit() override
    {
        m_fake.call(QStringLiteral("quit"), QStringLiteral("quit"));
        if (!m_attached && !m_quit)
            m_fake.applicationQuit();
        m_quit = true;
    }

    int settleSeconds() const override { return m_fake.settleSeconds(); }

    void setActive(FakeDocument *document) { m_active = document; }
    FakeDocument *active() const { return m_active; }

private:
    FakeAutomation &m_fake;
    QString m_name;
    bool m_attached;
    bool m_quit = false;
    FakeDocuments m_documents;
    FakeDocument *m_active = nullptr;
};

// Clears the application's active document only when it is this one; the document object itself
// stays alive.
void FakeDocument::close()
{
    m_fake.call(QStringLiteral("close"), QStringLiteral("close"));
    if (m_application.active() == this)
        m_application.setActive(nullptr);
}

// Fail rules are checked before the file lookup, so a rule on "open PATH" wins over File not
// found, and a missing file is recorded as "open PATH (failed)". Only after the call succeeds is a
// document built from a copy of the stored drawing and made active.
Automation::Document &FakeDocuments::open(const QString &path)
{
    const QString key = QStringLiteral("open ") + path;
    m_fake.check(key, key);
    if (!m_fake.hasFile(path))
        m_fake.fail(key, QStringLiteral("File not found"));
    m_fake.call(key, key);
    m_opened.push_back(
        std::make_unique<FakeDocument>(m_fake, m_application, path, m_fake.file(path)));
    m_application.setActive(m_opened.back().get());
    return *m_opened.back();
}

} // namespace

FakeAutomation::FakeAutomation() = default;
FakeAutomation::~FakeAutomation() = default;

void FakeAutomation::addFile(const QString &path, FakeDrawing drawing)
{
    m_files[path] = std::move(drawing);
}

// An unknown path fails the test but returns a shared empty drawing instead of throwing, so the
// test goes on and can report more.
const FakeDrawing &FakeAutomation::file(const QString &path) const
{
    const auto found = m_files.constFind(path);
    if (found == m_files.constEnd()) {
        ADD_FAILURE() << "no drawing at " << path.toStdString();
        static const FakeDrawing none;
        return none;
    }
    return *found;
}

bool FakeAutomation::hasFile(const QString &path) const
{
    return m_files.contains(path);
}

void FakeAutomation::setRunningInstance(std::optional<QString> name)
{
    m_runningInstance = std::move(name);
}

// Rules accumulate; check walks them in the order added and throws on the first match.
void FakeAutomation::failOn(const QString &key, const QString &description)
{
    m_failRules.push_back({ key, description });
}

QString FakeAutomation::transcript() const
{
    return m_transcript.join(QStringLiteral(" | "));
}

// A fail rule on create throws before the live count changes; otherwise the count and its peak
// rise before the application is returned.
std::unique_ptr<Automation::Application> FakeAutomation::create(const QString &progId)
{
    EXPECT_EQ(progId, QStringLiteral("Visio.Application"));
    call(QStringLiteral("create"), QStringLiteral("create"));
    ++m_liveApplications;
    m_mostLiveApplications = std::max(m_mostLiveApplications, m_liveApplications);
    return std::make_unique<FakeApplication>(*this, QStringLiteral("Microsoft Visio"), false);
}

// A rule on attach is checked first, and with no running instance set, attach fails as if none
// were running. The returned application carries the instance's name and is marked attached.
std::unique_ptr<Automation::Application> FakeAutomation::attach(const QString &progId)
{
    EXPECT_EQ(progId, QStringLiteral("Visio.Application"));
    check(QStringLiteral("attach"), QStringLiteral("attach"));
    if (!m_runningInstance)
        fail(QStringLiteral("attach"), QStringLiteral("ActiveX component can't create object"));
    call(QStringLiteral("attach"), QStringLiteral("attach"));
    return std::make_unique<FakeApplication>(*this, *m_runningInstance, true);
}

void FakeAutomation::call(const QString &key, const QString &line)
{
    check(key, line);
    if (!line.isEmpty())
        record(line);
}

void FakeAutomation::check(const QString &key, const QString &line)
{
    for (const FailRule &rule : m_failRules) {
        // A rule matches the whole key, or the key followed by a blank. So a rule on "save" also
        // catches "save copy PATH" and "save keeping PATH", but a rule on "text" does not catch a
        // key like "textual". When no line is given, the failed transcript line shows the key, so
        // silent reads appear once they fail.
        if (key == rule.key || key.startsWith(rule.key + QLatin1Char(' ')))
            fail(line.isEmpty() ? key : line, rule.description);
    }
}

void FakeAutomation::fail(const QString &line, const QString &description)
{
    record(line + QStringLiteral(" (failed)"));
    throw Failure(description);
}

void FakeAutomation::record(const QString &line)
{
    // The listener runs after the line is appended, so it already sees this line in the
    // transcript.
    m_transcript << line;
    if (m_listener)
        m_listener(line);
}

void FakeBinarySearch::addDrawing(const QString &path, std::vector<TextChange> texts)
{
    // Each text is marked binary and given this path as its file; a second call for the same path
    // replaces the earlier texts.
    for (TextChange &text : texts) {
        text.file = path;
        text.binary = true;
    }
    m_drawings[path] = std::move(texts);
}

void FakeBinarySearch::addDamaged(const QString &path, const QString &description)
{
    m_damaged[path] = description;
}

// A path in neither table is no binary drawing: it returns nullopt and is not logged. Otherwise
// the request is logged before a damaged path throws, so failed reads still show in searches. The
// count is the sum of the replacements: texts with 2 and 3 replacements give 5.
std::optional<BinaryMatches> FakeBinarySearch::search(
    const QString &path, const BinarySearchRequest &request) const
{
    if (!m_drawings.contains(path) && !m_damaged.contains(path))
        return std::nullopt;
    QString line = QStringLiteral("search ") + path;
    for (const auto &[findText, replacement] : request.pairs())
        line += QLatin1Char(' ') + findText + QStringLiteral("->") + replacement;
    if (request.matchCase())
        line += QStringLiteral(" (case)");
    m_searches << line;
    if (m_damaged.contains(path))
        throw Failure(m_damaged.value(path));
    BinaryMatches found;
    found.texts = m_drawings.value(path);
    for (const TextChange &text : found.texts)
        found.count += text.replacements;
    return found;
}
