/*
 * Reads a drawing part, holds its bytes as UTF-8 in m_bytes, and builds a pugixml tree over a
 * separate copy so that element offsets lead back to m_bytes. UTF-16 input is detected by its byte
 * order mark or by a zero byte beside the first '<', transcoded to UTF-8, and must survive a round
 * trip unchanged. Namespaces are resolved from the root's declarations alone unless "xmlns" occurs
 * after the root's start tag; in that case a per-element index is built once. Edits are kept as
 * splices grouped by owner, and render() weaves them into the untouched bytes, caches the UTF-8
 * result per revision and re-encodes it as it was read.
 */
#include "engine/direct/xmlpart.h"

#include "engine/direct/xmlscan.h"

#include "core/failure.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace {

// The xml prefix is bound to this URI without any declaration, so resolvePrefix and the index
// answer it before looking anything up.
const QByteArray xmlNamespace = QByteArrayLiteral("http://www.w3.org/XML/1998/namespace");

// Prefixes carry their trailing colon, so "v:" becomes the attribute name "xmlns:v" and the empty
// prefix becomes the default declaration "xmlns".
QByteArray declarationName(QByteArrayView prefix)
{
    return prefix.isEmpty() ? QByteArrayLiteral("xmlns")
                            : QByteArrayLiteral("xmlns:") + prefix.chopped(1).toByteArray();
}

// Whether "xmlns" occurs in bytes. A lowercase x is rare in drawing markup, so jumping from
// one to the next with memchr is several times faster than memmem.
bool containsXmlns(QByteArrayView bytes)
{
    // memchr searches only the first end-at-4 bytes, so any 'x' it finds has four bytes after it
    // for memcmp; for "axmlns" it searches two bytes, finds the 'x' at index 1 and matches "mlns".
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (end - at >= 5) {
        at = static_cast<const char *>(std::memchr(at, 'x', size_t(end - at - 4)));
        if (!at)
            return false;
        if (std::memcmp(at + 1, "mlns", 4) == 0)
            return true;
        ++at;
    }
    return false;
}

} // namespace

XmlPart::XmlPart(QString description, const QByteArray &fileBytes, Tree tree)
    : m_description(std::move(description))
{
    // Only the first two bytes decide the encoding; a part whose first character is '<' shows its
    // byte order by where the zero byte of that character lies.
    const QByteArrayView head
        = QByteArrayView(fileBytes).first(std::min<qsizetype>(fileBytes.size(), 4));
    QStringDecoder::Encoding decoding = QStringDecoder::Utf8;
    qsizetype bomLength = 0;
    if (head.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16LittleEndian;
        bomLength = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16BigEndian;
        bomLength = 2;
    } else if (head.startsWith(QByteArrayView("<\0", 2))) {
        m_encoding = Encoding::Utf16LittleEndian;
    } else if (head.startsWith(QByteArrayView("\0<", 2))) {
        m_encoding = Encoding::Utf16BigEndian;
    }

    // UTF-8 bytes are kept exactly as read. A declared encoding other than UTF-8 or ASCII is
    // refused because nothing here converts it back; a missing declaration is accepted.
    if (m_encoding == Encoding::Utf8) {
        m_bytes = fileBytes;
        const QByteArray encoding = XmlScan::declaredEncoding(fileBytes).toLower();
        if (!encoding.isEmpty() && encoding != "utf-8" && encoding != "utf8"
            && encoding != "us-ascii" && encoding != "ascii") {
            throw Failure(QStringLiteral("%1 uses the character encoding %2, which cannot be "
                                         "written back")
                              .arg(m_description, QString::fromLatin1(encoding)));
        }
    } else {
        // The byte order mark is cut off before decoding and kept apart, and render() puts it in
        // front of the re-encoded body.
        decoding = m_encoding == Encoding::Utf16LittleEndian ? QStringDecoder::Utf16LE
                                                             : QStringDecoder::Utf16BE;
        m_byteOrderMark = fileBytes.left(bomLength);
        const QByteArrayView body = QByteArrayView(fileBytes).sliced(bomLength);
        QStringDecoder decoder(
            decoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString text = decoder.decode(body);
        m_bytes = text.toUtf8();
        // Only a lossless round trip lets the untouched bytes come back as they were.
        if (decoder.hasError() || body.size() % 2 != 0 || render() != fileBytes) {
            throw Failure(QStringLiteral("%1 is not valid UTF-16 text").arg(m_description));
        }
    }

    // The offset it reports always refers to m_bytes: a mismatch offset already does, and a parser
    // offset is mapped back through m_cuts first.
    auto notWellFormed = [this](const char *reason, ptrdiff_t offset) {
        throw Failure(QStringLiteral("%1 is not well-formed XML (%2 at byte %3)")
                          .arg(m_description, QString::fromUtf8(reason))
                          .arg(offset));
    };
    // The parser works on its own copy, which leaves out the rows of the shapes' sections
    // where they are not wanted: most of a page's bytes, which the parser then never reads.
    if (tree == Tree::WithoutSectionRows) {
        // Returns -1 when every cut section closes properly, otherwise the offset of the first end
        // tag that closes the wrong element.
        const qsizetype mismatch = XmlScan::cutContent(m_bytes, "Section", m_parsed, m_cuts);
        if (mismatch >= 0)
            notWellFormed("Start-end tags mismatch", mismatch);
        // Held as long as the part: without the room the cut rows took.
        m_parsed.squeeze();
    } else {
        // An explicit copy: load_buffer_inplace writes into the buffer it parses and the tree
        // keeps pointing into it, while m_bytes must stay unchanged for slicing and splicing.
        m_parsed = QByteArray(m_bytes.constData(), m_bytes.size());
    }
    // parse_doctype keeps a document type declaration as a node so that the loop below can find it
    // and refuse the part.
    const unsigned options = pugi::parse_escapes | pugi::parse_doctype;
    const pugi::xml_parse_result result = m_document.load_buffer_inplace(
        m_parsed.data(), size_t(m_parsed.size()), options, pugi::encoding_utf8);
    if (!result)
        notWellFormed(result.description(), XmlScan::originalOffset(m_cuts, result.offset));
    for (pugi::xml_node node : m_document.children()) {
        if (node.type() == pugi::node_doctype) {
            throw Failure(QStringLiteral("%1 declares a document type, which drawings never do")
                              .arg(m_description));
        }
    }
    const pugi::xml_node top = root();
    // Prefix keys keep their trailing colon, as prefixOf returns them, and the default namespace
    // uses the empty key.
    for (pugi::xml_attribute declaration : top.attributes()) {
        const QByteArrayView name(declaration.name());
        if (name == "xmlns")
            m_rootNamespaces[QByteArray()] = declaration.value();
        else if (name.startsWith("xmlns:"))
            m_rootNamespaces[name.sliced(6).toByteArray() + ':'] = declaration.value();
    }
    // A plain byte search, so "xmlns" in text or attribute values also turns on the index; that
    // costs only time, never a wrong answer.
    const qsizetype rootStartEnd = startTag(top).startTagEnd;
    m_nestedDeclarations = containsXmlns(QByteArrayView(m_bytes).sliced(rootStartEnd));
    if (m_nestedDeclarations)
        indexElementNamespaces();
    m_mainNamespace = namespaceOf(top);
    // Cached so that is() can answer unprefixed names without any lookup when every declaration is
    // on the root.
    m_unprefixedInMain = resolvePrefix(top, {}) == m_mainNamespace;
}

// An iterative pre-order walk over elements only. inScope holds a stack of URIs for each prefix,
// and declaredByOpen records which prefixes each open element pushed so that closing the element
// pops exactly those.
void XmlPart::indexElementNamespaces()
{
    // One walk in document order with the declarations in scope, instead of a walk up to the
    // root for every question: in deeply nested elements that would take quadratic time.
    std::map<QByteArray, std::vector<QByteArray>> inScope; // by prefix, innermost last
    std::vector<std::vector<QByteArray>> declaredByOpen; // the prefixes each open element declares
    // Skips text, comments and other non-element siblings; returns a null node when no element
    // follows.
    const auto elementFrom = [](pugi::xml_node node) {
        while (node && node.type() != pugi::node_element)
            node = node.next_sibling();
        return node;
    };
    const pugi::xml_node top = root();
    pugi::xml_node node = top;
    while (node) {
        // An element's own declarations are pushed before its name is resolved, because an element
        // may declare the very prefix it uses.
        std::vector<QByteArray> declared;
        for (pugi::xml_attribute attribute : node.attributes()) {
            const QByteArrayView name(attribute.name());
            if (name != "xmlns" && !name.startsWith("xmlns:"))
                continue;
            const QByteArray prefix
                = name == "xmlns" ? QByteArray() : name.sliced(6).toByteArray() + ':';
            inScope[prefix].push_back(attribute.value());
            declared.push_back(prefix);
        }
        declaredByOpen.push_back(std::move(declared));
        const QByteArrayView prefix = XmlScan::prefixOf(node.name());
        QByteArray uri;
        // A prefix with nothing declared in scope leaves uri empty, so the element matches no
        // namespace.
        if (prefix == "xml:") {
            uri = xmlNamespace;
        } else if (const auto found = inScope.find(prefix.toByteArray());
                   found != inScope.end() && !found->second.empty()) {
            uri = found->second.back();
        }
        // Keyed by pugixml's internal node pointer, which stays the same for every handle to the
        // same element.
        m_elementNamespaces.emplace(node.internal_object(), uri);

        if (const pugi::xml_node child = elementFrom(node.first_child())) {
            node = child;
            continue;
        }
        // Close elements until one has a following sibling element.
        while (node) {
            for (const QByteArray &closed : declaredByOpen.back())
                inScope[closed].pop_back();
            declaredByOpen.pop_back();
            // The root is checked before its siblings, so the walk stops there even though the
            // document may hold comments or instructions after it.
            if (node == top) {
                node = pugi::xml_node();
                break;
            }
            if (const pugi::xml_node sibling = elementFrom(node.next_sibling())) {
                node = sibling;
                break;
            }
            node = node.parent();
        }
    }
}

// Used for attributes, whose prefixes the index does not cover. With declarations only on the root
// it is one map lookup; otherwise it walks up through element ancestors until it finds the
// declaration, returning an empty array when none is found.
QByteArray XmlPart::resolvePrefix(pugi::xml_node element, QByteArrayView prefix) const
{
    if (prefix == "xml:")
        return xmlNamespace;
    if (!m_nestedDeclarations) {
        const auto found = m_rootNamespaces.find(prefix.toByteArray());
        return found == m_rootNamespaces.end() ? QByteArray() : found->second;
    }
    const QByteArray declaration = declarationName(prefix);
    for (pugi::xml_node node = element; node && node.type() == pugi::node_element;
         node = node.parent()) {
        const pugi::xml_attribute found = node.attribute(declaration.constData());
        if (found)
            return found.value();
    }
    return {};
}

QByteArray XmlPart::namespaceOf(pugi::xml_node element) const
{
    if (m_nestedDeclarations) {
        // Any element outside the index falls back to the walk in resolvePrefix.
        const auto found = m_elementNamespaces.find(element.internal_object());
        if (found != m_elementNamespaces.end())
            return found->second;
    }
    return resolvePrefix(element, XmlScan::prefixOf(element.name()));
}

bool XmlPart::is(pugi::xml_node element, const char *localName) const
{
    if (element.type() != pugi::node_element)
        return false;
    const QByteArrayView name(element.name());
    if (XmlScan::localNameOf(name) != QByteArrayView(localName))
        return false;
    // Asked for nearly every element of a part: the usual unprefixed name costs no lookup.
    if (!m_nestedDeclarations && XmlScan::prefixOf(name).isEmpty())
        return m_unprefixedInMain;
    return namespaceOf(element) == m_mainNamespace;
}

pugi::xml_node XmlPart::child(pugi::xml_node parent, const char *localName) const
{
    for (pugi::xml_node node : parent.children()) {
        if (is(node, localName))
            return node;
    }
    return {};
}

QByteArray XmlPart::attribute(
    pugi::xml_node element, const QByteArray &namespaceUri, const char *localName) const
{
    // Unprefixed attributes are in no namespace and xmlns declarations are not attributes to be
    // read, so both are skipped; the first attribute whose prefix resolves to namespaceUri is
    // returned.
    for (pugi::xml_attribute attribute : element.attributes()) {
        const QByteArrayView name(attribute.name());
        const QByteArrayView prefix = XmlScan::prefixOf(name);
        if (prefix.isEmpty() || prefix == "xmlns:" || XmlScan::localNameOf(name) != localName)
            continue;
        if (resolvePrefix(element, prefix) == namespaceUri)
            return QByteArray(attribute.value());
    }
    return {};
}

qsizetype XmlPart::startOf(pugi::xml_node element) const
{
    // offset_debug points at the element's name in m_parsed, one byte after its '<'; after mapping
    // through the cuts, the byte before it must be '<' in m_bytes, or the element cannot be edited
    // by offset.
    const ptrdiff_t offset = XmlScan::originalOffset(m_cuts, element.offset_debug());
    if (offset <= 0 || offset > m_bytes.size() || m_bytes.at(qsizetype(offset) - 1) != '<')
        throw Failure(QStringLiteral("%1 cannot be edited in place").arg(m_description));
    return qsizetype(offset) - 1;
}

XmlScan::ElementSpan XmlPart::span(pugi::xml_node element) const
{
    return XmlScan::elementSpan(m_bytes, startOf(element));
}

XmlScan::ElementSpan XmlPart::startTag(pugi::xml_node element) const
{
    return XmlScan::startTagSpan(m_bytes, startOf(element));
}

QByteArrayView XmlPart::slice(qsizetype begin, qsizetype end) const
{
    return QByteArrayView(m_bytes).sliced(begin, end - begin);
}

QByteArray XmlPart::lineEnd(const QByteArray &prefix) const
{
    // Asked at every text edit: looked up once per prefix, so that an edit costs the same
    // however large the part is.
    const auto known = m_lineEnds.find(prefix);
    if (known != m_lineEnds.end())
        return known->second;
    // The default is "\r\n"; "\n" is chosen only when no "\r\n</pText>" occurs and "\n</pText>"
    // does, with p being the given prefix such as "v:".
    const QByteArray close = QByteArrayLiteral("</") + prefix + QByteArrayLiteral("Text>");
    QByteArray lineEnd = QByteArrayLiteral("\r\n");
    if (!m_bytes.contains(QByteArrayLiteral("\r\n") + close) && m_bytes.contains('\n' + close))
        lineEnd = QByteArrayLiteral("\n");
    m_lineEnds.emplace(prefix, lineEnd);
    return lineEnd;
}

char XmlPart::quoteOf(pugi::xml_node element) const
{
    const XmlScan::ElementSpan where = startTag(element);
    const XmlScan::StartTag tag = XmlScan::parseStartTag(slice(where.begin, where.startTagEnd));
    // The first attribute decides; an element without attributes gets an apostrophe, the same
    // default rewriteStartTag uses.
    return tag.attributes.empty() ? '\'' : tag.attributes.front().quote;
}

void XmlPart::setSplices(qsizetype owner, std::vector<Splice> splices)
{
    if (splices.empty())
        m_splices.erase(owner);
    else
        m_splices[owner] = std::move(splices);
    // The revision grows even when no splices existed for the owner, which only costs one extra
    // rebuild of the cached rendering.
    ++m_revision;
}

QByteArray XmlPart::renderUtf8() const
{
    std::vector<const Splice *> all;
    for (const auto &[owner, splices] : m_splices) {
        for (const Splice &splice : splices)
            all.push_back(&splice);
    }
    // Ordered by begin, then by Splice::order; stable_sort keeps owners in ascending offset order
    // and each owner's list in its own order when both keys are equal.
    std::stable_sort(all.begin(), all.end(), [](const Splice *left, const Splice *right) {
        return left->begin != right->begin ? left->begin < right->begin
                                           : left->order < right->order;
    });
    QByteArray out;
    out.reserve(m_bytes.size() + 256);
    qsizetype cursor = 0;
    for (const Splice *splice : all) {
        // A splice that starts before the end of the previous one overlaps it: [10,20) followed by
        // [15,15) fails because 15 is less than the cursor 20, while two insertions at the same
        // begin pass, since an insertion leaves the cursor where it was.
        if (splice->begin < cursor || splice->end < splice->begin || splice->end > m_bytes.size())
            throw Failure(QStringLiteral("%1: two edits overlap").arg(m_description));
        out.append(QByteArrayView(m_bytes).sliced(cursor, splice->begin - cursor));
        out.append(splice->bytes);
        cursor = splice->end;
    }
    out.append(QByteArrayView(m_bytes).sliced(cursor));
    return out;
}

const QByteArray &XmlPart::renderedUtf8() const
{
    // Asked for by isModified() and again by render() when saving: built once per revision.
    if (m_rendered.isNull() || m_renderedRevision != m_revision) {
        m_rendered = m_splices.empty() ? m_bytes : renderUtf8();
        m_renderedRevision = m_revision;
    }
    return m_rendered;
}

bool XmlPart::isModified() const
{
    // Compares bytes, so edits that reproduce the original bytes do not count as a modification.
    return !m_splices.empty() && renderedUtf8() != m_bytes;
}

QByteArray XmlPart::render() const
{
    // The copy is taken before the cache is cleared, so the next request renders again.
    const QByteArray utf8 = renderedUtf8();
    m_rendered.clear();
    if (m_encoding == Encoding::Utf8)
        return utf8;
    QStringEncoder encoder(m_encoding == Encoding::Utf16LittleEndian ? QStringEncoder::Utf16LE
                                                                     : QStringEncoder::Utf16BE,
        QStringEncoder::Flag::Stateless);
    const QByteArray body = encoder.encode(QString::fromUtf8(utf8));
    return m_byteOrderMark + body;
}

bool isElementNamed(pugi::xml_node node, const char *localName)
{
    // Only the local name is compared; the namespace plays no part, unlike is().
    return node.type() == pugi::node_element
        && XmlScan::localNameOf(node.name()) == QByteArrayView(localName);
}
