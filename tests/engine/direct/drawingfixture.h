#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// Small drawings built in the tests, in both formats, and ways to look into written files.
namespace DrawingFixture {

using Entries = std::vector<std::pair<QString, QByteArray>>;

// One page: its top-level Shape elements, and whether it is a background page.
struct Page
{
    QByteArray shapes;
    bool background = false;
    QByteArray name = "Page";
    // The universal name, when it is not the name.
    QByteArray universalName = {};
    // The content of the page's sheet, in the drawing's format.
    QByteArray sheet = {};
};

// One master: its ID and its top-level Shape elements.
struct Master
{
    QByteArray id;
    QByteArray shapes;
    // Its name, when it is not "Master" and its ID.
    QByteArray name = {};
};

struct Drawing
{
    std::vector<Page> pages = {};
    std::vector<Master> masters = {};
    // A package gets the application properties Visio writes (docProps/app.xml), which list
    // the pages' and masters' names.
    bool applicationProperties = false;
};

// A zip archive holding the entries in order, deflated.
QByteArray zip(const Entries &entries);
// The inflated entries of a zip archive, in order.
Entries unzip(const QByteArray &archive);
// The inflated content of one entry, or a null array.
QByteArray entry(const QByteArray &archive, const QString &name);

// The page part Visio would write around the shapes.
QByteArray pagePart(const QByteArray &shapes);
// The entries of a drawing package, in the order Visio writes them.
Entries packageEntries(const Drawing &drawing);
QByteArray package(const Drawing &drawing);
// An XML drawing with the masters and pages inline.
QByteArray xmlDrawing(const Drawing &drawing);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// The raw records of each entry (local header and stored data), by name, for checking that an
// entry was copied without being recompressed.
std::vector<std::pair<QByteArray, QByteArray>> storedEntries(const QByteArray &archive);

// Where an entry's records lie in an archive: its local header, its stored data and its
// directory entry; -1 each when the archive holds no entry of that name.
struct EntryRecords
{
    qsizetype local = -1;
    qsizetype data = -1;
    qsizetype central = -1;
};
EntryRecords entryRecords(const QByteArray &archive, const QByteArray &name);

// Damages the stored entry of that name as a broken disk or a careless writer does: its
// checksum changed in both headers, so that only its data can tell, or its data made invalid
// deflate data.
void breakChecksum(QByteArray &archive, const QByteArray &name);
void breakDeflateData(QByteArray &archive, const QByteArray &name);

} // namespace DrawingFixture
