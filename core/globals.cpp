/*
 * Checks existence through QFileInfo, also demanding a readable modification time; an empty path
 * counts as absent.
 */
#include "core/globals.h"

#include <QDateTime>
#include <QFileInfo>

bool Globals::PathExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.lastModified().isValid();
}
