#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class Prompter;

namespace Main {

// The content of a sets file: for each set its find text, "::", its replace text and CR LF, in
// the 8-bit code page when it holds every character, else in UTF-8 after its mark. Throws a Failure
// "Invalid property value" when the replace list has fewer entries than the find list.
QByteArray setsFileBytes(const QStringList &findTexts, const QStringList &replaceTexts);

// Writes the sets to path, first asking whether to overwrite a path that exists; any answer
// but Yes writes nothing and returns false. The file is replaced in one step: when writing
// fails (a Failure is thrown) an existing file keeps its old content and no temporary file
// stays beside it.
bool SaveSets(const QString &path, const QStringList &findTexts, const QStringList &replaceTexts,
    Prompter &prompter, const QString &applicationTitle);

} // namespace Main
