#pragma once

#include <QString>

// How the batch program names itself and the files it tells of.
namespace Messages {

// A path as found, whole; a path holding control characters or line breaks is shell-quoted
// ($'a\nb'), as ls quotes names on a terminal, so that one message stays one line.
QString shownPath(const QString &path);

// "brimwell-cli: PATH: message\n", the form of every message about one file.
QString aboutFile(const QString &path, const QString &message);

// "brimwell-cli: message\n".
QString told(const QString &message);

} // namespace Messages
