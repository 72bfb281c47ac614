/*
 * Writes an input, less its first byte, to a scratch file, reads it back as text and parses it
 * into find and replace pairs both leniently and strictly, then checks that the two parses agree
 * and that each pair could come from one line.
 */
#include "fuzz/setsfilecheck.h"

#include "core/failure.h"
#include "fuzz/scratchfile.h"
#include "sets/setsfile.h"

#include <array>

QString checkSetsFile(const QByteArray &input)
{
    // Static, so every input reuses one file and folder for the life of the process.
    static const ScratchFile scratch(QStringLiteral("sets.txt"));
    if (input.isEmpty())
        return {};
    static const std::array separators = { QStringLiteral("::"), QStringLiteral(","),
        QStringLiteral("\t"), QStringLiteral("=>"), QStringLiteral("\u00e9") };
    // The byte modulo five picks the separator: 0x07 gives 7 % 5 = 2, a tab.
    const QString &separator = separators[uchar(input[0]) % separators.size()];
    scratch.write(input.sliced(1));
    QString text;
    try {
        text = Main::ReadTextFile(scratch.path());
    } catch (const Failure &) {
        return {};
    }
    const QList<FindReplaceSet> sets = Main::parseSetsText(text, separator);
    // Where brimwell-cli takes a file, every line was one pair, which the window reads alike.
    try {
        // A strict parse that refuses the text is no disagreement; only one that succeeds with
        // other pairs is.
        if (Main::parseSetsTextStrictly(text, separator, QStringLiteral("sets.txt")) != sets)
            return QStringLiteral("brimwell-cli and the window read other pairs");
    } catch (const Failure &) { }
    for (const FindReplaceSet &set : sets) {
        // A pair comes from one line, split at its first separator.
        if (set.find.contains(QLatin1Char('\n')) || set.replace.contains(QLatin1Char('\n'))
            || set.find.contains(separator)) {
            return QStringLiteral("a pair that no line holds: %1 / %2").arg(set.find, set.replace);
        }
    }
    return {};
}
