#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

// Which files of a folder scan to take, by --include and --exclude patterns read as a
// .gitignore reads them: "*" and "?" stay inside one name, "**" crosses folders, "[...]" is a
// set of characters. A pattern without "/" matches a name at any depth; one with "/" matches the
// path relative to the folder given. A pattern that matches a folder matches everything in it;
// a trailing "/" matches folders only. Names are compared exactly, as the file system does.
class PathFilter
{
public:
    // Throws a Failure naming the pattern when it cannot be read (an unclosed "[").
    void include(const QString &pattern);
    void exclude(const QString &pattern);

    bool isEmpty() const { return m_includes.empty() && m_excludes.empty(); }

    // Whether a file is taken. Undecided when a pattern the answer hangs on could not be
    // matched: the matcher gave up at its limit on the work one match may take.
    enum class Take { Yes, No, Undecided };

    // Whether the file at relativePath ("a/b/c.vsdx", relative to the folder the scan was
    // given) is taken: it matches an include pattern (or none was given) and no exclude. When
    // undecided, undecidedPattern (if given) is set to a pattern that could not be matched.
    Take takes(const QString &relativePath, QString *undecidedPattern = nullptr) const;

private:
    struct Pattern
    {
        QString text; // as the user gave it
        QRegularExpression expression;
        bool anyDepth = false; // no "/" inside: tried on each name of the path
        bool foldersOnly = false; // a trailing "/"
    };
    static Pattern compile(const QString &pattern);
    static Take matches(const Pattern &pattern, const QStringList &names);

    std::vector<Pattern> m_includes;
    std::vector<Pattern> m_excludes;
};
