/*
 * Appends "s" for every count except 1, including 0 and negatives.
 */
#include "core/counted.h"

QString counted(qint64 count, QStringView noun)
{
    QString text = QString::number(count) + QLatin1Char(' ');
    text += noun;
    if (count != 1)
        text += QLatin1Char('s');
    return text;
}
