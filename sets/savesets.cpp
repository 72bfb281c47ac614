#include "sets/savesets.h"

#include "core/atomicfile.h"
#include "core/codepage.h"
#include "core/failure.h"
#include "core/globals.h"
#include "core/prompter.h"

namespace Main {

QByteArray setsFileBytes(const QStringList &findTexts, const QStringList &replaceTexts)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < findTexts.size(); ++i) {
        if (i >= replaceTexts.size())
            throw Failure(QStringLiteral("Invalid property value"));
        bytes += CodePage::fromUnicode(findTexts.at(i) + QStringLiteral("::") + replaceTexts.at(i));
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
