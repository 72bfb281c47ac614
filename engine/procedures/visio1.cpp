#include "engine/procedures/visio1.h"

#include "core/errorreport.h"
#include "core/failure.h"
#include "core/prompter.h"
#include "engine/model/automation.h"
#include "engine/model/binarydrawingsearch.h"
#include "engine/model/headerfootertext.h"
#include "engine/model/replacetext.h"
#include "engine/model/textmatch.h"
#include "engine/procedures/pause.h"
#include "sets/setssource.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace {

Automation::Cell &lockCell(Automation::Shape *shape)
{
    return required(shape).cellsSRC(
        Automation::sectionObject, Automation::rowLock, Automation::cellLockTextEdit);
}

QString unlocked()
{
    return QStringLiteral("0");
}

// The formula to put back: the one read before unlocking, or, when it could not be read,
// the locked state as the safe guess.
// Keeps the document where the options say: in place, in place after a backup, or at another
// path when it changed. Returns true when a file was written.
bool keepDocument(
    Automation::Document &document, const QString &path, const DocumentOptions &options)
{
    const bool changed = !document.saved();
    if (!options.saveTo.isEmpty()) {
        if (!changed)
            return false;
        const QFileInfo target(options.saveTo);
        if (target.exists() && target.canonicalFilePath() == QFileInfo(path).canonicalFilePath())
            throw Failure(QStringLiteral("\"%1\" would be written over itself; it has not been "
                                         "changed.")
                              .arg(target.fileName()));
        const QString folder = QFileInfo(options.saveTo).absolutePath();
        if (options.save && !QDir().mkpath(folder))
            throw Failure(QStringLiteral("The folder \"%1\" could not be made.").arg(folder));
        document.saveCopy(options.saveTo, options.replaceSaveTo);
    } else if (!options.backupPath.isEmpty()) {
        document.saveKeepingBackup(options.backupPath);
    } else {
        document.saveAs(path);
    }
    return changed;
}

// True for a lock formula the drawing guards (GUARD(...)): the drawing's author meant it to
// stay, and the shape's text with it.
bool isGuarded(const QString &formula)
{
    QString bare = formula.trimmed();
    if (bare.startsWith(QLatin1Char('=')))
        bare = bare.mid(1).trimmed();
    return bare.startsWith(QLatin1String("GUARD("), Qt::CaseInsensitive);
}

QString restoredLock(const std::optional<QString> &saved)
{
    return saved.value_or(QStringLiteral("1"));
}

QString requiredEntry(const std::optional<QString> &entry)
{
    if (!entry)
        throw Failure(QStringLiteral("Invalid property array index"));
    return *entry;
}

// The objects and counters one document procedure works with, and the walk both share.
class DocumentSteps
{
public:
    // The find/replace pairs in the order they apply, read anew for every value outside
    // shape text.
    using Pairs = std::function<std::vector<std::pair<QString, QString>>()>;

    // The statement numbers of the steps for places beyond shape text.
    struct PlaceLines
    {
        int pageName;
        int comments;
        int pageCells;
        int document;
    };

    DocumentSteps(const QString &procedure, const DocumentContext &context,
        const DocumentOptions &options = {}, QString path = {}, Pairs pairs = {},
        PlaceLines placeLines = {})
        : p(context.prompter, QStringLiteral("Visio1"), procedure)
        , m_context(context)
        , m_options(options)
        , m_path(std::move(path))
        , m_pairs(std::move(pairs))
        , m_placeLines(placeLines)
    {
        if (m_options.approved) {
            const std::vector<ApprovedText> &texts = *m_options.approved;
            m_approvedUsed.assign(texts.size(), false);
            for (size_t index = 0; index < texts.size(); ++index) {
                const ApprovedText &text = texts[index];
                m_approvedAt[approvalKey(text.page, text.shapeId, text.place, text.cell)].push_back(
                    index);
            }
        }
    }

    void create() { m_application = m_context.factory.create(Visio1::visioProgId()); }
    Automation::Application &application() { return required(m_application.get()); }
    void open(const QString &path) { m_document = &application().documents().open(path); }
    Automation::Document &document() { return required(m_document); }
    void pause() { Main::Pause(application().settleSeconds(), m_context.waiter); }

    // Replaces in the characters' text and writes the result back, also when nothing matched.
    void replaceIn(Automation::Characters *characters, const QString &findText,
        const QString &replacement, bool exact)
    {
        if (m_leftUnchanged)
            return;
        Automation::Characters &target = required(characters);
        const ReplaceResult result = applyMatch(
            match(findText, replacement, exact), target.text(), TextPlace::ShapeText, m_shape, {});
        target.setReplacedText(result.text, result.spans);
        m_replacements += result.count;
        m_byPlace[size_t(TextPlace::ShapeText)] += result.count;
    }

    // True when a pair may match the text whatever the case option: a match under the exact
    // comparison is one under the other too. True as well when that cannot be told, so that
    // the text step meets the failure and reports it.
    bool mayMatch(Automation::Characters &characters)
    {
        try {
            const QString text = characters.text();
            for (const auto &[findText, replacement] : m_pairs()) {
                if (!m_probe
                    || !m_probe->sameAs(
                        findText, replacement, Qt::CaseInsensitive, m_options.match))
                    m_probe = TextMatch::shared(
                        findText, replacement, Qt::CaseInsensitive, m_options.match);
                if (m_probe->apply(text).count > 0)
                    return true;
            }
            return false;
        } catch (const Failure &) {
            return true;
        }
    }

    // The pair as a match, compiled once for the run's texts.
    const TextMatch &match(const QString &findText, const QString &replacement, bool exact)
    {
        const Qt::CaseSensitivity sensitivity = exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
        if (!m_match || !m_match->sameAs(findText, replacement, sensitivity, m_options.match))
            m_match = TextMatch::shared(findText, replacement, sensitivity, m_options.match);
        return *m_match;
    }

    // Applies every pair to the value and writes the result; an inherited value is only told.
    void replaceInValue(Automation::TextValue &value, TextPlace place, Automation::Shape *shape)
    {
        if (m_leftUnchanged)
            return;
        const QString before = value.text();
        if (!approves(place, shape, value.name(), before))
            return;
        QString text = before;
        int count = 0;
        for (const auto &[findText, replacement] : m_pairs()) {
            const TextMatch &pair = match(findText, replacement, m_context.matchCase());
            const auto apply = [&](const QString &plain) {
                return applyMatch(pair, plain, place, shape, value.name());
            };
            // Header and footer texts are matched around their escape codes, never across one.
            const ReplaceResult result = place == TextPlace::Headers
                ? HeaderFooterText::replace(text, apply)
                : apply(text);
            text = result.text;
            count += result.count;
        }
        checkApprovedAfter(text, place, shape, value.name());
        if (count == 0 || m_leftUnchanged)
            return;
        TextChange change = changeAt(place, shape);
        change.cell = value.name();
        change.before = before;
        change.after = text;
        change.replacements = count;
        if (value.isInherited()) {
            ++m_inheritedLeftAlone;
            change.inherited = true;
            change.leftAlone = true;
        } else {
            value.setText(text);
            change.leftToCompute = value.valuesLeftToCompute();
            m_leftToCompute += change.leftToCompute;
            m_replacements += count;
            m_byPlace[size_t(place)] += count;
        }
        tell(std::move(change));
    }

    // The data rows and user-defined cells of a shape, or of a page or document sheet, as far
    // as the options ask for them.
    template<typename Holder> void replaceInCells(Holder &holder, Automation::Shape *shape)
    {
        const std::pair<TextPlace, Automation::CellRows> kinds[]
            = { { TextPlace::ShapeData, Automation::CellRows::ShapeData },
                  { TextPlace::UserCells, Automation::CellRows::UserDefined } };
        for (const auto &[place, rows] : kinds) {
            if (m_options.searches(place))
                replaceInValues(holder.textCells(rows), place, shape);
        }
    }

    void replaceInValues(Automation::TextValues &values, TextPlace place, Automation::Shape *shape)
    {
        for (int index = 1; index <= values.count(); ++index)
            replaceInValue(values.item(index), place, shape);
    }

    // The shape's cells, hyperlinks and name, as far as the options ask for them.
    void replaceInShapeValues(Automation::Shape *shape)
    {
        Automation::Shape &target = required(shape);
        replaceInCells(target, shape);
        if (m_options.searches(TextPlace::Links))
            replaceInValues(target.links(), TextPlace::Links, shape);
        if (m_options.searches(TextPlace::ShapeNames)) {
            if (Automation::TextValue *name = target.nameValue())
                replaceInValue(*name, TextPlace::ShapeNames, shape);
        }
    }

    // True when the options ask for a place a shape holds besides its text.
    bool searchesShapeValues() const
    {
        return m_options.searches(TextPlace::ShapeData) || m_options.searches(TextPlace::UserCells)
            || m_options.searches(TextPlace::Links) || m_options.searches(TextPlace::ShapeNames);
    }

    // Everything on the page outside its shapes that the options ask for: its sheet's cells,
    // its comments and its name, named in changes by the name the page had before.
    void replaceOnPage(Automation::Page *page)
    {
        if (m_options.searches(TextPlace::ShapeData) || m_options.searches(TextPlace::UserCells))
            p.step(m_placeLines.pageCells, [&] { replaceInCells(required(page), nullptr); });
        if (m_options.searches(TextPlace::Comments)) {
            p.step(m_placeLines.comments, [&] {
                Automation::TextValues &comments = required(page).comments();
                for (int index = 1; index <= comments.count(); ++index)
                    replaceInValue(comments.item(index), TextPlace::Comments, nullptr);
            });
        }
        if (m_options.searches(TextPlace::PageNames)) {
            p.step(m_placeLines.pageName, [&] {
                PageNameValue name(required(page));
                replaceInValue(name, TextPlace::PageNames, nullptr);
                tellCarried(name.carried());
            });
        }
    }

    // What the document holds outside its pages: its sheet's cells, its properties and its
    // header and footer, as far as the options ask for them.
    void replaceInDocument()
    {
        const bool cells
            = m_options.searches(TextPlace::ShapeData) || m_options.searches(TextPlace::UserCells);
        const bool properties = m_options.searches(TextPlace::Properties);
        const bool headers = m_options.searches(TextPlace::Headers);
        if (!cells && !properties && !headers)
            return;
        enterPage(nullptr);
        p.step(m_placeLines.document, [&] {
            Automation::Document &target = document();
            if (cells)
                replaceInCells(target, nullptr);
            if (properties)
                replaceInValues(target.properties(), TextPlace::Properties, nullptr);
            if (headers)
                replaceInValues(target.headerFooter(), TextPlace::Headers, nullptr);
        });
    }

    // Notes the name of the page whose shapes come next, for the changes to name.
    void enterPage(Automation::Page *page)
    {
        m_page = page;
        m_pageName.clear();
        if (page
            && (m_options.observer || m_options.approved
                || m_options.places != DocumentOptions::placeBit(TextPlace::ShapeText))) {
            try {
                m_pageName = page->name();
            } catch (const Failure &) {
                // A page whose name cannot be read is named by nothing in the changes.
            }
        }
    }

    // Walks a collection item by item: startLine gets the collection and its first item,
    // nextLine the following ones. When the collection cannot be had, the body still runs
    // once with no current item, and advancing then fails and ends the walk.
    template<typename CollectionOf, typename Body>
    void walk(int startLine, int nextLine, CollectionOf collectionOf, const Body &body)
    {
        using Collection = std::remove_reference_t<decltype(collectionOf())>;
        using Item = std::remove_reference_t<decltype(std::declval<Collection &>().item(1))>;
        Collection *collection = nullptr;
        Item *current = nullptr;
        int index = 1;
        const bool started = p.step(startLine, [&] {
            collection = &collectionOf();
            if (collection->count() >= 1)
                current = &collection->item(1);
        });
        if (started && !current)
            return;
        for (;;) {
            body(current);
            current = nullptr;
            const bool advanced = p.step(nextLine, [&] {
                if (!started)
                    throw Failure(
                        QStringLiteral("For loop not initialized"), FailureKind::Consequence);
                ++index;
                if (index <= collection->count())
                    current = &collection->item(index);
            });
            if (!advanced || !current)
                return;
        }
    }

    // The statement numbers of the steps around one shape's text; they differ between a
    // page's shape and a member, and between the procedures.
    struct ShapeLines
    {
        int characters;
        int hasText;
        int readLock;
        int unlock;
        int restore;
        // The step for the shape's data, user-defined cells, hyperlinks and name, when the
        // options ask for them.
        int cells = 0;
    };

    // Hands the shape's characters to edit, unlocked, when its text may change (or when that
    // could not be told), visits its members, and puts the lock formula read first back. A
    // text that cannot change is only read, which needs no unlocking; a guarded lock is left
    // alone with its text, and counted.
    void visitShape(Automation::Shape *shape, const ShapeLines &lines,
        const std::function<void(Automation::Characters *)> &edit,
        const std::function<void()> &visitMembers)
    {
        // The lock guards the shape's text only: where the text is not searched, the shape's
        // lock is neither read nor touched.
        const bool text = m_options.searches(TextPlace::ShapeText);
        std::optional<QString> lock;
        bool lockOpened = false;
        m_approvedIndex.reset();
        if (text) {
            Automation::Characters *characters = nullptr;
            p.step(lines.characters, [&] { characters = &required(shape).characters(); });
            bool hasText = false;
            const bool told
                = p.step(lines.hasText, [&] { hasText = !required(characters).text().isEmpty(); });
            // Only an approved text is edited; when its text cannot be read the step meets that.
            const bool approved = !told || approvesText(shape, *characters);
            if (!told || (hasText && approved && mayMatch(*characters))) {
                bool guarded = false;
                p.step(lines.readLock, [&] {
                    lock = lockCell(shape).formulaU();
                    guarded = isGuarded(*lock);
                });
                if (guarded) {
                    ++m_guardedShapes;
                    m_approvedIndex.reset();
                } else {
                    lockOpened = true;
                    p.step(lines.unlock, [&] { lockCell(shape).setFormulaU(unlocked()); });
                    m_shape = shape;
                    editObserved(shape, characters, edit);
                    m_shape = nullptr;
                }
            }
            if (m_approvedIndex) {
                QString after;
                try {
                    after = required(characters).text();
                } catch (const Failure &) {
                    // Not what was approved either.
                }
                checkApprovedAfter(after, TextPlace::ShapeText, shape, {});
            }
        }
        if (lines.cells && searchesShapeValues())
            p.step(lines.cells, [&] { replaceInShapeValues(shape); });
        visitMembers();
        if (lockOpened)
            p.step(lines.restore, [&] { lockCell(shape).setFormulaU(restoredLock(lock)); });
    }

    // Fails, naming the drawing, when guarded shapes that may have matched were left as they
    // are: one report for the drawing, however many shapes.
    void reportGuardedShapes() const
    {
        if (m_guardedShapes == 0)
            return;
        const QString name = QFileInfo(m_path).fileName();
        throw Failure(m_guardedShapes == 1
                ? QStringLiteral("1 shape of \"%1\" is guarded and was left unchanged: its "
                                 "text-edit lock is held by a GUARD formula.")
                      .arg(name)
                : QStringLiteral("%1 shapes of \"%2\" are guarded and were left unchanged: "
                                 "their text-edit locks are held by GUARD formulas.")
                      .arg(m_guardedShapes)
                      .arg(name));
    }

    // Fails, naming each text, when approved texts did not change as approved: ones changed
    // since they were listed, left as they are, and ones the run would have made into another
    // text than the one approved, which leave the whole drawing as it is.
    void reportApproval() const
    {
        QStringList texts;
        if (m_leftUnchanged) {
            texts = m_afterMismatches;
        } else if (m_options.approved) {
            for (size_t index = 0; index < m_approvedUsed.size(); ++index) {
                if (!m_approvedUsed[index]) {
                    const ApprovedText &text = (*m_options.approved)[index];
                    texts << describeText(text.place, text.page, text.shapeId, text.shapeName,
                                 text.cell, !text.page.isEmpty())
                            + QStringLiteral(" changed since the preview and was left as it is");
                }
            }
        }
        if (texts.isEmpty())
            return;
        const QString name = QFileInfo(m_path).fileName();
        QString message = QStringLiteral("\"%1\": ").arg(name);
        message += texts.size() == 1 ? texts.first() + QLatin1Char('.')
                                     : QStringLiteral("%1 approved texts did not change as "
                                                      "approved:\r\n")
                                           .arg(texts.size())
                + texts.join(QStringLiteral(";\r\n")) + QLatin1Char('.');
        if (m_leftUnchanged)
            message += QStringLiteral(" The file has not been changed.");
        throw Failure(message);
    }

    // A drawing that could not be saved holds none of the replacements made in memory.
    void discardReplacements()
    {
        m_replacements = 0;
        m_byPlace = {};
    }

    // True once a text could not be searched to its end: the drawing is then left as it is,
    // since saving it would keep the replacements before that place and not those after it.
    bool leftUnchanged() const { return m_leftUnchanged; }

    // Tells the observer of the changes held back until the drawing is done with, unless it is
    // left unchanged.
    void tellChanges()
    {
        if (m_options.observer && !m_leftUnchanged) {
            for (const TextChange &change : m_told)
                m_options.observer->changed(change);
        }
        m_told.clear();
    }

    // Keeps the document where the options say, and what its save left undone to tell.
    // Keeps the document where the options say. A run that saves nothing goes through the
    // whole save but its last step, and so meets whatever would keep the drawing from being
    // saved, and what the save would leave undone.
    void keep(const QString &path, const DocumentOptions &options)
    {
        Automation::Document &document = application().activeDocument();
        document.rehearseSaves(!options.save);
        const bool changed = keepDocument(document, path, options);
        m_written = changed && options.save;
        if (changed)
            m_saveNotes = document.saveNotes();
    }

    // Lists the matches of a drawing in the binary format, which is never opened for a change:
    // true when the file is one (searched, or reported as unreadable), false when the procedure
    // goes on to open it.
    bool searchBinary(int line)
    {
        const BinaryDrawingSearch *search = m_context.factory.binaryDrawings();
        if (!search)
            return false;
        std::optional<BinaryMatches> found;
        const BinarySearchRequest request { m_pairs, m_context.matchCase, m_options.match,
            m_options.places };
        // Only a binary drawing that cannot be read or searched fails here.
        if (!p.step(line, [&] { found = search->search(m_path, request); }))
            return true;
        if (!found)
            return false;
        m_binaryMatches = found->count;
        for (TextChange &change : found->texts)
            tell(std::move(change));
        return true;
    }

    DocumentResult result() const
    {
        return { m_replacements, p.failureCount(), m_byPlace, m_inheritedLeftAlone, m_leftToCompute,
            m_written, m_saveNotes, m_binaryMatches };
    }

    ReportingProcedure p;

private:
    // A page's name as a value like the others.
    class PageNameValue final : public Automation::TextValue
    {
    public:
        explicit PageNameValue(Automation::Page &page)
            : m_page(page)
        { }
        QString name() const override { return {}; }
        QString text() const override { return m_page.name(); }
        bool isInherited() const override { return false; }
        void setText(const QString &text) override { m_carried = m_page.setName(text); }
        // What the rename changed elsewhere.
        const std::vector<Automation::NameReference> &carried() const { return m_carried; }

    private:
        Automation::Page &m_page;
        std::vector<Automation::NameReference> m_carried;
    };

    // Applies the pair to a text; a text it cannot be searched to the end of leaves the whole
    // drawing unchanged, and the failure names the text.
    ReplaceResult applyMatch(const TextMatch &pair, const QString &text, TextPlace place,
        Automation::Shape *shape, const QString &cell)
    {
        try {
            return pair.apply(text);
        } catch (const Failure &failure) {
            m_leftUnchanged = true;
            throw Failure(QStringLiteral("\"%1\": %2 could not be searched: %3. The file has not "
                                         "been changed.")
                              .arg(QFileInfo(m_path).fileName(), describeText(place, shape, cell),
                                  failure.description()),
                failure.kind());
        }
    }

    // Which text of the drawing this is, in words: "the text of the shape "Pump" (ID 3) on the
    // page "Plan"".
    QString describeText(TextPlace place, Automation::Shape *shape, const QString &cell) const
    {
        QString page;
        QString shapeName;
        int shapeId = 0;
        try {
            if (m_page)
                page = m_page->name();
            if (shape) {
                shapeId = shape->id();
                shapeName = shape->name();
            }
        } catch (const Failure &) {
            // Named by what could be read.
        }
        return describeText(place, page, shapeId, shapeName, cell, m_page != nullptr);
    }

    static QString describeText(TextPlace place, const QString &page, int shapeId,
        const QString &shapeName, const QString &cell, bool onAPage)
    {
        const bool shape = shapeId > 0;
        const QString onPage = QStringLiteral(" on the page \"%1\"").arg(page);
        // Cells outside shapes belong to the page's sheet, or to the document's outside pages.
        const QString ofShape = shape
            ? QStringLiteral(" of the shape \"%1\" (ID %2)").arg(shapeName).arg(shapeId) + onPage
            : onAPage ? QStringLiteral(" of the page \"%1\"").arg(page)
                      : QStringLiteral(" of the document");
        switch (place) {
        case TextPlace::ShapeText:
            return QStringLiteral("the text") + ofShape;
        case TextPlace::ShapeData:
            return QStringLiteral("the shape data row \"%1\"").arg(cell) + ofShape;
        case TextPlace::UserCells:
            return QStringLiteral("the user-defined cell \"%1\"").arg(cell) + ofShape;
        case TextPlace::PageNames:
            return QStringLiteral("the name of the page \"%1\"").arg(page);
        case TextPlace::Comments:
            return QStringLiteral("a comment") + onPage;
        case TextPlace::Links:
            return QStringLiteral("the hyperlink cell \"%1\"").arg(cell) + ofShape;
        case TextPlace::Properties:
            return QStringLiteral("the document property \"%1\"").arg(cell);
        case TextPlace::Headers:
            return QStringLiteral("the header or footer text \"%1\"").arg(cell);
        case TextPlace::ShapeNames:
            return QStringLiteral("the name") + ofShape;
        }
        return {};
    }

    // Where a text is: its place, shape, cell and page.
    using ApprovalKey = std::tuple<int, int, QString, QString>;
    static ApprovalKey approvalKey(
        const QString &page, int shapeId, TextPlace place, const QString &cell)
    {
        return { int(place), shapeId, cell, page };
    }

    // True when the text may change: every text may when no approval is asked for; else it
    // must be an approved text at this place of the drawing that still reads its before,
    // which it then is for the check of its after.
    bool approves(
        TextPlace place, Automation::Shape *shape, const QString &cell, const QString &text)
    {
        m_approvedIndex.reset();
        if (!m_options.approved)
            return true;
        const int shapeId = shape ? shape->id() : 0;
        const auto found = m_approvedAt.find(approvalKey(m_pageName, shapeId, place, cell));
        if (found == m_approvedAt.end())
            return false;
        for (const size_t index : found->second) {
            if (!m_approvedUsed[index] && (*m_options.approved)[index].before == text) {
                m_approvedUsed[index] = true;
                m_approvedIndex = index;
                return true;
            }
        }
        return false;
    }

    bool approvesText(Automation::Shape *shape, Automation::Characters &characters)
    {
        QString text;
        try {
            text = characters.text();
        } catch (const Failure &) {
            // The text step meets the same failure and reports it.
            return true;
        }
        try {
            return approves(TextPlace::ShapeText, shape, {}, text);
        } catch (const Failure &) {
            return false;
        }
    }

    // Checks that the approved text just replaced in came out as approved. When it did not,
    // the run's pairs or options are not the ones it was approved with, so no change of the
    // drawing can be trusted: it is left as it is.
    void checkApprovedAfter(
        const QString &after, TextPlace place, Automation::Shape *shape, const QString &cell)
    {
        if (!m_approvedIndex)
            return;
        const ApprovedText &approved = (*m_options.approved)[*m_approvedIndex];
        m_approvedIndex.reset();
        if (after == approved.after)
            return;
        m_leftUnchanged = true;
        m_afterMismatches << describeText(place, shape, cell)
                + QStringLiteral(" would become \"%1\", not \"%2\" as approved: the find and "
                                 "replace texts or the options differ from the preview's")
                      .arg(after, approved.after);
    }

    // Holds a change back until the drawing is done with.
    void tell(TextChange change)
    {
        if (m_options.observer)
            m_told.push_back(std::move(change));
    }

    // Tells the observer of the values a page's rename carried along; they count as no
    // replacement.
    void tellCarried(const std::vector<Automation::NameReference> &references)
    {
        for (const Automation::NameReference &reference : references) {
            TextChange change;
            change.file = m_path;
            change.page = reference.page;
            change.shapeId = reference.shapeId;
            change.shapeName = reference.shapeName;
            change.place = TextPlace::PageNames;
            change.cell = reference.cell;
            change.before = reference.before;
            change.after = reference.after;
            tell(std::move(change));
        }
    }

    TextChange changeAt(TextPlace place, Automation::Shape *shape) const
    {
        TextChange change;
        change.file = m_path;
        change.page = m_pageName;
        change.place = place;
        if (shape) {
            change.shapeId = shape->id();
            change.shapeName = shape->name();
        }
        return change;
    }

    // Runs the text step and tells the observer what it changed in the shape's text.
    void editObserved(Automation::Shape *shape, Automation::Characters *characters,
        const std::function<void(Automation::Characters *)> &edit)
    {
        if (!m_options.observer || !shape || !characters) {
            edit(characters);
            return;
        }
        QString before;
        bool inherited = false;
        try {
            before = characters->text();
            inherited = characters->isInherited();
        } catch (const Failure &) {
            // The text step meets the same failure and reports it.
            edit(characters);
            return;
        }
        const int counted = m_byPlace[size_t(TextPlace::ShapeText)];
        edit(characters);
        const int count = m_byPlace[size_t(TextPlace::ShapeText)] - counted;
        if (count == 0)
            return;
        TextChange change;
        try {
            change = changeAt(TextPlace::ShapeText, shape);
            change.after = characters->text();
        } catch (const Failure &) {
            return;
        }
        change.before = before;
        change.replacements = count;
        change.inherited = inherited;
        tell(std::move(change));
    }

    const DocumentContext &m_context;
    DocumentOptions m_options;
    QString m_path;
    Pairs m_pairs;
    PlaceLines m_placeLines;
    std::shared_ptr<const TextMatch> m_match;
    std::shared_ptr<const TextMatch> m_probe;
    int m_guardedShapes = 0;
    Automation::Page *m_page = nullptr;
    Automation::Shape *m_shape = nullptr; // whose text is being edited
    QString m_pageName;
    std::vector<TextChange> m_told;
    bool m_leftUnchanged = false;
    // The approved texts by where they are, those met so far, the one being changed, and
    // what came out otherwise than approved.
    std::map<ApprovalKey, std::vector<size_t>> m_approvedAt;
    std::vector<bool> m_approvedUsed;
    std::optional<size_t> m_approvedIndex;
    QStringList m_afterMismatches;
    std::unique_ptr<Automation::Application> m_application;
    Automation::Document *m_document = nullptr;
    int m_replacements = 0;
    std::array<int, textPlaceCount> m_byPlace {};
    int m_inheritedLeftAlone = 0;
    int m_leftToCompute = 0;
    bool m_written = false;
    QStringList m_saveNotes;
    int m_binaryMatches = 0;
};

// The statements of a text step: how many pairs there are (none for the single pair, which
// is always one), then for each pair the Match Case option and the replacement.
struct TextLines
{
    int count;
    int matchCase;
    int apply;
};

// The statement numbers of a document procedure. The two procedures have one shape; the sets'
// count statements push the numbers after them along.
struct ProcedureLines
{
    const char *name;
    int pages;
    int afterPages;
    int shapes;
    int afterShapes;
    int members;
    int afterMembers;
    DocumentSteps::ShapeLines shape;
    DocumentSteps::ShapeLines member;
    TextLines shapeText;
    TextLines memberText;
    int guarded;
    // The approved texts that did not change as approved, numbered after the last statement.
    int approval;
    int save;
    int close;
    int quit;
    DocumentSteps::PlaceLines places;
    // The search of a binary drawing, numbered after the last statement.
    int binary;
};

constexpr ProcedureLines pairLines { "ReplaceByFileXY", 108, 146, 110, 144, 124, 140,
    { 112, 114, 116, 118, 142, 154 }, { 126, 128, 130, 132, 138, 156 }, { 0, 120, 122 },
    { 0, 134, 136 }, 166, 170, 148, 150, 152, { 158, 160, 162, 164 }, 168 };

constexpr ProcedureLines setsLines { "ReplaceByFileXYCombo", 108, 150, 110, 148, 126, 144,
    { 112, 114, 116, 118, 146, 158 }, { 128, 130, 132, 134, 142, 160 }, { 120, 122, 124 },
    { 136, 138, 140 }, 170, 174, 152, 154, 156, { 162, 164, 166, 168 }, 172 };

// The pairs a procedure applies: the single pair, or the sets, read anew by index each time.
struct PairSource
{
    // Asked at the count statement; none for the single pair.
    std::function<int()> count;
    std::function<std::pair<QString, QString>(int index)> pair;
};

// A failed test goes on into the steps it guards: a text that cannot be read still gets its
// text step, and a failed Match Case read leaves the exact comparison chosen.
DocumentResult replaceInDrawing(const QString &path, const ProcedureLines &lines,
    const PairSource &pairs, const DocumentContext &context, const DocumentOptions &options)
{
    // Every value outside shape text takes all the pairs at once.
    const auto allPairs = [&] {
        std::vector<std::pair<QString, QString>> all;
        const int count = pairs.count ? pairs.count() : 1;
        for (int index = 0; index < count; ++index)
            all.push_back(pairs.pair(index));
        return all;
    };
    DocumentSteps d(QLatin1String(lines.name), context, options, path, allPairs, lines.places);
    ReportingProcedure &p = d.p;
    using Automation::Characters;
    using Automation::Shape;
    using Automation::Shapes;

    // A binary drawing is searched before anything else, and never opened to be changed.
    if (d.searchBinary(lines.binary)) {
        d.tellChanges();
        return d.result();
    }

    // A missing shape is reported before a missing list entry.
    const auto applyPairs = [&](Characters *characters, const TextLines &text) {
        int count = 1;
        if (pairs.count)
            p.step(text.count, [&] { count = pairs.count(); });
        for (int index = 0; index < count; ++index) {
            bool exact = true;
            p.step(text.matchCase, [&] { exact = context.matchCase(); });
            p.step(text.apply, [&] {
                if (pairs.count)
                    required(characters);
                const auto [findText, replacement] = pairs.pair(index);
                d.replaceIn(characters, findText, replacement, exact);
            });
        }
    };
    const auto membersOf = [](Shape *shape) {
        return [shape]() -> Shapes & {
            return required(shape).shapes();
        };
    };

    std::function<void(Shape *)> visitMember = [&](Shape *member) {
        d.visitShape(
            member, lines.member,
            [&](Characters *characters) { applyPairs(characters, lines.memberText); },
            [&] {
                // Deeper members only on request, and never below a missing member.
                if (options.allLevels && member)
                    d.walk(lines.members, lines.afterMembers, membersOf(member), visitMember);
            });
    };

    p.step(100, [&] { d.create(); });
    p.step(102, [&] { d.application().setVisible(false); });
    p.step(104, [&] { d.open(path); });
    p.step(106, [&] { d.pause(); });
    d.walk(
        lines.pages, lines.afterPages,
        [&]() -> Automation::Pages & { return d.document().pages(); },
        [&](Automation::Page *page) {
            d.enterPage(page);
            d.walk(
                lines.shapes, lines.afterShapes,
                [&]() -> Shapes & { return required(page).shapes(); },
                [&](Shape *shape) {
                    d.visitShape(
                        shape, lines.shape,
                        [&](Characters *characters) { applyPairs(characters, lines.shapeText); },
                        [&] {
                            d.walk(
                                lines.members, lines.afterMembers, membersOf(shape), visitMember);
                        });
                });
            d.replaceOnPage(page);
        });
    d.replaceInDocument();
    p.step(lines.guarded, [&] { d.reportGuardedShapes(); });
    p.step(lines.approval, [&] { d.reportApproval(); });
    d.tellChanges();
    const bool kept = !d.leftUnchanged() && p.step(lines.save, [&] { d.keep(path, options); });
    if (!kept)
        d.discardReplacements();
    p.step(lines.close, [&] { d.document().close(); });
    p.step(lines.quit, [&] { d.application().quit(); });
    return d.result();
}

} // namespace

namespace Visio1 {

QString visioProgId()
{
    return QStringLiteral("Visio.Application");
}

DocumentResult ReplaceByFileXY(const QString &path, const QString &findText,
    const QString &replaceText, const DocumentContext &context, const DocumentOptions &options)
{
    const PairSource pair { {}, [&](int) {
                               return std::pair(findText, replaceText);
                           } };
    return replaceInDrawing(path, pairLines, pair, context, options);
}

// The number of sets is taken once per text, and each set reads the option, the text and its
// list entries anew.
DocumentResult ReplaceByFileXYCombo(const QString &path, const SetsSource &sets,
    const DocumentContext &context, const DocumentOptions &options)
{
    const PairSource listed { [&] { return sets.count(); },
        [&](int index) {
            return std::pair(
                requiredEntry(sets.findText(index)), requiredEntry(sets.replaceText(index)));
        } };
    return replaceInDrawing(path, setsLines, listed, context, options);
}

bool CancelIfVisioOpen(
    Automation::ApplicationFactory &factory, Prompter &prompter, const QString &applicationTitle)
{
    if (!IsVisioRunning(factory))
        return false;
    const MessageAnswer answer = prompter.message(applicationTitle,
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
