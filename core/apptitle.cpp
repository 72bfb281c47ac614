#include "core/apptitle.h"

QString Main::applicationTitleFor(const QString &productName)
{
    QString title = productName;
    qsizetype space = title.lastIndexOf(QLatin1Char(' '));
    if (space < 0)
        return title;
    do {
        title.truncate(space);
        space = title.lastIndexOf(QLatin1Char(' '));
        // A first word longer than the limit has nothing left to drop.
    } while (title.size() > appTitleLimit && space >= 0);
    return title;
}
