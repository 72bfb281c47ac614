#include "core/localzone.h"

#include <cstdlib>

namespace LocalZone {

void pin()
{
    // The leading ':' names a file, as glibc reads TZ; one that does not exist gives UTC,
    // as an unset TZ without /etc/localtime does.
    ::setenv("TZ", ":/etc/localtime", 0);
}

} // namespace LocalZone
