/*
 * Decides by extension which listed paths look like drawings and offers to remove the rest.
 * ValidateListFiles reads rows 1 to count and marks those failing the loose HasAcceptedExtension
 * test. It asks one Yes/No question whose list rejectedFilesText keeps to a screen's size. On Yes
 * it removes the marked rows from the last back. HasDrawingExtension is the strict test, comparing
 * the file name's whole extension.
 */
#include "filelist/extensioncheck.h"

#include "core/errorreport.h"
#include "core/prompter.h"
#include "filelist/filelistmodel.h"

#include <algorithm>
#include <vector>

namespace Main {

QString GetFileExtension(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot is searched in the whole path, so "/a.b/file" gives "b/file".
    return dot < 0 ? path : path.mid(dot + 1);
}

const QStringList &drawingExtensions()
{
    // Built once, on the first call, and shared by every caller.
    static const QStringList extensions = { QStringLiteral("vsd"), QStringLiteral("vss"),
        QStringLiteral("vst"), QStringLiteral("vdw"), QStringLiteral("vdx"), QStringLiteral("vsx"),
        QStringLiteral("vtx"), QStringLiteral("vsdx"), QStringLiteral("vssx"),
        QStringLiteral("vstx"), QStringLiteral("vsdm"), QStringLiteral("vssm"),
        QStringLiteral("vstm") };
    return extensions;
}

bool HasAcceptedExtension(const QString &path)
{
    // A substring search, not a comparison with each extension: "vs" or "d,v" pass too.
    static const QString accepted = drawingExtensions().join(QLatin1Char(','));
    return accepted.contains(GetFileExtension(path), Qt::CaseInsensitive);
}

bool HasDrawingExtension(const QString &path)
{
    // With no "/" lastIndexOf gives -1 and the whole path is the name. A dot in a folder name is
    // ignored: "/a.d/x" has no extension.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return drawingExtensions().contains(QStringView(name).mid(dot + 1), Qt::CaseInsensitive);
}

QString rejectedFilesText(const QStringList &paths)
{
    // A box must fit on the screen: a few paths, none wider than a line of it, then a count.
    constexpr qsizetype shownPaths = 10;
    constexpr qsizetype widestPath = 120;
    QString text;
    for (qsizetype i = 0; i < std::min(paths.size(), shownPaths); ++i) {
        const QString &path = paths.at(i);
        // 58 characters are kept at each end: 58 + 3 + 58 = 119, within the 120 allowed.
        const qsizetype kept = (widestPath - 3) / 2;
        text += (path.size() <= widestPath
                        ? path
                        : path.left(kept) + QStringLiteral("...") + path.right(kept))
            + QStringLiteral("\r\n");
    }
    if (paths.size() > shownPaths)
        text += QStringLiteral("and %1 more\r\n").arg(paths.size() - shownPaths);
    return text;
}

void ValidateListFiles(FileListModel &rows, Prompter &prompter, const QString &title)
{
    ReportingProcedure p(prompter, QStringLiteral("Main"), QStringLiteral("ValidateListFiles"));
    int count = 0;
    p.step(100, [&] { count = rows.count(); });
    // An empty list asks nothing.
    if (count == 0)
        return;
    QStringList rejected;
    std::vector<int> marked;
    for (int row = 1; row <= count; ++row) {
        p.step(102, [&] {
            const QString path = rows.text(row);
            if (!HasAcceptedExtension(path)) {
                rejected += path;
                marked.push_back(row);
            }
        });
    }
    if (marked.empty())
        return;
    // Starts as No, so only an explicit Yes removes rows.
    MessageAnswer answer = MessageAnswer::No;
    p.step(104, [&] {
        answer = prompter.message(title,
            QStringLiteral("These files: \r\n\r\n") + rejectedFilesText(rejected)
                + QStringLiteral("\r\ndo not appear to be in the expected file format because of "
                                 "their file extension.\r\n\r\nWould you like to remove them "
                                 "from list?"),
            MessageButtons::YesNo, MessageIcon::None);
    });
    if (answer != MessageAnswer::Yes)
        return;
    // From the last marked row back, so earlier marked numbers still name the same rows: with rows
    // 2 and 5 marked, removing 5 first leaves row 2 in place.
    for (auto row = marked.rbegin(); row != marked.rend(); ++row)
        p.step(106, [&] { rows.remove(*row); });
}

} // namespace Main
