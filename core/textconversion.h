#pragma once

#include <QString>

// The 16-bit integer a stored text stands for, as the old settings were read: surrounding
// blanks are ignored, a fraction is rounded half to even. Throws a Failure "Type mismatch"
// for a text that is no number and "Overflow" for one outside -32768 to 32767.
int toInteger16(const QString &text);
