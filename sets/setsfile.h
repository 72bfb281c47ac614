#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
// The text of a sets file's bytes, decoded as ReadTextFile decodes them.
QString DecodeText(const QByteArray &bytes);

// The lines of a sets file's text: CRs removed, split at line feeds.
QStringList setsLines(const QString &text);

// The sets of a sets file's text, as the window loads them: one set per line, split at the
// separator (exact match); lines without it are skipped; pieces after the second are dropped.
QList<FindReplaceSet> parseSetsText(const QString &text, const QString &separator);

// The sets of a sets file's text as brimwell-cli takes them, which drops nothing in silence:
// every line that is not empty holds the separator exactly once, after a find text that is not
// empty, and the file holds at least one pair. Throws a Failure that names the file by name and
// says what is wrong: the first line at fault (counted from 1) with its text, NUL characters (a
// UTF-16 file without its mark), or no pair at all.
QList<FindReplaceSet> parseSetsTextStrictly(
    const QString &text, const QString &separator, const QString &name);

} // namespace Main
