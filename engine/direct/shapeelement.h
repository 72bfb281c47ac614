#pragma once

#include "engine/direct/textcontent.h"
#include "engine/direct/xmlpart.h"

#include <QString>

#include <optional>

class DrawingFile;

// A shape's element in its part, with the lock and text edits made to it. Holds the rules that
// both formats share: what text the user sees (own or the master's), how a new text is laid
// over the old one, and how the lock cell is read, set and put back exactly as it was.
class ShapeElement
{
public:
    ShapeElement(DrawingFile &file, XmlPart &part, pugi::xml_node element);

    XmlPart &part() const { return m_part; }
    pugi::xml_node element() const { return m_element; }

    // The lock's formula: the shape's own, else the one it inherits, else "0".
    QString lockFormula();
    // Sets the lock; writing back the formula it held when read restores the cell exactly as
    // the file had it. Throws a Failure for a guarded cell or a formula that is no constant.
    void setLockFormula(const QString &formula);

    // The text as the user sees it.
    QString text();
    // Replaces the text; an equal text changes nothing. spans, when given, are the replaced
    // occurrences that made text from the current one (see TextContent::setText).
    void setText(const QString &text, const std::vector<ReplacedSpan> *spans = nullptr);
    // True while the shape shows its master's text, having none of its own in the file.
    bool textIsInherited();
    // Shows a new value of the shape's cell (Prop.Name or User.Name) in the fields that show
    // that cell as it is: their rows' values and the text. Returns how many other formulas of
    // the shape's sheet compute from the cell, whose values are left for Visio to compute.
    int showInFields(const QString &reference, const QString &value);

    // The name the user sees, as the file holds it (Name, else NameU); nothing when the shape
    // has neither.
    std::optional<QString> fileName() const;
    // The name the user sees now.
    QString name() const;
    // Gives the shape a name the user sees: its Name changes, its NameU stays. Throws a
    // Failure, changing nothing, for a name the file cannot hold.
    void setName(const QString &name);

private:
    void readLock();
    void readText();
    void update();
    QByteArray textElement(const QByteArray &content) const;
    qsizetype textInsertPosition() const;

    DrawingFile &m_file;
    XmlPart &m_part;
    pugi::xml_node m_element;

    bool m_lockRead = false;
    QString m_originalFormula;
    bool m_guarded = false;
    std::optional<QString> m_lockFormula;
    QByteArray m_lockValue;

    bool m_textRead = false;
    pugi::xml_node m_textNode;
    QByteArray m_sourcePrefix;
    TextContent m_originalText;
    std::optional<TextContent> m_text;

    std::optional<QString> m_name; // the new name, when it differs from the file's
};
