#include "cli/drawingsource.h"

#include "filelist/extensioncheck.h"
#include "filelist/pathfilter.h"

#include <QFileInfo>

DrawingSource::DrawingSource(const CliOptions &options, const PathFilter &filter,
    Prompter &prompter, std::function<void(const QString &)> notice)
    : m_options(options)
    , m_filter(filter)
    , m_prompter(prompter)
    , m_notice(std::move(notice))
{
    for (const CliOptions::Input &input : options.inputs) {
        if (input.isList)
            m_lists.push_back(std::make_unique<PathListReader>(input.path, options.nulSeparated));
    }
}

std::optional<BatchDrawing> DrawingSource::next()
{
    for (;;) {
        if (m_walk) {
            if (const std::optional<QString> path = m_walk->next()) {
                // Relative to the folder as given, whether the scan's paths are absolute or not.
                const QString below
                    = m_walkedFolder.relativeFilePath(QFileInfo(*path).absoluteFilePath());
                QString pattern;
                const PathFilter::Take take = m_filter.takes(below, &pattern);
                if (take == PathFilter::Take::Undecided) {
                    // Left out, as a pattern that may exclude it must not be overruled; the
                    // run ends with status 1 as for a path that named nothing.
                    m_notice(QStringLiteral("skipped, the pattern \"") + pattern
                        + QStringLiteral("\" could not be matched against its path (the "
                                         "regular expression matcher gave up at its limit): ")
                        + *path);
                    ++m_missing;
                }
                if (take != PathFilter::Take::Yes)
                    continue;
                if (std::optional<BatchDrawing> drawing = accept(*path, below))
                    return drawing;
                continue;
            }
            m_walk.reset();
        }
        std::optional<QString> argument;
        if (m_reading) {
            argument = m_reading->next();
            if (!argument)
                m_reading = nullptr;
        }
        if (!argument) {
            if (m_input == m_options.inputs.size())
                return std::nullopt;
            const CliOptions::Input &input = m_options.inputs[m_input++];
            if (input.isList) {
                m_reading = m_lists[m_list++].get();
                continue;
            }
            argument = input.path;
        }
        if (std::optional<BatchDrawing> drawing = take(*argument))
            return drawing;
    }
}

std::optional<BatchDrawing> DrawingSource::take(const QString &argument)
{
    if (AddFolder::IsFolder(argument)) {
        m_walkedFolder = QDir(QFileInfo(argument).absoluteFilePath());
        m_walk = std::make_unique<AddFolder::FolderTreeWalk>(
            argument, QStringLiteral("*.*"), m_prompter, [] {},
            m_options.followLinks ? AddFolder::FolderLinks::InsideTree
                                  : AddFolder::FolderLinks::Never);
        return std::nullopt;
    }
    if (!AddFolder::IsExistingFile(argument)) {
        m_notice(QStringLiteral("no such file or folder: ") + argument);
        ++m_missing;
        return std::nullopt;
    }
    return accept(argument, QFileInfo(argument).fileName());
}

std::optional<BatchDrawing> DrawingSource::accept(const QString &path, const QString &below)
{
    if (!Main::HasAcceptedExtension(path)) {
        m_notice(QStringLiteral("skipped, not a drawing by its extension: ") + path);
        return std::nullopt;
    }
    if (const std::optional<int> earlier = m_unique.earlier(path, m_given)) {
        m_notice(QStringLiteral("skipped, the same file as drawing ")
            + QString::number(*earlier + 1) + QStringLiteral(" of this run: ") + path);
        return std::nullopt;
    }
    ++m_given;
    return BatchDrawing { path, below };
}
