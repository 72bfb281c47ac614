/*
 * Both directions share one walk. It maps each character to its code-page code, pairs it with the
 * key's codes taken in a cycle, combines the pair, and turns the resulting codes back into text.
 */
#include "core/scramble.h"

#include "core/codepage.h"

namespace {

// Walks the key beside the text and turns each pair of codes into one code.
QString walk(const QString &text, const QString &key, const std::function<void()> &yield,
    int (*combine)(int code, int keyCode))
{
    const QByteArray keyCodes = CodePage::fromUnicode(key);
    QByteArray codes;
    codes.reserve(text.size());
    qsizetype position = 0;
    for (const QChar character : text) {
        // An empty key pairs every character with 0, and the position then never moves.
        const int keyCode = keyCodes.isEmpty() ? 0 : static_cast<unsigned char>(keyCodes[position]);
        if (!keyCodes.isEmpty())
            position = (position + 1) % keyCodes.size();
        codes.append(char(combine(CodePage::codeOf(character), keyCode)));
        if (yield)
            yield();
    }
    return CodePage::toUnicode(codes);
}

} // namespace

QString Globals::ScrambleText(
    const QString &text, const QString &key, const std::function<void()> &yield)
{
    return walk(text, key, yield, [](int code, int keyCode) {
        const int sum = code + keyCode;
        // Example: code 200 with key code 100 sums to 300, which becomes 45; unscrambling gives 45
        // - 100 = -55, and adding 255 restores 200.
        return sum > 255 ? sum - 255 : sum;
    });
}

QString Globals::UnscrambleText(
    const QString &text, const QString &key, const std::function<void()> &yield)
{
    return walk(text, key, yield, [](int code, int keyCode) {
        const int difference = code - keyCode;
        return difference <= 0 ? difference + 255 : difference;
    });
}
