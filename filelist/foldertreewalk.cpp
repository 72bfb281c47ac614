#include "filelist/foldertreewalk.h"

#include "core/nativename.h"

#include <QList>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr QChar separator = u'/';
// Files given between two yields within one folder.
constexpr size_t filesBetweenYields = 500;

} // namespace

namespace AddFolder {

QString WalkEntry::reason() const
{
    return qt_error_string(error);
}

// The links a walk that follows links inside its tree may enter, and the folders it entered.
class FolderTreeWalk::LinkedFolders
{
public:
    explicit LinkedFolders(const QString &tree)
    {
        const QByteArray real = realPath(tree);
        if (!real.isEmpty())
            m_tree = real.endsWith('/') ? real : real + '/';
        enter(tree);
    }

    // True for a link whose target lies inside the tree.
    bool inside(const QString &link) const
    {
        return !m_tree.isEmpty() && (realPath(link) + '/').startsWith(m_tree);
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

    QByteArray m_tree;
    std::set<std::pair<dev_t, ino_t>> m_entered;
};

FolderTreeWalk::FolderTreeWalk(const QString &folder, WalkRules rules, Prompter &prompter,
    std::function<void()> yield, std::function<bool()> stopped)
    : m_rules(std::move(rules))
    // The folder scan's failures are reported under its own location.
    , m_procedure(prompter, QStringLiteral("AddFolder"), QStringLiteral("GetSubDirectories2016"),
          QStringLiteral("Morvath"))
    , m_yield(std::move(yield))
    , m_stop(std::move(stopped))
{
    const QString top = folder.endsWith(separator) ? folder : folder + separator;
    // Without links to folders the tree has no cycle, and nothing need be remembered.
    if (m_rules.links == FolderLinks::InsideTree)
        m_linked = std::make_unique<LinkedFolders>(top);
    m_folders.push_back(top);
}

FolderTreeWalk::~FolderTreeWalk() = default;

std::optional<WalkEntry> FolderTreeWalk::next()
{
    while (!m_stopped) {
        if (m_unreadError != 0) {
            QString path = Main::CleanPath(m_folder);
            if (path.size() > 1)
                path.chop(1);
            const WalkEntry entry { WalkEntry::Kind::UnreadableFolder, path, m_unreadError };
            m_unreadError = 0;
            return entry;
        }
        if (m_name < m_names.count()) {
            // A folder of thousands of drawings takes a while too.
            if (m_name > 0 && m_name % filesBetweenYields == 0) {
                m_procedure.step(100, [&] { yield(); });
                if (m_stopped)
                    break;
            }
            const size_t index = m_name++;
            const QString name = m_names.name(index);
            WalkEntry entry { WalkEntry::Kind::File, Main::CleanPath(m_folder + name) };
            if (m_rules.leaveOutLockAndHiddenFiles) {
                if (name.startsWith(u'~'))
                    entry.kind = WalkEntry::Kind::TildeName;
                else if (m_names.attributes(index) == (Hidden | Archive))
                    entry.kind = WalkEntry::Kind::HiddenWritable;
            }
            return entry;
        }
        if (m_folders.empty())
            return std::nullopt;
        m_folder = m_folders.front();
        m_folders.pop_front();
        // The names of one folder at a time: those of the last go back first.
        m_names = FolderNames();
        m_name = 0;
        m_procedure.step(102, [&] { read(m_folder); });
        m_procedure.step(104, [&] { yield(); });
    }
    m_names = FolderNames();
    m_folders.clear();
    return std::nullopt;
}

void FolderTreeWalk::read(const QString &folder)
{
    std::vector<FolderNames::Subfolder> subfolders;
    m_names = FolderNames(folder, m_rules.pattern, &subfolders);
    m_unreadError = m_names.error();
    for (const FolderNames::Subfolder &subfolder : subfolders) {
        // The originals a run's journal keeps beside the drawings are no drawings to change.
        if (subfolder.name == QLatin1String(".brimwell-runs"))
            continue;
        const QString path = folder + subfolder.name;
        if (m_linked) {
            if ((subfolder.link && !m_linked->inside(path)) || !m_linked->enter(path))
                continue;
        } else if (subfolder.link) {
            continue;
        }
        m_folders.push_back(path + separator);
    }
}

void FolderTreeWalk::yield()
{
    if (m_yield)
        m_yield();
    if (m_stop && m_stop())
        m_stopped = true;
}

} // namespace AddFolder
