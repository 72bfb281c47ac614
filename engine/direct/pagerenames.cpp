/*
 * Carries page renames into the cells and the package list that name pages, always computing each
 * edit from the file's own bytes and the current set of renames. The constructor records every
 * page's name, universal name and kind; the first rename finds all reference cells and the listed
 * page names once and keeps them. Each rename takes every cell's state under the old names, writes
 * the page's name, recomputes the states, and sets or clears each changed cell's splice, keyed by
 * the cell's start. The listed names are then redone the same way. check validates the resulting
 * names separately; rename does not call it.
 */
#include "engine/direct/pagerenames.h"

#include "core/failure.h"
#include "engine/direct/cellvalue.h"
#include "engine/direct/drawingfile.h"
#include "engine/direct/pagenames.h"
#include "engine/direct/xmlpart.h"
#include "engine/direct/xmlscan.h"

namespace {

// Direct element children whose local name matches, in document order; a null parent has no
// children and yields an empty list.
std::vector<pugi::xml_node> childrenNamed(pugi::xml_node parent, const char *localName)
{
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node child : parent.children()) {
        if (isElementNamed(child, localName))
            found.push_back(child);
    }
    return found;
}

// The first matching child, or a null node; because a null node has no children, chained calls
// stay null instead of failing.
pugi::xml_node childNamed(pugi::xml_node parent, const char *localName)
{
    const std::vector<pugi::xml_node> found = childrenNamed(parent, localName);
    return found.empty() ? pugi::xml_node() : found.front();
}

} // namespace

// Pages are kept in file order, so index k here is the file's page k; a page without NameU gets an
// empty universal name.
PageRenames::PageRenames(DrawingFile &file)
    : m_file(file)
{
    for (int index = 0; index < file.pageCount(); ++index) {
        const DrawingFile::PageEntry entry = file.pageEntry(index);
        Page page;
        page.name = PageNames::read(entry);
        page.universalName = QString::fromUtf8(entry.element.attribute("NameU").value());
        page.background = entry.background;
        m_pages.push_back(page);
    }
}

PageRenames::~PageRenames() = default;

// A renamed page's current name, else the name the file holds; at() throws for an index past the
// pages.
QString PageRenames::name(int index) const
{
    const auto renamed = m_renamed.find(index);
    return renamed != m_renamed.end() ? renamed->second : m_pages.at(size_t(index)).name;
}

std::vector<Automation::NameReference> PageRenames::rename(int index, const QString &name)
{
    // m_referencesFound is set only after findReferences returns, so a Failure from it leaves the
    // flag false and the next rename scans again.
    if (!m_referencesFound) {
        findReferences();
        m_referencesFound = true;
    }
    // The states under the names before this rename, used below to tell which cells this rename
    // changes.
    std::vector<CellState> before;
    for (const Reference &reference : m_references)
        before.push_back(stateOf(reference.cell));
    // The page's name is written before m_renamed is touched, so a Failure from write leaves the
    // renames as they were; renaming back to the file's name drops the entry altogether.
    PageNames::write(m_file.pageEntry(index), name);
    if (name == m_pages.at(size_t(index)).name)
        m_renamed.erase(index);
    else
        m_renamed[index] = name;

    std::vector<Automation::NameReference> changed;
    for (size_t k = 0; k < m_references.size(); ++k) {
        const PageReferences::Cell &cell = m_references[k].cell;
        XmlPart &part = *m_references[k].part;
        const CellState after = stateOf(cell);
        // A cell this rename leaves as it was keeps its edits, which may be another place's.
        if (after == before[k])
            continue;
        // A cell back at its state in the file loses its splice instead of getting one that
        // rewrites it unchanged, e.g. after renaming "A" to "B" and then back to "A".
        if (after == CellState { cell.value, cell.formula })
            part.setSplices(cell.begin, {});
        else
            part.setSplices(
                cell.begin, { PageReferences::edit(part, cell, after.value, after.formula) });
        // A formula is shown where it changed, unless it is one string, which the value shows.
        const bool formula = after.formula != before[k].formula
            && !CellValue::stringLiteral(cell.formula.value_or(QString()));
        Automation::NameReference reference;
        // The page holding the cell is reported by the name the file has for it, not its current
        // name.
        reference.page = m_pages.at(size_t(m_references[k].page)).name;
        reference.shapeId = cell.shapeId;
        reference.shapeName = cell.shapeName;
        reference.cell = cell.name;
        reference.before = formula ? before[k].formula.value_or(QString()) : before[k].value;
        reference.after = formula ? after.formula.value_or(QString()) : after.value;
        changed.push_back(reference);
    }
    // Redone after every rename, since a listed title can follow a page that was renamed earlier.
    updateListedNames();
    return changed;
}

bool PageRenames::namesPage(const QString &text) const
{
    // A name matches only as the whole text or before a '/', case-insensitively: with a page
    // "Plan", "plan" and "Plan/Door" match, "Planner" does not; an empty name never matches.
    const auto leadsTo = [&text](const QString &name) {
        return !name.isEmpty() && text.startsWith(name, Qt::CaseInsensitive)
            && (text.size() == name.size() || text.at(name.size()) == QLatin1Char('/'));
    };
    for (size_t index = 0; index < m_pages.size(); ++index) {
        const Page &page = m_pages[index];
        if (leadsTo(page.name) || leadsTo(page.universalName) || leadsTo(name(int(index))))
            return true;
    }
    return false;
}

void PageRenames::check() const
{
    // Only a renamed page can be left without a name here; whitespace alone counts as none.
    for (const auto &[index, name] : m_renamed) {
        if (name.trimmed().isEmpty()) {
            throw Failure(QStringLiteral("the page \"%1\" would have no name")
                              .arg(m_pages.at(size_t(index)).name));
        }
    }
    // Visio finds a page by its name without regard to case, so two names that differ only
    // in case would reach the same page. Foreground and background pages are told apart.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        for (size_t j = i + 1; j < m_pages.size(); ++j) {
            // A pair is compared only when at least one of them is renamed and both are of one
            // kind, so a clash already in the file is not reported.
            if ((!m_renamed.count(int(i)) && !m_renamed.count(int(j)))
                || m_pages[i].background != m_pages[j].background)
                continue;
            const QString first = name(int(i));
            const QString second = name(int(j));
            if (first.compare(second, Qt::CaseInsensitive) != 0)
                continue;
            const QString kind = m_pages[i].background ? QStringLiteral("background pages")
                                                       : QStringLiteral("pages");
            // Identical names get one message; names that differ only in case get the other.
            if (first == second) {
                throw Failure(QStringLiteral("the %1 \"%2\" and \"%3\" would both be named "
                                             "\"%4\"; each page needs a name of its own")
                                  .arg(kind, m_pages[i].name, m_pages[j].name, first));
            }
            throw Failure(QStringLiteral("the %1 \"%2\" and \"%3\" would be named \"%4\" and "
                                         "\"%5\", which Visio takes for the same name")
                              .arg(kind, m_pages[i].name, m_pages[j].name, first, second));
        }
    }
}

void PageRenames::findReferences()
{
    std::vector<Reference> found;
    // find may throw a Failure; then neither m_references nor the listed names are set.
    for (int index = 0; index < int(m_pages.size()); ++index) {
        for (const DrawingFile::PageContent &content : m_file.pageContents(index)) {
            for (PageReferences::Cell &cell :
                PageReferences::find(*content.part, content.begin, content.end))
                found.push_back({ content.part, index, std::move(cell) });
        }
    }
    findListedNames();
    m_references = std::move(found);
}

void PageRenames::findListedNames()
{
    m_properties = m_file.applicationProperties();
    // A file without application properties has no list, and m_listedNames stays empty.
    if (!m_properties)
        return;
    // The heading pairs name the groups of titles and count them; the pages come first,
    // under a heading in the language of the Visio that wrote the file.
    const pugi::xml_node root = m_properties->root();
    const std::vector<pugi::xml_node> headings
        = childrenNamed(childNamed(childNamed(root, "HeadingPairs"), "vector"), "variant");
    // At least two variants are needed, the first holding the heading's lpstr and the second its
    // i4 count.
    if (headings.size() < 2 || !childNamed(headings[0], "lpstr"))
        return;
    // The count takes that many titles from the front: with "3", titles 0 to 2 are the pages'
    // names.
    const int count = QByteArray(childNamed(headings[1], "i4").child_value()).trimmed().toInt();
    const std::vector<pugi::xml_node> titles
        = childrenNamed(childNamed(childNamed(root, "TitlesOfParts"), "vector"), "lpstr");
    // A zero, negative or unreadable count, or one larger than the titles, leaves the list unused.
    if (count <= 0 || size_t(count) > titles.size())
        return;
    std::vector<ListedName> listed;
    for (int k = 0; k < count; ++k) {
        // A title holding an element is not plain text, and the whole list is then left alone.
        for (pugi::xml_node child : titles[size_t(k)].children()) {
            if (child.type() == pugi::node_element)
                return;
        }
        const XmlScan::ElementSpan span = m_properties->span(titles[size_t(k)]);
        listed.push_back({ span.begin, span.startTagEnd, span.end,
            QString::fromUtf8(titles[size_t(k)].child_value()) });
    }
    m_listedNames = std::move(listed);
}

// The name a formula's page reference should take, or nothing to leave it as written; comparisons
// ignore case.
std::optional<QString> PageRenames::renamedByLocalName(const QString &name) const
{
    // A name that is a page's universal name reaches that page, whose universal name stays.
    for (const Page &page : m_pages) {
        if (page.universalName.compare(name, Qt::CaseInsensitive) == 0)
            return std::nullopt;
    }
    for (const auto &[index, newName] : m_renamed) {
        if (m_pages[size_t(index)].name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // A new name that is another page's universal name would reach that page: the
        // page's own universal name reaches it for sure.
        for (size_t other = 0; other < m_pages.size(); ++other) {
            // E.g. page 0 renamed "Sheet" while page 1's universal name is "Sheet": the reference
            // is rewritten to page 0's universal name, when it has one, so it keeps reaching page
            // 0.
            if (other != size_t(index) && !m_pages[size_t(index)].universalName.isEmpty()
                && m_pages[other].universalName.compare(newName, Qt::CaseInsensitive) == 0)
                return m_pages[size_t(index)].universalName;
        }
        return newName;
    }
    return std::nullopt;
}

PageRenames::CellState PageRenames::stateOf(const PageReferences::Cell &cell) const
{
    CellState state { cell.value, cell.formula };
    // A formula that is one string literal is not passed to renamed; it is rebuilt from the new
    // value at the end instead.
    const bool literal = cell.formula && CellValue::stringLiteral(*cell.formula);
    bool formulaRenamed = false;
    if (cell.formula && !literal) {
        state.formula = PageReferences::renamed(
            *cell.formula, [this](const QString &name) { return renamedByLocalName(name); });
        formulaRenamed = state.formula.has_value();
        if (!formulaRenamed)
            state.formula = cell.formula;
    }
    // A hyperlink's value is what it names, unless a formula other than a page reference
    // makes it (an inherited one among them). Elsewhere a formula's cached value is left,
    // but for the page's name itself.
    const bool valueNames = cell.subAddress
        ? !cell.formula || literal || PageReferences::mayHold(cell.formula->toUtf8())
        : formulaRenamed;
    // An XML-format cell whose content holds child elements keeps its value as it is.
    if (!valueNames || (!cell.valueInAttribute && cell.hasChildElements))
        return state;
    // Renamed pages are tried in index order, and the first whose old name matches wins.
    for (const auto &[index, newName] : m_renamed) {
        const QString &old = m_pages[size_t(index)].name;
        if (old.isEmpty())
            continue;
        if (state.value.compare(old, Qt::CaseInsensitive) == 0) {
            state.value = newName;
            break;
        }
        // A hyperlink to a shape names it after its page: "Page/Shape".
        if (cell.subAddress && state.value.size() > old.size()
            && state.value.at(old.size()) == QLatin1Char('/')
            && state.value.startsWith(old, Qt::CaseInsensitive)) {
            state.value = newName + state.value.mid(old.size());
            break;
        }
    }
    // The literal formula is regenerated to hold the new value, so formula and value stay alike.
    if (literal && state.value != cell.value)
        state.formula = CellValue::stringFormula(state.value, *cell.formula);
    return state;
}

void PageRenames::updateListedNames()
{
    if (m_listedNames.empty())
        return;
    // The list holds the pages in their order when it holds as many as the drawing; a list
    // that does not is matched by the names alone.
    std::vector<std::optional<QString>> texts(m_listedNames.size());
    // Positional matching is tried only when the list and the drawing have the same number of
    // pages.
    const bool inOrder = m_listedNames.size() == m_pages.size();
    for (const auto &[index, newName] : m_renamed) {
        const QString &old = m_pages[size_t(index)].name;
        // The title at the page's own index is taken when it still reads the old name exactly and
        // no other rename claimed it; otherwise the first unclaimed title with that exact,
        // case-sensitive text.
        if (inOrder && m_listedNames[size_t(index)].text == old && !texts[size_t(index)]) {
            texts[size_t(index)] = newName;
            continue;
        }
        for (size_t k = 0; k < m_listedNames.size(); ++k) {
            if (!texts[k] && m_listedNames[k].text == old) {
                texts[k] = newName;
                break;
            }
        }
    }
    for (size_t k = 0; k < m_listedNames.size(); ++k) {
        const ListedName &listed = m_listedNames[k];
        // An unmatched title, or one given back its own text, loses any earlier splice.
        if (!texts[k] || *texts[k] == listed.text) {
            m_properties->setSplices(listed.begin, {});
            continue;
        }
        const QByteArrayView tag = m_properties->slice(listed.begin, listed.startTagEnd);
        const QByteArray name = XmlScan::parseStartTag(tag).name.toByteArray();
        // The element is replaced whole: its start tag as rewriteStartTag gives it, the escaped
        // new text, and a closing tag with the start tag's name.
        m_properties->setSplices(listed.begin,
            { { listed.begin, listed.end,
                XmlScan::rewriteStartTag(tag, {}, {}, {}, false)
                    + CellValue::escapedContent(*texts[k]) + "</" + name + '>' } });
    }
}
