#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One text of a drawing in the binary format, as libvisio shows it.
struct BinaryText
{
    // The index of its page in BinaryDrawing::pages.
    int page = 0;
    // The shape's ID where libvisio names the shape that holds the text, else 0.
    int shapeId = 0;
    // Paragraphs end with "\n", line breaks are U+2028, fields are their shown values.
    QString text;
};

// A drawing in the binary format of Visio 2010 and earlier, read through libvisio: the names of
// its pages (background pages among them) and the texts of their shapes, in libvisio's order.
// Such a drawing is only ever read.
struct BinaryDrawing
{
    QStringList pages;
    std::vector<BinaryText> texts;

    // The drawing at path; nothing when the file is no binary drawing (it is not an OLE
    // compound file, it is an encrypted package, or it cannot be opened at all), so that the
    // engine opens or refuses it as any file. Throws a Failure naming the file when it is a
    // compound file that cannot be read as a drawing.
    static std::optional<BinaryDrawing> read(const QString &path);

    // The drawing the bytes of a compound file hold; fileName names it in a Failure. Every
    // failure of libvisio, damaged input among them, is a Failure.
    static BinaryDrawing parse(const QByteArray &bytes, const QString &fileName);

    // Larger files are refused: libvisio expands a drawing's compressed streams up to about
    // eight times, and 1 GiB is as much as Brimwell holds of any drawing.
    static constexpr qint64 maximumFileSize = 128ll * 1024 * 1024;
    // As much text as is collected of one drawing, in UTF-8 bytes.
    static constexpr qint64 maximumTextSize = 256ll * 1024 * 1024;
};
