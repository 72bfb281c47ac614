#pragma once

#include <QString>

#include <algorithm>
#include <vector>

// Folders whose names or paths an old platform's scan left out with their whole tree, and which
// are ordinary on Linux: every scan must enter them.
namespace OddFolders {

struct Folder
{
    const char *why;
    QString relative; // below the tree's top folder
};

// The length of the long folder's path, top folder included.
inline constexpr qsizetype longPathLength = 314;

// The folders of a tree whose top folder is top, one drawing's folder each.
inline std::vector<Folder> of(const QString &top)
{
    // Names of up to 100 characters, down to a folder whose path is longPathLength long.
    QString deep = QStringLiteral("deep");
    qsizetype rest = longPathLength - (top.size() + 1 + deep.size());
    while (rest > 0) {
        // Each further name takes a "/" and at least one character.
        qsizetype length = std::min<qsizetype>(rest - 1, 100);
        if (rest - 1 - length == 1)
            --length;
        if (length == 0) {
            deep += u'p';
            --rest;
            continue;
        }
        deep += QLatin1Char('/') + QString(length, u'x');
        rest -= length + 1;
    }
    return {
        { "a Cyrillic name", QStringLiteral("Проекты") },
        { "a Japanese name", QStringLiteral("東京") },
        { "a question mark", QStringLiteral("what?") },
        { "a tab", QStringLiteral("tab\there") },
        { "an emoji outside the Basic Multilingual Plane", QStringLiteral("plans \U0001F4D0") },
        { "a euro sign, 128 in Windows-1252", QStringLiteral("price €") },
        { "a path of more than 260 characters", deep },
        { "a plain name", QStringLiteral("plain") },
    };
}

} // namespace OddFolders
