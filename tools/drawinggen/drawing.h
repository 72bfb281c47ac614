#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A drawing described in code, which the generator writes in both file formats.
namespace DrawingGenerator {

enum FontStyle { Bold = 1, Italic = 2, Underline = 4 };

// One row of a shape's character formatting.
struct CharacterFormat
{
    QByteArray font = "Arial";
    double points = 12;
    QByteArray color = "#000000";
    int style = 0; // FontStyle values added together
};

// A stretch of text in one character format, or a field showing its value.
struct TextPiece
{
    int format = 0; // the index of the shape's CharacterFormat
    QString text; // the characters, or the value a field shows
    int field = -1; // the index of the shape's TextField, or -1 for plain characters
};

// A field in a text: its formula and the value it shows.
struct TextField
{
    QByteArray formula;
    QString value;
};

// A named string cell of a shape's user-defined section, for fields to show.
struct UserCell
{
    QByteArray name;
    QString value;
    QByteArray formula = {}; // empty for a constant
    QByteArray unit = "STR";
};

// A row of a shape's data (the Property section): what the user sees in the Shape Data
// window.
struct DataRow
{
    QByteArray name;
    QString label;
    QString value;
    QByteArray formula = {}; // empty for a constant
    int type = 0; // 0 text, 2 number, 4 a list the user may extend...
};

// A row of a shape's hyperlinks.
struct Hyperlink
{
    QByteArray name; // the row's name (Row_1...)
    QString description;
    QString address;
    QString subAddress; // a page, or Page/Shape, when address is empty
    QString extraInfo = {};
};

// A review comment on a page.
struct Comment
{
    QString author;
    QString text;
    int shape = 0; // the ID of the shape it is attached to, 0 for the page
    // Quotes and line breaks written as character references, as some programs write them.
    bool references = false;
};

// A shape, a group when it has members, an instance of a master when master is set.
struct Shape
{
    QString name;
    double pinX = 0;
    double pinY = 0;
    double width = 1;
    double height = 0.5;
    int master = 0; // the ID of the master this shape is an instance of, 0 for none
    std::optional<bool> lockTextEdit; // a text-edit lock cell of the shape's own
    std::vector<CharacterFormat> formats;
    std::vector<TextField> fields;
    std::vector<UserCell> userCells;
    std::vector<DataRow> data = {};
    // The shape's own text; an instance without one shows its master's text.
    std::optional<std::vector<TextPiece>> text;
    std::vector<Shape> members;
    std::vector<Hyperlink> links = {};
};

// A master with one shape, which its instances inherit.
struct Master
{
    int id = 0;
    QString name;
    Shape shape;
};

struct Page
{
    QString name;
    bool background = false;
    QString backPage; // the name of the background page shown behind this one
    double width = 11;
    double height = 8.5;
    std::vector<Shape> shapes;
    // The name the user sees, when it is not name: name is then only the universal name.
    QString localName = {};
    std::vector<Comment> comments = {};
    // The page sheet's own rows.
    std::vector<DataRow> data = {};
    std::vector<UserCell> userCells = {};
};

// The document's properties besides its title; empty ones are not written.
struct DocumentProperties
{
    QString subject;
    QString creator;
    QString keywords;
    QString description;
    QString category;
    QString manager;
    QString company;
    // Custom text properties, by name.
    std::vector<std::pair<QString, QString>> custom;
};

// The texts of the printed page's header and footer, escape codes (&p...) and all.
struct HeaderFooter
{
    QString headerLeft;
    QString headerCenter;
    QString headerRight;
    QString footerLeft;
    QString footerCenter;
    QString footerRight;
    bool isEmpty() const
    {
        return (headerLeft + headerCenter + headerRight + footerLeft + footerCenter + footerRight)
            .isEmpty();
    }
};

struct Drawing
{
    QString title;
    // When it was last saved, in UTC as a package holds it ("2016-04-18T22:58:54Z"); empty for
    // a drawing that does not say.
    QByteArray saved = {};
    std::vector<Master> masters;
    std::vector<Page> pages;
    DocumentProperties properties = {};
    HeaderFooter headerFooter = {};
    // The document sheet's rows; the drawing has a document sheet when it has any.
    std::vector<DataRow> documentData = {};
    std::vector<UserCell> documentUserCells = {};
};

} // namespace DrawingGenerator
