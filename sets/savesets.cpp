#include "sets/savesets.h"

#include "core/atomicfile.h"
#include "core/codepage.h"
#include "core/failure.h"
#include "core/globals.h"
#include "core/prompter.h"

#include <algorithm>

namespace Main {

namespace {

bool fitsCodePage(const QString &text)
{
    for (const QChar character : text) {
        if (character != QLatin1Char('?') && CodePage::codeOf(character) == '?')
            return false;
    }
    return true;
}

} // namespace

QByteArray setsFileBytes(const QStringList &findTexts, const QStringList &replaceTexts)
{
    QStringList lines;
    for (qsizetype i = 0; i < findTexts.size(); ++i) {
        if (i >= replaceTexts.size())
            throw Failure(QStringLiteral("Invalid property value"));
        lines += findTexts.at(i) + QStringLiteral("::") + replaceTexts.at(i);
    }
    // The code page would turn what it cannot hold into "?", losing what was typed; UTF-8 with
    // its mark is read back by Load Sets and the batch program alike.
    const bool utf8 = !std::all_of(lines.cbegin(), lines.cend(), fitsCodePage);
    QByteArray bytes = utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString &line : std::as_const(lines)) {
        bytes += utf8 ? line.toUtf8() : CodePage::fromUnicode(line);
        bytes += "\r\n";
    }
    return bytes;
}

bool SaveSets(const QString &path, const QStringList &findTexts, const QStringList &replaceTexts,
    Prompter &prompter, const QString &applicationTitle)
{
    if (Globals::PathExists(path)) {
        const MessageAnswer answer = prompter.message(applicationTitle,
            QStringLiteral("Are you sure you wish to overwrite ") + path + QStringLiteral(" ?"),
            MessageButtons::YesNo, MessageIcon::None);
        if (answer != MessageAnswer::Yes)
            return false;
    }
    // Every line is encoded before the file is touched, and the file is replaced only when all
    // of them reached the disk: a failure part-way must not cost the user the file they agreed
    // to overwrite.
    AtomicFile::write(path, setsFileBytes(findTexts, replaceTexts));
    return true;
}

} // namespace Main
