#pragma once

#include "engine/model/automation.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class XmlPart;

// A text value held by one element of a part: a shape data or user-defined cell, or a review
// comment. The value is either the element's V attribute (the package format's cells) or its
// content (the XML format's cells, comments in both formats); a string formula the element
// holds in its F attribute is rewritten with it, so that a recalculation keeps the new value.
class CellValue final : public Automation::TextValue
{
public:
    // Where the value lies in its part and what it holds.
    struct Place
    {
        qsizetype begin = 0; // the element's '<'
        qsizetype end = 0; // just after the element
        bool inAttribute = false; // the value is the V attribute, not the content
        QString shown;
        // The formula's string literal is rewritten with the value; false when the value is a
        // constant without formula.
        bool literalFormula = false;
    };

    // A value the shape holds itself, written through part.
    CellValue(QString name, XmlPart &part, const Place &place);
    // A value the shape inherits: readable, never written.
    CellValue(QString name, QString inheritedText);

    QString name() const override { return m_name; }
    QString text() const override { return m_current; }
    bool isInherited() const override { return m_part == nullptr; }
    void setText(const QString &text) override;
    int valuesLeftToCompute() const override { return m_leftToCompute; }

    // Called with each new value once it is written; returns how many values computed from it
    // are left to compute.
    void whenWritten(std::function<int(const QString &text)> show) { m_show = std::move(show); }

    // Line ends as the user's text has them: a CR LF or a lone CR read from a file is one LF.
    static QString normalizedLineEnds(QString text);
    // The text of a formula that is one string literal ("text" or ="text", a doubled quote
    // for each quote inside), or nothing for any other formula.
    static std::optional<QString> stringLiteral(const QString &formula);
    // The string formula that gives text, written as the formula like was: with its leading
    // "=" when that had one.
    static QString stringFormula(const QString &text, const QString &like);
    // Text escaped for an attribute value between the quote characters given.
    static QByteArray escapedAttribute(const QString &text, char quote);
    // The quote character of the named attribute of a start tag, or of the tag's first
    // attribute when it has none of that name (which is how a new one is written).
    static char quoteOf(QByteArrayView tag, QByteArrayView attribute);
    // Text escaped for element content; a CR is written as a reference so that it reads back.
    static QByteArray escapedContent(const QString &text);

private:
    QByteArray element(const QString &text) const;

    QString m_name;
    XmlPart *m_part = nullptr;
    Place m_place;
    QString m_current;
    std::function<int(const QString &)> m_show;
    int m_leftToCompute = 0;
};
