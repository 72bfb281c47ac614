/*
 * Splits an input into flags, old content and new text, parses the content, sets the new text,
 * writes the content out and parses it again, returning a described problem when a stage loses or
 * alters the text. Content the parser refuses at the start is skipped, not reported.
 */
#include "fuzz/textrewritecheck.h"

#include "core/failure.h"
#include "engine/direct/textcontent.h"

namespace {

QString problem(
    const char *what, const QByteArray &content, const QString &expected, const QString &found)
{
    // Percent-encodes the content but leaves markup characters and spaces as they are, so raw
    // bytes print readably next to the tags.
    return QStringLiteral("%1\ncontent: %2\nexpected: %3\nfound: %4")
        .arg(QLatin1String(what), QString::fromUtf8(content.toPercentEncoding("<>/='\" ")),
            expected, found);
}

} // namespace

QString checkTextRewrite(const QByteArray &input)
{
    if (input.isEmpty())
        return {};
    const char flags = input[0];
    const QByteArray rest = input.sliced(1);
    // Without a 0xFF byte the whole rest is the content and the new text is empty; the bytes 61 FF
    // 62 give the content "a" and the new text "b".
    const qsizetype split = rest.indexOf('\xFF');
    const QByteArray content = split < 0 ? rest : rest.first(split);
    const QString newText = split < 0 ? QString() : QString::fromUtf8(rest.sliced(split + 1));
    const QByteArray prefix = (flags & 1) ? QByteArrayLiteral("v:") : QByteArray();
    const bool opaqueFields = flags & 2;
    const QByteArray lineEnd = (flags & 4) ? QByteArrayLiteral("\n") : QByteArrayLiteral("\r\n");

    TextContent text;
    try {
        text = TextContent::parse(content, prefix, opaqueFields);
    } catch (const Failure &) {
        return {};
    }
    const QString oldText = text.text();
    try {
        text.setText(newText);
    } catch (const Failure &) {
        // A character the file cannot hold: the text stays as it was.
        if (text.text() != oldText)
            return problem("a refused text changed the content", content, oldText, text.text());
        return {};
    }
    if (text.text() != newText)
        return problem("the content does not show the new text", content, newText, text.text());
    // Written with the prefix and line end the flags chose; the reread parses with the same prefix
    // and field setting.
    const QByteArray written = text.serialize(prefix, lineEnd);
    TextContent reread;
    try {
        reread = TextContent::parse(written, prefix, opaqueFields);
    } catch (const Failure &failure) {
        return problem(
            "the written content cannot be read", written, newText, failure.description());
    }
    if (reread.text() != newText)
        return problem(
            "the written content reads as another text", written, newText, reread.text());
    return {};
}
