#pragma once

#include <QString>

namespace Main {

// The part of a path after its last separator; the whole path when it holds none, and an
// empty text when it ends in a separator.
QString GetFileName(const QString &path);

} // namespace Main
