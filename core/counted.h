#pragma once

#include <QString>

// "1 drawing", "3 drawings": a count with its noun, the plural made with "s".
QString counted(qint64 count, QStringView noun);
