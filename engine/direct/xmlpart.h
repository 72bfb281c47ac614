#pragma once

#include "engine/direct/xmlscan.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <map>
#include <unordered_map>
#include <vector>

// A replacement of the bytes [begin, end) of a part; an insertion has begin == end. Splices
// at the same place are written in ascending order.
struct Splice
{
    // A shape's lock cell goes before its text where both are inserted at one place: the
    // formats want the cells ahead of the Text element.
    enum Order { LockCell = 0, Text = 1 };

    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArray bytes;
    int order = LockCell;
};

// The main namespace of the XML drawing format (.vdx .vsx .vtx); a package's parts have theirs.
inline constexpr char xmlDrawingNamespace[] = "http://schemas.microsoft.com/visio/2003/core";

// True when node is an element whose name, its prefix left out, is localName.
bool isElementNamed(pugi::xml_node node, const char *localName);

// One XML part of a package, or a whole XML drawing: its original bytes, a parsed tree for
// finding things, and the edits, which are spliced into the original bytes when it is written
// so that everything they do not touch stays byte for byte.
class XmlPart
{
public:
    // What the tree is built of: every element, or all but the contents of the shapes'
    // sections (their rows of geometry, characters and so on), which are most of a page or
    // master and are only ever kept as they are.
    enum class Tree { Whole, WithoutSectionRows };

    // Decodes and parses the bytes; description names the part in failures ("the part
    // /visio/pages/page1.xml"). Throws a Failure on bytes that are no well-formed XML.
    XmlPart(QString description, const QByteArray &fileBytes, Tree tree = Tree::Whole);
    XmlPart(const XmlPart &) = delete;
    XmlPart &operator=(const XmlPart &) = delete;

    const QString &description() const { return m_description; }
    pugi::xml_node root() const { return m_document.document_element(); }
    // The namespace of the root element, in which the drawing's own elements are found.
    const QByteArray &mainNamespace() const { return m_mainNamespace; }

    // True when element is named localName in the main namespace.
    bool is(pugi::xml_node element, const char *localName) const;
    // The first child element named localName in the main namespace, or a null node.
    pugi::xml_node child(pugi::xml_node parent, const char *localName) const;
    // The namespace an element's name is in.
    QByteArray namespaceOf(pugi::xml_node element) const;
    // The value of the attribute named localName in the namespace, or a null array.
    QByteArray attribute(
        pugi::xml_node element, const QByteArray &namespaceUri, const char *localName) const;

    // Where an element lies in bytes().
    XmlScan::ElementSpan span(pugi::xml_node element) const;
    // Where its start tag lies, without following its content (see XmlScan::startTagSpan).
    XmlScan::ElementSpan startTag(pugi::xml_node element) const;
    QByteArrayView slice(qsizetype begin, qsizetype end) const;
    // The part's bytes as UTF-8, without edits.
    const QByteArray &bytes() const { return m_bytes; }
    // The line break the part's texts use ("\r\n" unless they use "\n").
    QByteArray lineEnd(const QByteArray &prefix) const;
    // The quote character the element's attributes use.
    char quoteOf(pugi::xml_node element) const;

    // Sets the edits that one owner (a shape, named by its offset) makes; an empty list
    // removes them.
    void setSplices(qsizetype owner, std::vector<Splice> splices);
    // True when the edits make the part differ from what was read.
    bool isModified() const;
    // The part with its edits, in its original encoding.
    QByteArray render() const;
    // Grows with every change of the edits.
    quint64 revision() const { return m_revision; }

private:
    enum class Encoding { Utf8, Utf16LittleEndian, Utf16BigEndian };

    qsizetype startOf(pugi::xml_node element) const;
    QByteArray renderUtf8() const;
    const QByteArray &renderedUtf8() const;
    QByteArray resolvePrefix(pugi::xml_node element, QByteArrayView prefix) const;
    void indexElementNamespaces();

    QString m_description;
    QByteArray m_bytes;
    Encoding m_encoding = Encoding::Utf8;
    QByteArray m_byteOrderMark;
    QByteArray m_parsed; // the parser's own copy of the bytes, which the tree points into
    std::vector<XmlScan::Cut> m_cuts; // where m_parsed leaves bytes out
    pugi::xml_document m_document;
    QByteArray m_mainNamespace;
    bool m_nestedDeclarations = false;
    bool m_unprefixedInMain = false; // whether a name without a prefix is in the main namespace
    // The namespace of every element's name, where declarations below the root make looking
    // it up a walk.
    std::unordered_map<const void *, QByteArray> m_elementNamespaces;
    std::map<QByteArray, QByteArray> m_rootNamespaces;
    std::map<qsizetype, std::vector<Splice>> m_splices;
    quint64 m_revision = 0;
    mutable std::map<QByteArray, QByteArray> m_lineEnds;
    mutable QByteArray m_rendered;
    mutable quint64 m_renderedRevision = 0;
};
