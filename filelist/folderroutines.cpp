#include "filelist/folderroutines.h"

#include "core/codepage.h"
#include "core/errorreport.h"
#include "core/nativename.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int maximumPathLength = 260;
constexpr QChar separator = u'/';

bool isRootFolder(const QString &folder)
{
    return QDir::cleanPath(folder) == QDir::rootPath();
}

bool isRefusedFolder(const QString &folder)
{
    if (isRootFolder(folder))
        return false;
    const int attributes = AddFolder::FileAttributes(folder);
    return attributes == 22 || attributes == 1046;
}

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

enum class ListingError { None, Denied, NotFound, Other };

// The names of the direct subfolders, sorted like the rest of the scan.
ListingError listSubfolders(const QString &folder, QStringList &names)
{
    const QByteArray path = NativeName::encode(folder);
    DIR *directory = ::opendir(path.constData());
    if (!directory) {
        if (errno == EACCES || errno == EPERM)
            return ListingError::Denied;
        if (errno == ENOENT || errno == ENOTDIR)
            return ListingError::NotFound;
        return ListingError::Other;
    }
    while (const dirent *entry = ::readdir(directory)) {
        const QString name = NativeName::decode(entry->d_name);
        if (AddFolder::IsFolder(folder + name))
            names << name;
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end(), lessCaseInsensitive);
    return ListingError::None;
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
    int attributes = 0;
    if (S_ISDIR(target.st_mode))
        attributes |= Directory;
    else
        attributes |= Archive;
    if (S_ISLNK(link.st_mode))
        attributes |= ReparsePoint;
    if (!(target.st_mode & S_IWUSR))
        attributes |= ReadOnly;
    QString name = path;
    while (name.endsWith(separator) && name.size() > 1)
        name.chop(1);
    if (name.section(separator, -1).startsWith(QLatin1Char('.')))
        attributes |= Hidden;
    return attributes;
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

bool HasBadNameChars(const QString &name)
{
    for (const QChar character : name) {
        // A byte of a name that is not UTF-8 is an 8-bit code as it stands.
        const int byte = NativeName::escapedByte(character);
        const int code = byte >= 0 ? byte : CodePage::codeOf(character);
        if (code < 32 || (code >= 127 && code <= 159) || code == 63)
            return true;
    }
    return false;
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
    for (QChar &character : text) {
        if (NativeName::escapedByte(character) >= 0)
            character = QChar::ReplacementCharacter;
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

FolderNames::FolderNames(const QString &folder, const QString &pattern)
{
    QString base = folder;
    if (!base.endsWith(separator))
        base += separator;
    // readdir rather than QDir: a folder of thousands of drawings should cost no more than
    // their names, and they are kept as the bytes the file system gave.
    const std::optional<QRegularExpression> matcher = wildcardMatcher(pattern);
    DIR *directory = ::opendir(NativeName::encode(base).constData());
    if (!directory)
        return;
    while (const dirent *entry = ::readdir(directory)) {
        const QByteArrayView bytes(entry->d_name);
        if (bytes == "." || bytes == "..")
            continue;
        const QString name = NativeName::decode(entry->d_name);
        if (matches(matcher, name) && IsExistingFile(base + name)) {
            m_spans.emplace_back(quint32(m_bytes.size()), quint32(bytes.size()));
            m_bytes.append(bytes);
        }
    }
    ::closedir(directory);
    m_bytes.squeeze();
    m_spans.shrink_to_fit();
    std::sort(m_spans.begin(), m_spans.end(), [this](const Span &a, const Span &b) {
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
}

QString FolderNames::name(size_t index) const
{
    return NativeName::decode(bytesOf(m_spans[index]).toByteArray());
}

namespace {

// The links a scan that follows links inside its tree may enter, and the folders it entered.
class LinkedFolders
{
public:
    explicit LinkedFolders(const QStringList &trees)
    {
        for (const QString &tree : trees) {
            const QByteArray real = realPath(tree);
            if (!real.isEmpty())
                m_trees << (real.endsWith('/') ? real : real + '/');
            enter(tree);
        }
    }

    // True for a link whose target lies inside one of the trees.
    bool inside(const QString &link) const
    {
        const QByteArray real = realPath(link) + '/';
        return std::any_of(m_trees.begin(), m_trees.end(),
            [&](const QByteArray &tree) { return real.startsWith(tree); });
    }

    // Records the real folder; false when it was entered before.
    bool enter(const QString &folder)
    {
        struct stat status = {};
        if (::stat(NativeName::encode(folder).constData(), &status) != 0)
            return false;
        return m_entered.insert({ status.st_dev, status.st_ino }).second;
    }

private:
    static QByteArray realPath(const QString &path)
    {
        char *resolved = ::realpath(NativeName::encode(path).constData(), nullptr);
        if (!resolved)
            return {};
        const QByteArray real(resolved);
        std::free(resolved);
        return real;
    }

    QList<QByteArray> m_trees;
    std::set<std::pair<dev_t, ino_t>> m_entered;
};

// One level of the scan, and the levels below it when recursive; links is null when no link
// to a folder is entered.
void scanLevel(QStringList &folderList, bool recursive, Prompter &prompter,
    const std::function<void()> &yield, const std::function<bool()> &stopped, LinkedFolders *links)
{
    ReportingProcedure p(prompter, QStringLiteral("AddFolder"),
        QStringLiteral("GetSubDirectories2016"), QStringLiteral("Morvath"));
    auto halted = [&] {
        return stopped && stopped();
    };
    QStringList newFolders;
    const QStringList folders = folderList;
    for (const QString &folder : folders) {
        bool skip = false;
        p.step(100, [&] { skip = !IsFolder(folder); });
        if (skip)
            continue;
        p.step(102, [&] { skip = folder.size() >= maximumPathLength; });
        if (skip)
            continue;
        p.step(104, [&] { yield(); });
        if (halted())
            return;
        p.step(106, [&] { skip = isRefusedFolder(folder); });
        if (skip)
            continue;
        QStringList names;
        ListingError error = ListingError::None;
        p.step(108, [&] { error = listSubfolders(folder, names); });
        if (error == ListingError::Denied || error == ListingError::NotFound) {
            folderList.removeOne(folder);
            continue;
        }
        for (const QString &name : names) {
            p.step(110, [&] {
                yield();
                if (name.size() >= maximumPathLength || HasBadNameChars(name) || name.contains(u'?')
                    || name == QLatin1String(".") || name == QLatin1String(".."))
                    return;
                const QString subfolder = folder + name;
                if (links) {
                    if ((FileAttributes(subfolder) & ReparsePoint) && !links->inside(subfolder))
                        return;
                    if (!links->enter(subfolder))
                        return;
                } else if (FileAttributes(subfolder) & ReparsePoint) {
                    return;
                }
                newFolders << subfolder + separator;
            });
            if (halted())
                return;
        }
    }
    if (recursive && !newFolders.isEmpty())
        p.step(112, [&] { scanLevel(newFolders, true, prompter, yield, stopped, links); });
    for (const QString &folder : std::as_const(newFolders)) {
        if (halted())
            return;
        p.step(114, [&] {
            yield();
            if (IsFolder(folder) && !isRefusedFolder(folder))
                folderList << folder;
        });
    }
}

} // namespace

void GetSubDirectories2016(QStringList &folderList, bool recursive, Prompter &prompter,
    const std::function<void()> &yield, const std::function<bool()> &stopped, FolderLinks links)
{
    // Without links to folders the tree has no cycle, and nothing need be remembered.
    if (links == FolderLinks::Never) {
        scanLevel(folderList, recursive, prompter, yield, stopped, nullptr);
        return;
    }
    LinkedFolders linked(folderList);
    scanLevel(folderList, recursive, prompter, yield, stopped, &linked);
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

namespace AddFolder {

std::optional<QString> fileToAdd(const QString &folder, const QString &name)
{
    if (name.startsWith(u'~'))
        return std::nullopt;
    const QString path = folder + name;
    // One look at the file answers both tests: it exists as a file, and it is not hidden
    // and writable (hidden + archive and nothing else).
    const int attributes = FileAttributes(path);
    if (attributes < 0 || (attributes & Directory) || attributes == (Hidden | Archive))
        return std::nullopt;
    return Main::CleanPath(path);
}

FolderTreeWalk::FolderTreeWalk(const QString &folder, const QString &pattern, Prompter &prompter,
    const std::function<void()> &yield, FolderLinks links)
    : m_folders { folder.endsWith(separator) ? folder : folder + separator }
    , m_pattern(pattern)
{
    GetSubDirectories2016(m_folders, true, prompter, yield, {}, links);
}

std::optional<QString> FolderTreeWalk::next()
{
    for (;;) {
        while (m_name < m_names.count()) {
            if (const std::optional<QString> path
                = fileToAdd(m_folders[m_folder], m_names.name(m_name++)))
                return path;
        }
        if (++m_folder >= m_folders.size())
            return std::nullopt;
        // The names of one folder at a time: those of the last go back first.
        m_names = FolderNames();
        m_names = FolderNames(m_folders[m_folder], m_pattern);
        m_name = 0;
    }
}

QStringList filesInFolderTree(const QString &folder, const QString &pattern, Prompter &prompter,
    const std::function<void()> &yield, FolderLinks links)
{
    FolderTreeWalk walk(folder, pattern, prompter, yield, links);
    QStringList paths;
    while (const std::optional<QString> path = walk.next())
        paths << *path;
    return paths;
}

} // namespace AddFolder
