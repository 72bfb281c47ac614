#include "engine/direct/mastershapes.h"

#include "engine/direct/lockcellformat.h"
#include "engine/direct/shapecellvalues.h"
#include "engine/direct/xmlscan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace MasterShapes {

DrawingFile::MasterIndex indexTree(
    const XmlPart &part, pugi::xml_node shapes, const LockCellFormat &lockCellFormat)
{
    DrawingFile::MasterIndex master;
    // Shapes are summed up in document order, a group's members right after it, with a list
    // of what is left to visit instead of recursion: a master's groups may be nested deeper
    // than the stack would follow.
    struct Pending
    {
        pugi::xml_node shape;
        bool topLevel = false;
    };
    std::vector<Pending> pending;
    const auto pushShapes = [&](pugi::xml_node container, bool topLevel) {
        const auto first = std::ptrdiff_t(pending.size());
        for (pugi::xml_node shape : container.children()) {
            if (part.is(shape, "Shape"))
                pending.push_back({ shape, topLevel });
        }
        std::reverse(pending.begin() + first, pending.end());
    };
    pushShapes(shapes, true);
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        const pugi::xml_node shape = next.shape;
        const std::string id = shape.attribute("ID").value();
        if (next.topLevel && std::strcmp(shape.attribute("Del").value(), "1") != 0)
            master.topLevel.push_back(id);
        DrawingFile::MasterShape summary;
        if (const pugi::xml_node text = part.child(shape, "Text")) {
            const XmlScan::ElementSpan where = part.span(text);
            summary.hasText = true;
            summary.textContent = part.slice(where.startTagEnd, where.contentEnd).toByteArray();
            summary.textPrefix = XmlScan::prefixOf(text.name()).toByteArray();
        }
        summary.lock = lockCellFormat.findLock(part, shape);
        if (summary.lock)
            summary.lock->element = pugi::xml_node();
        const pugi::xml_node members = part.child(shape, "Shapes");
        summary.hasMembers = members && part.child(members, "Shape");
        summary.dataRows
            = ShapeCellValues::rowElements(part, shape, Automation::CellRows::ShapeData);
        summary.userRows
            = ShapeCellValues::rowElements(part, shape, Automation::CellRows::UserDefined);
        summary.linkRows = ShapeCellValues::linkElements(part, shape);
        master.byId.emplace(id, std::move(summary));
        if (members)
            pushShapes(members, false);
    }
    return master;
}

namespace {

using Index = DrawingFile::MasterIndex;
using Shape = DrawingFile::MasterShape;

// What each byte can be in markup; a table, as this pass looks at every byte of a master.
enum : unsigned char { nameStart = 1, nameChar = 2, space = 4, colon = 8 };
constexpr std::array<unsigned char, 256> byteKinds = [] {
    std::array<unsigned char, 256> kinds {};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = (c >= '0' && c <= '9') || c == '-' || c == '.';
        kinds[size_t(c)] = (letter ? nameStart | nameChar : 0) | (digit ? nameChar : 0)
            | (c == ' ' || c == '\t' || c == '\n' || c == '\r' ? space : 0)
            | (c == ':' ? colon : 0);
    }
    return kinds;
}();

bool is(char c, unsigned char kind)
{
    return byteKinds[static_cast<unsigned char>(c)] & kind;
}

bool isSpace(char c)
{
    return is(c, space);
}

bool isNameStart(char c)
{
    return is(c, nameStart);
}

// The first byte from p that is a or b, or end; sixteen at a time where the machine can.
const char *findEither(const char *p, const char *end, char a, char b)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned bits = unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
        if (bits)
            return p + std::countr_zero(bits);
    }
#endif
    while (p < end && *p != a && *p != b)
        ++p;
    return p;
}

// An attribute value with the five named references replaced, as the parser gives it; nothing
// for any other reference.
std::optional<QByteArray> decoded(QByteArrayView raw)
{
    if (!raw.contains('&'))
        return raw.toByteArray();
    static const std::pair<QByteArrayView, char> named[] = { { "&lt;", '<' }, { "&gt;", '>' },
        { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' } };
    QByteArray value;
    qsizetype at = 0;
    while (at < raw.size()) {
        if (raw[at] != '&') {
            value.append(raw[at++]);
            continue;
        }
        bool known = false;
        for (const auto &[reference, character] : named) {
            if (raw.sliced(at).startsWith(reference)) {
                value.append(character);
                at += reference.size();
                known = true;
                break;
            }
        }
        if (!known)
            return std::nullopt;
    }
    return value;
}

class Scanner
{
public:
    explicit Scanner(QByteArrayView bytes)
        : m_begin(bytes.data())
        , m_p(bytes.data())
        , m_end(bytes.data() + bytes.size())
    { }

    std::optional<Index> run();

private:
    enum class Role { Root, Shapes, Shape, Text, Section, Other };
    struct Frame
    {
        QByteArrayView name;
        Role role = Role::Other;
        bool topLevel = false; // a Shapes frame: whether its shapes are the master's own
        Shape *shape = nullptr; // the shape a Shape, Shapes, Text or Section frame fills
        std::unique_ptr<Shape> duplicate; // a shape whose ID came before: summed up, then dropped
        const char *begin = nullptr; // the '<' of the start tag
        const char *contentBegin = nullptr;
        QByteArray *rows = nullptr; // a Section frame: where its rows are kept
        bool sawShapes = false; // a Root or Shape frame: the first Shapes child has been met
        bool sawText = false;
        bool sawLock = false;
    };
    struct Attribute
    {
        QByteArrayView name;
        QByteArrayView value;
    };

    bool skipDeclaration();
    bool readStartTag(bool isRoot);
    bool startElement();
    bool endElement();
    void finish(Frame &frame, const char *contentEnd, const char *after);
    std::optional<QByteArray> attribute(QByteArrayView name) const;

    const char *const m_begin;
    const char *m_p;
    const char *const m_end;
    QByteArrayView m_name;
    bool m_selfClosing = false;
    std::vector<Attribute> m_attributes;
    std::vector<Frame> m_open;
    QByteArray m_mainNamespace; // the root's default namespace
    std::map<QByteArray, QByteArray> m_prefixes; // the prefixes the root declares
    Index m_index;
};

std::optional<QByteArray> Scanner::attribute(QByteArrayView name) const
{
    for (const Attribute &attribute : m_attributes) {
        if (attribute.name == name)
            return decoded(attribute.value);
    }
    return QByteArray();
}

bool Scanner::skipDeclaration()
{
    const QByteArray encoding
        = XmlScan::declaredEncoding(QByteArrayView(m_p, m_end - m_p)).toLower();
    if (!encoding.isEmpty() && encoding != "utf-8" && encoding != "utf8")
        return false;
    if (m_end - m_p >= 3 && QByteArrayView(m_p, 3) == "\xEF\xBB\xBF")
        m_p += 3;
    const QByteArrayView rest(m_p, m_end - m_p);
    if (rest.startsWith("<?xml") && rest.size() > 5 && isSpace(rest[5])) {
        const qsizetype close = rest.indexOf("?>");
        if (close < 0)
            return false;
        m_p += close + 2;
    }
    while (m_p < m_end && isSpace(*m_p))
        ++m_p;
    return m_p < m_end && *m_p == '<' && m_p + 1 < m_end && isNameStart(m_p[1]);
}

// Reads the start tag at m_p, checking it as the parser would, and moves past it.
bool Scanner::readStartTag(bool isRoot)
{
    const char *q = m_p + 1;
    const char *const nameBegin = q;
    if (q >= m_end || !isNameStart(*q))
        return false;
    while (q < m_end && is(*q, nameChar | colon))
        ++q;
    m_name = QByteArrayView(nameBegin, q - nameBegin);
    m_attributes.clear();
    while (true) {
        const char *const spaceBegin = q;
        while (q < m_end && isSpace(*q))
            ++q;
        if (q >= m_end)
            return false;
        if (*q == '>' || *q == '/') {
            m_selfClosing = *q == '/';
            if (m_selfClosing && (q + 1 >= m_end || q[1] != '>'))
                return false;
            m_p = q + (m_selfClosing ? 2 : 1);
            return true;
        }
        if (q == spaceBegin || !isNameStart(*q))
            return false;
        const char *const attributeBegin = q;
        while (q < m_end && is(*q, nameChar | colon))
            ++q;
        const QByteArrayView name(attributeBegin, q - attributeBegin);
        const bool declaration
            = !isRoot && name.startsWith("xmlns") && (name.size() == 5 || name[5] == ':');
        // Below the root, a default namespace would move unprefixed names out of the drawing's
        // namespace, and a prefix bound to it could name its elements.
        if (declaration && name.size() == 5)
            return false;
        while (q < m_end && isSpace(*q))
            ++q;
        if (q >= m_end || *q != '=')
            return false;
        ++q;
        while (q < m_end && isSpace(*q))
            ++q;
        if (q >= m_end || (*q != '\'' && *q != '"'))
            return false;
        const char quote = *q++;
        const char *const valueBegin = q;
        q = findEither(q, m_end, quote, '<');
        if (q >= m_end || *q != quote)
            return false;
        const QByteArrayView value(valueBegin, q - valueBegin);
        if (declaration) {
            const std::optional<QByteArray> uri = decoded(value);
            if (!uri || m_mainNamespace.isEmpty() || *uri == m_mainNamespace)
                return false;
        }
        m_attributes.push_back({ name, value });
        ++q;
    }
}

bool Scanner::startElement()
{
    Frame &parent = m_open.back();
    const char *const begin = m_p;
    if (!readStartTag(false))
        return false;
    Frame frame;
    frame.name = m_name;
    frame.begin = begin;
    frame.contentBegin = m_p;
    if (const qsizetype colon = m_name.indexOf(':'); colon >= 0) {
        // Elements of other namespaces (writers add their own) are passed over; a prefix the
        // root binds to the drawing's own namespace is left to the parser.
        const auto uri = m_prefixes.find(m_name.first(colon).toByteArray());
        if (m_mainNamespace.isEmpty()
            || (uri != m_prefixes.end() && uri->second == m_mainNamespace))
            return false;
    } else if (parent.role == Role::Root && m_name == "Shapes" && !parent.sawShapes) {
        parent.sawShapes = true;
        frame.role = Role::Shapes;
        frame.topLevel = true;
    } else if (parent.role == Role::Shapes && m_name == "Shape") {
        const std::optional<QByteArray> id = attribute("ID");
        const std::optional<QByteArray> deleted = attribute("Del");
        if (!id || !deleted)
            return false;
        if (parent.topLevel && *deleted != "1")
            m_index.topLevel.push_back(id->toStdString());
        if (parent.shape)
            parent.shape->hasMembers = true;
        frame.role = Role::Shape;
        const auto [entry, added] = m_index.byId.try_emplace(id->toStdString());
        if (added) {
            frame.shape = &entry->second;
        } else {
            frame.duplicate = std::make_unique<Shape>();
            frame.shape = frame.duplicate.get();
        }
    } else if (parent.role == Role::Shape) {
        Shape &shape = *parent.shape;
        if (m_name == "Text" && !parent.sawText) {
            parent.sawText = true;
            frame.role = Role::Text;
            frame.shape = &shape;
            shape.hasText = true;
        } else if (m_name == "Shapes" && !parent.sawShapes) {
            parent.sawShapes = true;
            frame.role = Role::Shapes;
            frame.shape = &shape;
        } else if (m_name == "Cell" && !parent.sawLock) {
            const std::optional<QByteArray> name = attribute("N");
            if (!name)
                return false;
            if (*name == "LockTextEdit") {
                const std::optional<QByteArray> value = attribute("V");
                const std::optional<QByteArray> formula = attribute("F");
                if (!value || !formula)
                    return false;
                parent.sawLock = true;
                LockCellFormat::Cell lock;
                lock.value = QString::fromUtf8(*value);
                lock.formula = QString::fromUtf8(*formula);
                lock.hasFormula = std::any_of(m_attributes.begin(), m_attributes.end(),
                    [](const Attribute &attribute) { return attribute.name == "F"; });
                shape.lock = std::move(lock);
            }
        } else if (m_name == "Section") {
            const std::optional<QByteArray> name = attribute("N");
            if (!name)
                return false;
            if (*name == "Property" || *name == "User" || *name == "Hyperlink") {
                frame.role = Role::Section;
                frame.shape = &shape;
                frame.rows = *name == "Property" ? &shape.dataRows
                    : *name == "User"            ? &shape.userRows
                                                 : &shape.linkRows;
            }
        }
    }
    if (m_selfClosing) {
        finish(frame, m_p, m_p);
        return true;
    }
    if (m_name == "Section") {
        // The rows of a section are followed as the parser's copy leaves them out: by their
        // nesting alone. They are most of a master's bytes.
        const XmlScan::ContentEnd content = XmlScan::followContent(
            QByteArrayView(m_begin, m_end - m_begin), m_p - m_begin, m_name);
        if (content.endTag < 0 || content.mismatch >= 0)
            return false;
        m_p = m_begin + content.end;
        finish(frame, m_begin + content.endTag, m_p);
        return true;
    }
    m_open.push_back(std::move(frame));
    return true;
}

bool Scanner::endElement()
{
    const char *const contentEnd = m_p;
    const char *q = m_p + 2;
    const char *const nameBegin = q;
    while (q < m_end && is(*q, nameChar | colon))
        ++q;
    if (QByteArrayView(nameBegin, q - nameBegin) != m_open.back().name)
        return false;
    while (q < m_end && isSpace(*q))
        ++q;
    if (q >= m_end || *q != '>')
        return false;
    m_p = q + 1;
    finish(m_open.back(), contentEnd, m_p);
    m_open.pop_back();
    return true;
}

void Scanner::finish(Frame &frame, const char *contentEnd, const char *after)
{
    if (frame.role == Role::Text) {
        frame.shape->textContent = QByteArray(frame.contentBegin, contentEnd - frame.contentBegin);
    } else if (frame.role == Role::Section) {
        frame.rows->append(frame.begin, after - frame.begin);
    }
}

std::optional<Index> Scanner::run()
{
    if (std::memchr(m_p, '\0', size_t(m_end - m_p)) || !skipDeclaration())
        return std::nullopt;
    if (!readStartTag(true) || m_name != "MasterContents")
        return std::nullopt;
    for (const Attribute &attribute : m_attributes) {
        const std::optional<QByteArray> value = decoded(attribute.value);
        if (!value)
            return std::nullopt;
        if (attribute.name == "xmlns")
            m_mainNamespace = *value;
        else if (attribute.name.startsWith("xmlns:"))
            m_prefixes[attribute.name.sliced(6).toByteArray()] = *value;
    }
    if (!m_selfClosing) {
        Frame root;
        root.name = m_name;
        root.role = Role::Root;
        m_open.push_back(std::move(root));
    }
    while (!m_open.empty()) {
        const void *next = std::memchr(m_p, '<', size_t(m_end - m_p));
        if (!next)
            return std::nullopt;
        m_p = static_cast<const char *>(next);
        if (m_p + 1 >= m_end)
            return std::nullopt;
        const char kind = m_p[1];
        if (kind == '!' || kind == '?')
            return std::nullopt;
        if (!(kind == '/' ? endElement() : startElement()))
            return std::nullopt;
    }
    while (m_p < m_end && isSpace(*m_p))
        ++m_p;
    if (m_p != m_end)
        return std::nullopt;
    return std::move(m_index);
}

} // namespace

std::optional<DrawingFile::MasterIndex> scanPackagePart(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    return Scanner(bytes).run();
}

} // namespace MasterShapes
