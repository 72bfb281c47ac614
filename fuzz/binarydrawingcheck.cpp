/*
 * Writes each fuzzer input to a scratch .vsd file and runs the replace procedure on it, collecting
 * every change it reports. Inputs with the compound-file prefix must stay unchanged on disk and
 * must not be counted as replaced. Their collected changes must all be binary matches whose "e"
 * counts add up to binaryMatches.
 */
#include "fuzz/binarydrawingcheck.h"

#include "engine/direct/directapplicationfactory.h"
#include "engine/procedures/visio1.h"
#include "fuzz/instantwaiter.h"
#include "fuzz/scratchfile.h"
#include "fuzz/silentprompter.h"
#include "run/changerow.h"

QString checkBinaryDrawing(const QByteArray &bytes)
{
    // Static, so every input overwrites the same scratch file.
    static const ScratchFile scratch(QStringLiteral("drawing.vsd"));
    scratch.write(bytes);
    DirectApplicationFactory factory;
    SilentPrompter prompter;
    InstantWaiter waiter;
    ChangeCollector changes;
    DocumentOptions options;
    options.observer = &changes;
    options.places = ~0u;
    const DocumentContext context { factory, prompter, waiter, [] {
                                       return false;
                                   } };
    const DocumentResult result = Visio1::ReplaceByFileXY(
        scratch.path(), QStringLiteral("e"), QStringLiteral("<&>"), context, options);
    // Other inputs skip the checks below; they only had to survive the run above.
    if (!bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return {};
    if (scratch.read() != bytes)
        return QStringLiteral("a compound file was changed on disk");
    if (result.written || result.replacements != 0)
        return QStringLiteral("a compound file was counted as replaced");
    int told = 0;
    for (const ChangeRow &row : changes.rows) {
        if (!row.binary)
            return QStringLiteral("a compound file told a change that is no binary match");
        // The count is case-insensitive, so a before text of "Eye" adds 2.
        told += int(row.before.count(QLatin1Char('e'), Qt::CaseInsensitive));
    }
    if (told != result.binaryMatches)
        return QStringLiteral("%1 matches were counted, %2 told")
            .arg(result.binaryMatches)
            .arg(told);
    return {};
}
