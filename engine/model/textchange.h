#pragma once

#include <QString>

// The places of a drawing that hold text a replacement can reach.
enum class TextPlace {
    ShapeText, // shapes' own text, with runs and fields
    ShapeData, // values of shape data rows that hold text
    UserCells, // text values of user-defined cells
    PageNames, // page names as the user sees them
    Comments, // review comments
    Links, // the addresses and texts of shapes' hyperlinks
    Properties, // the document's properties: title, subject, company, custom ones...
    Headers, // the texts of the printed page's header and footer
    ShapeNames, // shapes' names as the user sees them
};
inline constexpr int textPlaceCount = 9;

// The word that names a place on the command line and in counts: text, data, user, pages,
// comments, links, properties, headers, names.
QString textPlaceName(TextPlace place);

// One text a document procedure changed, or found to match and left as it is because it comes
// from a master. Texts are told before the drawing is saved; a drawing that cannot be saved
// keeps none of them.
struct TextChange
{
    QString file; // the drawing's path as the procedure was given it
    QString page; // the page's name as the user saw it before any rename
    int shapeId = 0; // 0 for what no shape holds (a page's or the document's own values)
    QString shapeName;
    TextPlace place = TextPlace::ShapeText;
    // The row name of a shape data or user-defined cell; the cell as Section.Row.Cell of a
    // hyperlink, or of a value a page's rename carried along (a hyperlink or formula that
    // named the page); the name of a document property or of a header or footer text.
    QString cell;
    QString before; // the whole text before the replacement
    QString after; // the whole text after it (what it would be, when left alone)
    int replacements = 0; // 0 for a value a page's rename carried along
    // The text is the master's: the shape holds none of its own.
    bool inherited = false;
    // An inherited value that was not written, so the master's value still reaches the shape.
    // Shape text is never left alone: the shape gets a text of its own, as the window program
    // writes it.
    bool leftAlone = false;
    // Values computed from the written one (by formulas other than a field that shows it as it
    // is) that were left as the file held them, for Visio to compute anew.
    int leftToCompute = 0;
    // A match in a drawing of the binary format: after is what a replacement would give, and
    // the drawing is never changed. replacements counts the matches.
    bool binary = false;
};

// Told of every changed text, one call each, on the thread that processes the drawing.
class TextChangeObserver
{
public:
    virtual ~TextChangeObserver() = default;
    virtual void changed(const TextChange &change) = 0;
};
