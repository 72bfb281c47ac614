#include "visio1.h"

#include "automation.h"
#include "errorreport.h"
#include "failure.h"
#include "pause.h"
#include "prompter.h"
#include "replacetext.h"
#include "setssource.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace {

// The statement numbers of a text step: the pair uses matchCase and text; the sets variant
// also reads the number of sets first.
struct TextStepLines
{
    int setCount;
    int matchCase;
    int text;
};

// The statement numbers of a visited shape or member, in the order they are written.
struct ShapeLines
{
    int lockRead;
    int unlock;
    int characters;
    int textTest;
    TextStepLines textStep;
    int restoreLock;
};

// The statement numbers of one document procedure. The shape's lock is put back after its
// members, so its restoreLock comes after the member walk.
struct Listing
{
    int create;
    int hide;
    int open;
    int pause;
    int pages;
    int shapes;
    ShapeLines shape;
    int members;
    ShapeLines member;
    int nextMember;
    int nextShape;
    int nextPage;
    int save;
    int close;
    int quit;
};

constexpr Listing pairListing{
    100, 102, 104, 106, 108, 110,
    {112, 114, 116, 118, {0, 120, 122}, 142},
    124,
    {126, 128, 130, 132, {0, 134, 136}, 138},
    140, 144, 146, 148, 150, 152,
};

constexpr Listing setsListing{
    100, 102, 104, 106, 108, 110,
    {112, 114, 116, 118, {120, 122, 124}, 146},
    126,
    {128, 130, 132, 134, {136, 138, 140}, 142},
    144, 148, 150, 152, 154, 156,
};

// What advancing a walk says when the walk never started.
QString loopNotInitializedDescription()
{
    return QStringLiteral("For loop not initialized");
}

QString missingListEntryDescription()
{
    return QStringLiteral("Invalid property array index");
}

Automation::Cell &lockCell(Automation::Shape *shape)
{
    return required(shape).cellsSRC(Automation::sectionObject, Automation::rowLock,
                                    Automation::cellLockTextEdit);
}

// The walk of one drawing shared by both procedures; they differ in their text step and
// their statement numbers.
class DocumentWalk
{
public:
    using TextStep = std::function<void(Automation::Characters *, const TextStepLines &)>;

    DocumentWalk(const QString &procedure, const Listing &listing, const DocumentContext &context,
                 const DocumentOptions &options)
        : m_p(context.prompter, QStringLiteral("Visio1"), procedure), m_listing(listing),
          m_context(context), m_options(options)
    {}

    ReportingProcedure &procedure() { return m_p; }

    // Replaces in the characters' text and writes the result back, also when nothing matched.
    void replaceIn(Automation::Characters *characters, const QString &findText,
                   const QString &replacement, bool exact)
    {
        Automation::Characters &target = required(characters);
        const ReplaceResult result = replaceText(target.text(), findText, replacement,
                                                 exact ? Qt::CaseSensitive : Qt::CaseInsensitive);
        target.setText(result.text);
        m_replacements += result.count;
    }

    DocumentResult run(const QString &path, const TextStep &textStep)
    {
        m_textStep = textStep;
        const Listing &l = m_listing;
        std::unique_ptr<Automation::Application> application;
        Automation::Document *document = nullptr;

        m_p.step(l.create, [&] { application = m_context.factory.create(Visio1::visioProgId()); });
        m_p.step(l.hide, [&] { required(application.get()).setVisible(false); });
        m_p.step(l.open, [&] { document = &required(application.get()).documents().open(path); });
        m_p.step(l.pause, [&] {
            Main::Pause(required(application.get()).settleSeconds(), m_context.waiter);
        });
        walk(l.pages, l.nextPage, [&]() -> Automation::Pages & { return required(document).pages(); },
             [&](Automation::Page *page) {
                 walk(l.shapes, l.nextShape,
                      [&]() -> Automation::Shapes & { return required(page).shapes(); },
                      [&](Automation::Shape *shape) { visit(shape, 0); });
             });
        if (m_options.save) {
            m_p.step(l.save, [&] { required(application.get()).activeDocument().saveAs(path); });
        }
        m_p.step(l.close, [&] { required(document).close(); });
        m_p.step(l.quit, [&] { required(application.get()).quit(); });
        return {m_replacements, m_p.failureCount()};
    }

private:
    // Walks a collection item by item. When the collection cannot be had, the body still runs
    // once with no current item, and advancing then fails and ends the walk.
    template<typename CollectionOf, typename Body>
    void walk(int startLine, int nextLine, CollectionOf collectionOf, Body body)
    {
        using Collection = std::remove_reference_t<decltype(collectionOf())>;
        using Item = std::remove_reference_t<decltype(std::declval<Collection &>().item(1))>;
        Collection *collection = nullptr;
        Item *current = nullptr;
        int index = 1;
        const bool started = m_p.step(startLine, [&] {
            collection = &collectionOf();
            if (collection->count() >= 1)
                current = &collection->item(1);
        });
        if (started && !current)
            return;
        for (;;) {
            body(current);
            current = nullptr;
            const bool advanced = m_p.step(nextLine, [&] {
                if (!started)
                    throw Failure(loopNotInitializedDescription());
                ++index;
                if (index <= collection->count())
                    current = &collection->item(index);
            });
            if (!advanced || !current)
                return;
        }
    }

    // Unlocks the shape's text, runs the text step on a non-empty text, visits the members
    // and puts the lock formula back as it was.
    void visit(Automation::Shape *shape, int depth)
    {
        const ShapeLines &lines = depth == 0 ? m_listing.shape : m_listing.member;
        QString savedLock;
        bool lockKnown = false;
        m_p.step(lines.lockRead, [&] {
            savedLock = lockCell(shape).formulaU();
            lockKnown = true;
        });
        m_p.step(lines.unlock, [&] { lockCell(shape).setFormulaU(QStringLiteral("0")); });
        Automation::Characters *characters = nullptr;
        m_p.step(lines.characters, [&] { characters = &required(shape).characters(); });
        bool hasText = false;
        // A failed test goes on into the steps it guards.
        if (!m_p.step(lines.textTest, [&] { hasText = !required(characters).text().isEmpty(); })
            || hasText) {
            m_textStep(characters, lines.textStep);
        }
        // Deeper members are visited only on request, and never below a missing member.
        if (depth == 0 || (m_options.allLevels && shape)) {
            walk(m_listing.members, m_listing.nextMember,
                 [&]() -> Automation::Shapes & { return required(shape).shapes(); },
                 [&](Automation::Shape *member) { visit(member, depth + 1); });
        }
        // When the old formula could not be read, locking is the safe guess.
        m_p.step(lines.restoreLock, [&] {
            lockCell(shape).setFormulaU(lockKnown ? savedLock : QStringLiteral("1"));
        });
    }

    ReportingProcedure m_p;
    const Listing &m_listing;
    const DocumentContext &m_context;
    DocumentOptions m_options;
    TextStep m_textStep;
    int m_replacements = 0;
};

QString requiredEntry(const std::optional<QString> &entry)
{
    if (!entry)
        throw Failure(missingListEntryDescription());
    return *entry;
}

} // namespace

namespace Visio1 {

QString visioProgId()
{
    return QStringLiteral("Visio.Application");
}

DocumentResult ReplaceByFileXY(const QString &path, const QString &findText,
                               const QString &replaceText, const DocumentContext &context,
                               const DocumentOptions &options)
{
    DocumentWalk walk(QStringLiteral("ReplaceByFileXY"), pairListing, context, options);
    ReportingProcedure &p = walk.procedure();
    return walk.run(path, [&](Automation::Characters *characters, const TextStepLines &lines) {
        // A failed read of the option leads to the exact comparison.
        bool exact = true;
        p.step(lines.matchCase, [&] { exact = context.matchCase(); });
        p.step(lines.text, [&] { walk.replaceIn(characters, findText, replaceText, exact); });
    });
}

DocumentResult ReplaceByFileXYCombo(const QString &path, const SetsSource &sets,
                                    const DocumentContext &context, const DocumentOptions &options)
{
    DocumentWalk walk(QStringLiteral("ReplaceByFileXYCombo"), setsListing, context, options);
    ReportingProcedure &p = walk.procedure();
    return walk.run(path, [&](Automation::Characters *characters, const TextStepLines &lines) {
        int count = 0;
        p.step(lines.setCount, [&] { count = sets.count(); });
        for (int index = 0; index < count; ++index) {
            bool exact = true;
            p.step(lines.matchCase, [&] { exact = context.matchCase(); });
            p.step(lines.text, [&] {
                // A missing shape is reported before a missing list entry.
                Automation::Characters &target = required(characters);
                const QString findText = requiredEntry(sets.findText(index));
                const QString replacement = requiredEntry(sets.replaceText(index));
                walk.replaceIn(&target, findText, replacement, exact);
            });
        }
    });
}

bool CancelIfVisioOpen(Automation::ApplicationFactory &factory, Prompter &prompter,
                       const QString &applicationTitle)
{
    if (!IsVisioRunning(factory))
        return false;
    const MessageAnswer answer = prompter.message(
        applicationTitle,
        QStringLiteral("Visio may be open. It is recommended that you close Visio first.\r\n\r\n"
                       "Would you like to proceed anyway?"),
        MessageButtons::YesNo, MessageIcon::None);
    return answer != MessageAnswer::Yes;
}

bool IsVisioRunning(Automation::ApplicationFactory &factory)
{
    std::unique_ptr<Automation::Application> running;
    try {
        running = factory.attach(visioProgId());
    } catch (...) {
        // Nothing runs: that is the answer, not a failure.
        return false;
    }
    // The instance is only looked at and released, never quit.
    return running && running->name() == QLatin1String("Microsoft Visio");
}

} // namespace Visio1
