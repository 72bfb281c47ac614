/*
 * Turns the run's inputs into drawings one at a time, in input order. take() starts a folder walk
 * or checks a named file, and fromWalk() filters each walked entry by its path below the folder.
 * accept() then applies the extension, name, same-file and output-path checks to both kinds.
 * Counters grow as it goes, and each skip reaches the notice callback when it happens.
 */
#include "cli/drawingsource.h"

#include "cli/messages.h"
#include "core/failure.h"
#include "filelist/extensioncheck.h"
#include "filelist/pathfilter.h"

#include <QFileInfo>

#include <algorithm>

DrawingSource::DrawingSource(const CliOptions &options, const PathFilter &filter,
    Prompter &prompter, std::function<void(const QString &, Told)> notice)
    : m_options(options)
    , m_filter(filter)
    , m_prompter(prompter)
    , m_notice(std::move(notice))
{
    // One reader per list input, in input order; next() takes them by m_list in that same order,
    // so both indexes stay in step.
    for (const CliOptions::Input &input : options.inputs) {
        if (input.isList)
            m_lists.push_back(std::make_unique<PathListReader>(input.path, options.nulSeparated));
    }
    // Resolved once, so take() can compare each folder argument with the output folder's real
    // place even before that folder exists.
    if (options.outputFolder)
        m_outputReal = realPath(*options.outputFolder);
}

std::optional<BatchDrawing> DrawingSource::next()
{
    // Drains the current walk first, then the current list, then takes the next input; skipped
    // entries and finished walks or lists just go round again.
    for (;;) {
        if (m_walk) {
            if (const std::optional<AddFolder::WalkEntry> entry = m_walk->next()) {
                if (std::optional<BatchDrawing> drawing = fromWalk(*entry))
                    return drawing;
                continue;
            }
            m_walk.reset();
        }
        std::optional<QString> argument;
        if (m_reading) {
            const std::optional<PathListReader::Entry> entry = m_reading->next();
            if (!entry) {
                m_reading = nullptr;
            } else if (entry->tooLong) {
                // No file has such a path; its start is enough to find it in the list.
                m_notice(Messages::aboutFile(entry->path.left(200) + QStringLiteral("..."),
                             QStringLiteral("path too long (more than %1 bytes)")
                                 .arg(PathListReader::longestPath)),
                    Told::Failure);
                ++m_missing;
                continue;
            } else {
                argument = entry->path;
            }
        }
        if (!argument) {
            if (m_input == m_options.inputs.size())
                return std::nullopt;
            const CliOptions::Input &input = m_options.inputs[m_input++];
            if (input.isList) {
                // Only list inputs advance m_list, matching the readers made in the constructor.
                m_reading = m_lists[m_list++].get();
                continue;
            }
            argument = input.path;
        }
        if (std::optional<BatchDrawing> drawing = take(*argument))
            return drawing;
    }
}

QString DrawingSource::realPath(const QString &path)
{
    // For "/out/new/sub" where only "/out" exists, the loop ends with existing "/out" and rest
    // "/new/sub", giving the canonical "/out" followed by "/new/sub".
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath()) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        rest = existing.mid(slash) + rest;
        // A slash at index 0 means the parent is the root, which ends the loop.
        existing = slash > 0 ? existing.left(slash) : QDir::rootPath();
    }
    return QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + rest);
}

bool DrawingSource::liesWithin(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // SkipEmptyParts turns "/" into an empty list, which every path starts with, and ignores
    // doubled or trailing slashes.
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList folderNames = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return names.size() >= folderNames.size()
        && std::equal(folderNames.begin(), folderNames.end(), names.begin());
}

QString DrawingSource::outputFolderOf(const QString &folder)
{
    QStringList names = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // As rsync -R does: what leads above the current folder is dropped, so that every copy
    // lands inside the output folder.
    while (!names.isEmpty()
        && (names.front() == QLatin1String("..") || names.front() == QLatin1String(".")))
        names.removeFirst();
    // For "../plans" the names are ".." and "plans" and only "plans" is kept; "." leaves an empty
    // list and so "".
    return names.join(QLatin1Char('/'));
}

std::optional<BatchDrawing> DrawingSource::take(const QString &argument)
{
    if (AddFolder::IsFolder(argument)) {
        // A list may name a folder the output folder lies in, as the arguments were not let to:
        // the drawings written would be taken for originals when the walk reached them.
        if (!m_outputReal.isEmpty()) {
            // Both sides have links resolved, so a folder reached through a link is compared by
            // where it really is.
            const QString folder = QFileInfo(argument).canonicalFilePath();
            if (liesWithin(m_outputReal, folder))
                throw Failure(QStringLiteral("the output folder %1 lies inside %2, which is "
                                             "searched for drawings")
                                  .arg(*m_options.outputFolder, argument));
        }
        // Kept absolute so fromWalk() can make each entry's path relative to the folder as given.
        m_walkedFolder = QDir(QFileInfo(argument).absoluteFilePath());
        m_walkedAs = outputFolderOf(argument);
        AddFolder::WalkRules rules;
        // Links to folders are followed only inside the walked tree, and only when the options ask
        // for it.
        rules.links = m_options.followLinks ? AddFolder::FolderLinks::InsideTree
                                            : AddFolder::FolderLinks::Never;
        m_walk = std::make_unique<AddFolder::FolderTreeWalk>(argument, rules, m_prompter);
        return std::nullopt;
    }
    if (!AddFolder::IsExistingFile(argument)) {
        m_notice(
            Messages::aboutFile(argument, QStringLiteral("no such file or folder")), Told::Failure);
        ++m_missing;
        return std::nullopt;
    }
    // A file argument keeps just its name below the output folder.
    return accept(argument, QFileInfo(argument).fileName());
}

std::optional<BatchDrawing> DrawingSource::fromWalk(const AddFolder::WalkEntry &entry)
{
    if (entry.kind == AddFolder::WalkEntry::Kind::UnreadableFolder) {
        // Whatever the filter would have taken from it, the folder was asked for.
        m_notice(Messages::aboutFile(
                     entry.path, QStringLiteral("cannot read the folder: ") + entry.reason()),
            Told::Failure);
        ++m_unreadableFolders;
        return std::nullopt;
    }
    // Relative to the folder as given, whether the walk's paths are absolute or not.
    const QString below = m_walkedFolder.relativeFilePath(QFileInfo(entry.path).absoluteFilePath());
    QString pattern;
    // pattern receives the pattern at fault when the answer is Undecided.
    const PathFilter::Take take = m_filter.takes(below, &pattern);
    if (take == PathFilter::Take::Undecided) {
        // Left out, as a pattern that may exclude it must not be overruled; the run ends with
        // status 1, as the file may have been asked for.
        m_notice(Messages::aboutFile(entry.path,
                     QStringLiteral("skipped, the pattern \"") + pattern
                         + QStringLiteral("\" could not be matched against its path (the "
                                          "regular expression matcher gave up at its limit)")),
            Told::Failure);
        ++m_undecided;
    }
    if (take != PathFilter::Take::Yes)
        return std::nullopt;
    // For a folder given as ".", m_walkedAs is empty and the path below stands alone.
    return accept(entry.path, m_walkedAs.isEmpty() ? below : m_walkedAs + QLatin1Char('/') + below,
        entry.kind);
}

std::optional<BatchDrawing> DrawingSource::accept(
    const QString &path, const QString &below, AddFolder::WalkEntry::Kind kind)
{
    if (!Main::HasDrawingExtension(path)) {
        m_notice(
            Messages::aboutFile(path, QStringLiteral("skipped, not a drawing by its extension")),
            Told::Detail);
        return std::nullopt;
    }
    if (kind == AddFolder::WalkEntry::Kind::TildeName) {
        m_notice(Messages::aboutFile(path, QStringLiteral("skipped, its name starts with \"~\"")),
            Told::Note);
        return std::nullopt;
    }
    if (kind == AddFolder::WalkEntry::Kind::HiddenWritable) {
        m_notice(Messages::aboutFile(path, QStringLiteral("skipped, hidden and not read-only")),
            Told::Note);
        return std::nullopt;
    }
    // earlier is the index of the drawing already given for the same file, shown one-based.
    if (const std::optional<int> earlier = m_identity.earlier(path, m_given)) {
        m_notice(Messages::aboutFile(path,
                     QStringLiteral("skipped, the same file as drawing %1 of this run")
                         .arg(*earlier + 1)),
            Told::Note);
        return std::nullopt;
    }
    // Two drawings that would be written to one output path: the first one's output stands,
    // and the second fails before either is written, whatever order the workers save in.
    QString refusal;
    if (m_options.outputFolder) {
        // Keyed by a hash of the cleaned relative path, so "a/./b.dwg" and "a/b.dwg" meet on one
        // key.
        const size_t key = qHash(QDir::cleanPath(below), size_t(0x6272696d));
        // emplace keeps the first drawing's number when the key is already there, and the refusal
        // names it.
        const auto [place, added] = m_outputs.emplace(key, m_given);
        if (!added)
            refusal = QStringLiteral("not written: its output path %1 is that of drawing %2 of "
                                     "this run")
                          .arg(QDir::cleanPath(*m_options.outputFolder + QLatin1Char('/') + below),
                              QString::number(place->second + 1));
    }
    // A refused drawing is still given and counted, so the job reports its failure and later
    // numbers stay in step.
    ++m_given;
    return BatchDrawing { path, below, refusal,
        refusal.isEmpty() ? FailureKind::Other : FailureKind::Exists };
}
