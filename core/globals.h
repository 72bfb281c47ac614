#pragma once

#include <QString>

// Small utilities shared by the whole program.
namespace Globals {

// True when the modification time of the file or folder can be read; false on any failure.
// Never reports an error.
bool PathExists(const QString &path);

} // namespace Globals
