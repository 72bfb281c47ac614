/*
 * Builds the batch program's one-line messages. A path is shown as it stands unless a control
 * character would break the line, and every message gets the program's prefix and a closing
 * newline.
 */
#include "cli/messages.h"

#include <algorithm>

namespace Messages {

QString shownPath(const QString &path)
{
    const auto isControl = [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f;
    };
    // A path with no control character comes back untouched, with no quoting even when it holds
    // quotes or backslashes.
    if (std::none_of(path.begin(), path.end(), isControl))
        return path;
    QString quoted = QStringLiteral("$'");
    for (const QChar c : path) {
        switch (c.unicode()) {
        case '\n':
            quoted += QStringLiteral("\\n");
            break;
        case '\t':
            quoted += QStringLiteral("\\t");
            break;
        case '\r':
            quoted += QStringLiteral("\\r");
            break;
        case '\\':
            quoted += QStringLiteral("\\\\");
            break;
        case '\'':
            quoted += QStringLiteral("\\'");
            break;
        default:
            // Any other control character becomes two hex digits, so ESC (0x1b) gives \x1b.
            if (isControl(c))
                quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    return quoted + QLatin1Char('\'');
}

QString aboutFile(const QString &path, const QString &message)
{
    // Goes through told, so messages about a file and general messages share one prefix.
    return told(shownPath(path) + QStringLiteral(": ") + message);
}

QString told(const QString &message)
{
    return QStringLiteral("brimwell-cli: ") + message + QLatin1Char('\n');
}

} // namespace Messages
