#pragma once

#include "engine/model/automation.h"
#include "engine/model/binarydrawingsearch.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// A shape of an in-memory drawing. Its label in the transcript is "page/id".
struct FakeShape
{
    int id = 0;
    QString text;
    // The text-edit lock formula; empty when the shape has no lock cell of its own.
    QString lock;
    std::vector<FakeShape> members;

    bool operator==(const FakeShape &) const = default;
};

struct FakePage
{
    std::vector<FakeShape> shapes;

    bool operator==(const FakePage &) const = default;
};

struct FakeDrawing
{
    std::vector<FakePage> pages;

    bool operator==(const FakeDrawing &) const = default;
};

// An automation backend over drawings held in memory. It records every call that changes
// something or opens, saves, closes or ends something, one transcript line each:
//   create | hide | open /d/a.vsdx | lock 1/3 "0" | text 1/3 "Foo"->"Bar" | lock 1/3 "1"
//   | save /d/a.vsdx | close | quit
// and fails any operation chosen by its key (the line's first words, see failOn).
class FakeAutomation final : public Automation::ApplicationFactory
{
public:
    FakeAutomation();
    ~FakeAutomation() override;

    // Puts a drawing at a path, as if a file were there.
    void addFile(const QString &path, FakeDrawing drawing);
    // The drawing at a path as last saved (or as added).
    const FakeDrawing &file(const QString &path) const;
    bool hasFile(const QString &path) const;

    // Makes attach reach a running instance with this name; none runs by default.
    void setRunningInstance(std::optional<QString> name);
    // The settle time every created application reports.
    void setSettleSeconds(int seconds) { m_settleSeconds = seconds; }

    // Fails every later operation whose key is key or starts with key and a blank, with this
    // description. Keys: "create", "attach", "name", "hide", "open PATH", "active",
    // "pages", "shapes PAGE", "members LABEL", "characters LABEL", "read LABEL" (text read),
    // "text LABEL" (text write), "lockread LABEL", "lock LABEL" (lock write), "save PATH",
    // "close", "quit". A failed call shows in the transcript with " (failed)" behind it.
    void failOn(
        const QString &key, const QString &description = QStringLiteral("Simulated failure"));

    // Called with every line just after it is recorded; tests change the window's state here.
    void setListener(std::function<void(const QString &line)> listener)
    {
        m_listener = std::move(listener);
    }

    const QStringList &transcriptLines() const { return m_transcript; }
    // The lines joined with " | ".
    QString transcript() const;
    void clearTranscript() { m_transcript.clear(); }

    // Application objects created and not yet quit, and the most there ever were at once.
    int liveApplications() const { return m_liveApplications; }
    int mostLiveApplications() const { return m_mostLiveApplications; }

    std::unique_ptr<Automation::Application> create(const QString &progId) override;
    std::unique_ptr<Automation::Application> attach(const QString &progId) override;
    // None unless a test gives one.
    const BinaryDrawingSearch *binaryDrawings() const override { return m_binaryDrawings; }
    void setBinaryDrawings(const BinaryDrawingSearch *search) { m_binaryDrawings = search; }

    // Used by the fake's objects: fails the operation when asked to, else records line (when
    // not empty).
    void call(const QString &key, const QString &line = QString());
    // Fails the operation when asked to; records nothing otherwise.
    void check(const QString &key, const QString &line = QString());
    // Records line as failed and throws a Failure with the description.
    [[noreturn]] void fail(const QString &line, const QString &description);
    void store(const QString &path, const FakeDrawing &drawing) { m_files[path] = drawing; }
    void applicationQuit() { --m_liveApplications; }
    int settleSeconds() const { return m_settleSeconds; }

private:
    void record(const QString &line);

    struct FailRule
    {
        QString key;
        QString description;
    };

    QMap<QString, FakeDrawing> m_files;
    std::optional<QString> m_runningInstance;
    int m_settleSeconds = 0;
    std::vector<FailRule> m_failRules;
    std::function<void(const QString &)> m_listener;
    QStringList m_transcript;
    int m_liveApplications = 0;
    int m_mostLiveApplications = 0;
    const BinaryDrawingSearch *m_binaryDrawings = nullptr;
};

// Stands in for the reader of binary drawings: a path given texts is a binary drawing whose
// matches are those texts, one given a description is one that cannot be read, and any other
// is no binary drawing. Each search reads the pairs and the option, and records
// "search PATH find->replace ... (case)".
class FakeBinarySearch final : public BinaryDrawingSearch
{
public:
    // The texts are told as they are, marked binary; their replacements are the matches.
    void addDrawing(const QString &path, std::vector<TextChange> texts);
    void addDamaged(const QString &path, const QString &description);

    std::optional<BinaryMatches> search(
        const QString &path, const BinarySearchRequest &request) const override;

    const QStringList &searches() const { return m_searches; }

private:
    QMap<QString, std::vector<TextChange>> m_drawings;
    QMap<QString, QString> m_damaged;
    mutable QStringList m_searches;
};
