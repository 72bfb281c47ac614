#include "filelist/pathfilter.h"

#include "core/failure.h"

namespace {

// The regular expression for one glob, "/" kept as the only separator.
QString expressionOf(const QString &glob, const QString &whole)
{
    QString expression;
    const qsizetype size = glob.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar character = glob[i];
        if (character == u'*' && i + 1 < size && glob[i + 1] == u'*') {
            const bool atStart = i == 0 || glob[i - 1] == u'/';
            const bool atEnd = i + 2 == size || glob[i + 2] == u'/';
            if (atStart && atEnd) {
                // "**/" is any number of folders, none included; a final "**" anything below.
                if (i + 2 == size) {
                    expression += QLatin1String(".*");
                    i += 1;
                } else {
                    expression += QLatin1String("(?:[^/]*/)*");
                    i += 2;
                }
                continue;
            }
            expression += QLatin1String("[^/]*");
            i += 1;
        } else if (character == u'*') {
            expression += QLatin1String("[^/]*");
        } else if (character == u'?') {
            expression += QLatin1String("[^/]");
        } else if (character == u'[') {
            qsizetype end = i + 1;
            if (end < size && (glob[end] == u'!' || glob[end] == u'^'))
                ++end;
            if (end < size && glob[end] == u']')
                ++end;
            while (end < size && glob[end] != u']')
                ++end;
            if (end >= size)
                throw Failure(QStringLiteral("the pattern \"") + whole
                    + QStringLiteral("\" has a \"[\" without its \"]\""));
            QString set = glob.mid(i + 1, end - i - 1);
            if (set.startsWith(u'!'))
                set[0] = u'^';
            set.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            // Like "*" and "?", a set never matches the separator.
            if (set.startsWith(u'^'))
                set += u'/';
            expression += QLatin1Char('[') + set + QLatin1String("]");
            i = end;
        } else if (character == u'\\' && i + 1 < size) {
            expression += QRegularExpression::escape(QString(glob[++i]));
        } else {
            expression += QRegularExpression::escape(QString(character));
        }
    }
    return expression;
}

} // namespace

PathFilter::Pattern PathFilter::compile(const QString &pattern)
{
    Pattern compiled;
    compiled.text = pattern;
    QString glob = pattern;
    if (glob.size() > 1 && glob.endsWith(u'/')) {
        compiled.foldersOnly = true;
        glob.chop(1);
    }
    compiled.anyDepth = !glob.contains(u'/');
    if (glob.startsWith(u'/'))
        glob.remove(0, 1);
    if (glob.isEmpty())
        throw Failure(QStringLiteral("the pattern \"") + pattern + QStringLiteral("\" is empty"));
    compiled.expression
        = QRegularExpression(QRegularExpression::anchoredPattern(expressionOf(glob, pattern)),
            QRegularExpression::DotMatchesEverythingOption);
    if (!compiled.expression.isValid())
        throw Failure(QStringLiteral("the pattern \"") + pattern
            + QStringLiteral("\" cannot be read: ") + compiled.expression.errorString());
    return compiled;
}

void PathFilter::include(const QString &pattern)
{
    m_includes.push_back(compile(pattern));
}

void PathFilter::exclude(const QString &pattern)
{
    m_excludes.push_back(compile(pattern));
}

PathFilter::Take PathFilter::matches(const Pattern &pattern, const QStringList &names)
{
    // The file itself, then each folder it lies in: a folder that matches takes its contents.
    const qsizetype last = names.size() - 1;
    QString path;
    Take result = Take::No;
    for (qsizetype i = 0; i <= last; ++i) {
        path += (i > 0 ? QStringLiteral("/") : QString()) + names[i];
        const bool isFolder = i < last;
        if (pattern.foldersOnly && !isFolder)
            continue;
        const QString &subject = pattern.anyDepth ? names[i] : path;
        const QRegularExpressionMatch match = pattern.expression.match(subject);
        if (match.hasMatch())
            return Take::Yes;
        // A valid expression gives an invalid match only when the matcher gave up.
        if (!match.isValid())
            result = Take::Undecided;
    }
    return result;
}

PathFilter::Take PathFilter::takes(const QString &relativePath, QString *undecidedPattern) const
{
    // A byte of a name that is not UTF-8 is held as a lone surrogate, in which a regular
    // expression finds nothing; as a replacement character it matches "?" and "*" as any
    // other character does.
    QString path = relativePath;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i].isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate())
            ++i;
        else if (path[i].isSurrogate())
            path[i] = QChar::ReplacementCharacter;
    }
    const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
    if (names.isEmpty())
        return Take::No;
    // Yes when any pattern matches, else Undecided when one could not be matched.
    QString undecided;
    auto any = [&](const std::vector<Pattern> &patterns) {
        Take found = Take::No;
        for (const Pattern &pattern : patterns) {
            const Take take = matches(pattern, names);
            if (take == Take::Yes)
                return Take::Yes;
            if (take == Take::Undecided && found == Take::No) {
                found = Take::Undecided;
                undecided = pattern.text;
            }
        }
        return found;
    };
    // An exclude that matches decides alone; any other doubt leaves the file undecided.
    const Take excluded = any(m_excludes);
    if (excluded == Take::Yes)
        return Take::No;
    const Take included = m_includes.empty() ? Take::Yes : any(m_includes);
    if (included == Take::No)
        return Take::No;
    if (included == Take::Undecided || excluded == Take::Undecided) {
        if (undecidedPattern)
            *undecidedPattern = undecided;
        return Take::Undecided;
    }
    return Take::Yes;
}
