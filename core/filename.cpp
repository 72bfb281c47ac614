/*
 * Takes the last component of a path by splitting on QDir::separator() alone, so "/a/b.vsdx" gives
 * "b.vsdx".
 */
#include "core/filename.h"

#include <QDir>

namespace Main {

QString GetFileName(const QString &path)
{
    const qsizetype separator = path.lastIndexOf(QDir::separator());
    return separator < 0 ? path : path.mid(separator + 1);
}

} // namespace Main
