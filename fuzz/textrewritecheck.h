#pragma once

#include <QByteArray>
#include <QString>

// Lays a new text over the content of a Text element, as a shape's text edit does, and reads
// the written content back. The input is a flags byte (1: the "v:" prefix, 2: fields are a
// master's, 4: LF line ends), the old content as a file holds it, a 0xFF byte, then the new
// text in UTF-8. Returns what went wrong, or empty.
QString checkTextRewrite(const QByteArray &input);
