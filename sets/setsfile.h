#pragma once

#include <QList>
#include <QString>

// One find/replace pair.
struct FindReplaceSet
{
    QString find;
    QString replace;

    bool operator==(const FindReplaceSet &) const = default;
};

namespace Main {

// The whole text of a sets file: UTF-8 when it starts with the UTF-8 mark (which is dropped)
// or when it is valid UTF-8 with bytes beyond ASCII; UTF-16 when it starts with a UTF-16 mark
// (FF FE little-endian, FE FF big-endian; the mark is dropped); else 8-bit text in the
// default code page. Empty for a missing or empty file; throws a Failure when the
// file exists but cannot be read.
QString ReadTextFile(const QString &path);

// The sets of a sets file's text: CRs removed, one set per line, split at the separator
// (exact match); lines without it are skipped; pieces after the second are dropped.
QList<FindReplaceSet> parseSetsText(const QString &text, const QString &separator);

} // namespace Main
