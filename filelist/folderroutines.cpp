#include "filelist/folderroutines.h"

#include "core/nativename.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr QChar separator = u'/';

bool lessCaseInsensitive(const QString &a, const QString &b)
{
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
        [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// The attribute value of an entry from its own status and its target's (the same for all but
// a symbolic link).
int attributesOf(const struct stat &link, const struct stat &target, bool hidden)
{
    int attributes = S_ISDIR(target.st_mode) ? AddFolder::Directory : AddFolder::Archive;
    if (S_ISLNK(link.st_mode))
        attributes |= AddFolder::ReparsePoint;
    if (!(target.st_mode & S_IWUSR))
        attributes |= AddFolder::ReadOnly;
    if (hidden)
        attributes |= AddFolder::Hidden;
    return attributes;
}

} // namespace

namespace AddFolder {

int FileAttributes(const QString &path)
{
    const QByteArray native = NativeName::encode(path);
    struct stat link;
    if (native.isEmpty() || ::lstat(native.constData(), &link) != 0)
        return -1;
    struct stat target = link;
    if (S_ISLNK(link.st_mode) && ::stat(native.constData(), &target) != 0)
        return -1;
    QString name = path;
    while (name.endsWith(separator) && name.size() > 1)
        name.chop(1);
    return attributesOf(link, target, name.section(separator, -1).startsWith(QLatin1Char('.')));
}

bool IsExistingFile(const QString &path)
{
    const int attributes = FileAttributes(path);
    return attributes >= 0 && !(attributes & Directory);
}

bool IsFolder(const QString &path)
{
    const int attributes = FileAttributes(path);
    return attributes >= 0 && (attributes & Directory);
}

} // namespace AddFolder

namespace {

// The matcher for a wildcard pattern; none when the pattern matches every name.
std::optional<QRegularExpression> wildcardMatcher(const QString &pattern)
{
    if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
        return std::nullopt;
    QString expression;
    for (const QChar character : pattern) {
        if (character == u'*')
            expression += QLatin1String(".*");
        else if (character == u'?')
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(character));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

bool matches(const std::optional<QRegularExpression> &matcher, const QString &name)
{
    if (!matcher)
        return true;
    // A regular expression matches nothing in text with lone surrogates, and the bytes of a
    // name that is not UTF-8 are kept as such: they are matched as any one character.
    QString text = name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (NativeName::escapedByte(name, i) >= 0)
            text[i] = QChar::ReplacementCharacter;
    }
    return matcher->match(text).hasMatch();
}

} // namespace

namespace AddFolder {

bool WildcardMatch(const QString &pattern, const QString &name)
{
    return matches(wildcardMatcher(pattern), name);
}

QStringList GetFilesInFolder(const QString &folder, const QString &pattern)
{
    const FolderNames names(folder, pattern);
    QStringList list;
    list.reserve(qsizetype(names.count()));
    for (size_t index = 0; index < names.count(); ++index)
        list << names.name(index);
    return list;
}

FolderNames::FolderNames(
    const QString &folder, const QString &pattern, std::vector<Subfolder> *subfolders)
{
    QString base = folder;
    if (!base.endsWith(separator))
        base += separator;
    // readdir rather than QDir: a folder of thousands of drawings should cost no more than
    // their names, and they are kept as the bytes the file system gave.
    const std::optional<QRegularExpression> matcher = wildcardMatcher(pattern);
    DIR *directory = ::opendir(NativeName::encode(base).constData());
    if (!directory) {
        m_error = errno;
        return;
    }
    const int descriptor = ::dirfd(directory);
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(directory);
        if (!entry) {
            if (errno != 0)
                m_error = errno;
            break;
        }
        const QByteArrayView bytes(entry->d_name);
        if (bytes == "." || bytes == "..")
            continue;
        const bool folderEntry = entry->d_type == DT_DIR;
        const bool knownNoFolder
            = entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN;
        // The name decides first where the type is known: most entries of a large folder are
        // then taken or passed over without a look at their status.
        const QString name = NativeName::decode(entry->d_name);
        const bool wanted = matches(matcher, name);
        if (knownNoFolder && !wanted)
            continue;
        if (folderEntry && !subfolders)
            continue;
        struct stat link;
        if (::fstatat(descriptor, entry->d_name, &link, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that is gone was removed meanwhile; any other refusal (no search right
            // on the folder) leaves the folder partly read, and that must be told.
            if (errno != ENOENT && m_error == 0)
                m_error = errno;
            continue;
        }
        struct stat target = link;
        // A link whose target cannot be reached names no file and no folder.
        if (S_ISLNK(link.st_mode) && ::fstatat(descriptor, entry->d_name, &target, 0) != 0)
            continue;
        if (S_ISDIR(target.st_mode)) {
            if (subfolders)
                subfolders->push_back({ name, S_ISLNK(link.st_mode) });
            continue;
        }
        if (!wanted)
            continue;
        m_files.push_back({ quint32(m_bytes.size()), quint32(bytes.size()),
            attributesOf(link, target, bytes.startsWith('.')) });
        m_bytes.append(bytes);
    }
    ::closedir(directory);
    m_bytes.squeeze();
    m_files.shrink_to_fit();
    std::sort(m_files.begin(), m_files.end(), [this](const File &a, const File &b) {
        const QByteArrayView x = bytesOf(a);
        const QByteArrayView y = bytesOf(b);
        // Most names are ASCII, and ASCII letters fold as Qt folds them.
        if (isAscii(x) && isAscii(y)) {
            const int order = x.compare(y, Qt::CaseInsensitive);
            return order != 0 ? order < 0 : x < y;
        }
        return lessCaseInsensitive(
            NativeName::decode(x.toByteArray()), NativeName::decode(y.toByteArray()));
    });
    if (subfolders) {
        std::sort(
            subfolders->begin(), subfolders->end(), [](const Subfolder &a, const Subfolder &b) {
                return lessCaseInsensitive(a.name, b.name);
            });
    }
}

QString FolderNames::name(size_t index) const
{
    return NativeName::decode(bytesOf(m_files[index]).toByteArray());
}

} // namespace AddFolder

namespace Main {

QString CleanPath(const QString &path)
{
    const QString doubled = QStringLiteral("//");
    const QString single = QStringLiteral("/");
    if (!path.startsWith(separator))
        return QString(path).replace(doubled, single);
    qsizetype rest = 1;
    while (rest < path.size() && path[rest] == separator)
        ++rest;
    return single + path.mid(rest).replace(doubled, single);
}

} // namespace Main
