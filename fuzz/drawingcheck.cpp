#include "fuzz/drawingcheck.h"

#include "core/failure.h"
#include "engine/direct/directapplicationfactory.h"
#include "engine/direct/drawingfile.h"
#include "engine/procedures/visio1.h"
#include "fuzz/instantwaiter.h"
#include "fuzz/scratchfile.h"
#include "fuzz/silentprompter.h"

#include <map>
#include <memory>

namespace {

// The replacement holds markup characters, which must come out escaped, and no "e" of its
// own, so that a second run over a drawing saved without failures finds nothing left.
DocumentResult replaceEverywhere(const QString &path, bool save)
{
    DirectApplicationFactory factory;
    SilentPrompter prompter;
    InstantWaiter waiter;
    const DocumentContext context { factory, prompter, waiter, [] {
                                       return false;
                                   } };
    DocumentOptions options;
    options.allLevels = true;
    options.save = save;
    return Visio1::ReplaceByFileXY(
        path, QStringLiteral("e"), QStringLiteral("<&\u00e9>"), context, options);
}

// Opens the drawing and reads each of its pages; why it cannot, or empty.
QString readFailure(const QString &path)
{
    try {
        const std::unique_ptr<DrawingFile> file = DrawingFile::open(path);
        for (int page = 0; page < file->pageCount(); ++page)
            file->pageShapes(page);
    } catch (const Failure &failure) {
        return failure.description();
    }
    return {};
}

} // namespace

QString checkDrawing(const QByteArray &bytes, const QString &extension)
{
    static std::map<QString, ScratchFile> scratchFiles;
    const ScratchFile &scratch
        = scratchFiles.try_emplace(extension, QStringLiteral("drawing.") + extension).first->second;
    scratch.write(bytes);
    const bool readable = readFailure(scratch.path()).isEmpty();

    const DocumentResult first = replaceEverywhere(scratch.path(), true);
    if (scratch.read() == bytes)
        return {};
    // A file we wrote is one we can read, as far as we could read the original.
    if (readable) {
        const QString failure = readFailure(scratch.path());
        if (!failure.isEmpty())
            return QStringLiteral("the saved drawing cannot be read back: ") + failure;
    }
    if (first.failures == 0) {
        const DocumentResult second = replaceEverywhere(scratch.path(), false);
        if (second.replacements != 0) {
            return QStringLiteral("a second run still found the replaced letter %1 times")
                .arg(second.replacements);
        }
    }
    return {};
}
