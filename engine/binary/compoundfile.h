#pragma once

#include <QByteArray>
#include <QString>

// The container of a binary drawing: an OLE compound file, a small file system of sectors that
// a table chains into streams. libvisio reads a stream that runs past the end of a file cut
// short as if it ended there, and shows such a drawing as one with fewer texts or none; the
// table tells that the file is cut short before libvisio reads it.
namespace CompoundFile {

// Why the bytes cannot be the compound file they start as (they are cut short, or the table
// of their sectors is damaged), in words; empty when the table holds together.
QString damage(const QByteArray &bytes);

} // namespace CompoundFile
