/*
 * Checks ScrambleText and UnscrambleText, which work on code-page codes. Each character's code
 * gains the code of the key character at the same position, with the key repeating, and sums above
 * 255 are reduced by 255. Unscrambling subtracts instead and adds 255 to any result of 0 or less.
 * A character the code page lacks becomes a question mark first, and the yield callback runs once
 * per character in both directions.
 */
#include "core/scramble.h"

#include "core/codepage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString key = QStringLiteral("pinecork");

// Turns a list of code-page codes into text, so a test can give its inputs by their codes.
QString fromCodes(const std::vector<int> &codes)
{
    QByteArray bytes;
    for (const int code : codes)
        bytes.append(char(code));
    return CodePage::toUnicode(bytes);
}

std::vector<int> codesOf(const QString &text)
{
    std::vector<int> codes;
    for (const QChar character : text)
        codes.push_back(CodePage::codeOf(character));
    return codes;
}

// An empty function for the tests that do not count yields.
const std::function<void()> noYield;

} // namespace

TEST(ScrambleText, AddsTheKeyCodesWalkingTheKeyAndStartingItAgainAfterItsLastCharacter)
{
    // "pinecork" is 112 105 110 101 99 111 114 107; the ninth and tenth characters take "p"
    // and "i" again.
    EXPECT_EQ(codesOf(Globals::ScrambleText(QString(10, QLatin1Char('A')), key, noYield)),
        std::vector<int>({ 177, 170, 175, 166, 164, 176, 179, 172, 177, 170 }));
}

TEST(ScrambleText, WrapsASumAbove255By255AndKeeps255Itself)
{
    // 143 + 112 = 255 stays; 144 + 105 = 249; 200 + 110 = 310 - 255 = 55; 255 + 101 = 101;
    // 157 + 99 = 256 - 255 = 1.
    EXPECT_EQ(codesOf(Globals::ScrambleText(fromCodes({ 143, 144, 200, 255, 157 }), key, noYield)),
        std::vector<int>({ 255, 249, 55, 101, 1 }));
    // The way back: a difference of 0 or less gains 255.
    EXPECT_EQ(codesOf(Globals::UnscrambleText(fromCodes({ 255, 249, 55, 101, 1 }), key, noYield)),
        std::vector<int>({ 143, 144, 200, 255, 157 }));
}

TEST(ScrambleText, UnscramblingGivesBackEveryCodeFrom1To255AtEveryKeyPosition)
{
    // Every code 1..255 eight times over: 255 leaves 7 over a multiple of the key's length, so
    // each round meets each code at another key position, and together they meet all eight.
    std::vector<int> codes;
    for (int round = 0; round < 8; ++round) {
        for (int code = 1; code <= 255; ++code)
            codes.push_back(code);
    }
    const QString text = fromCodes(codes);
    const QString scrambled = Globals::ScrambleText(text, key, noYield);
    // Length is kept: one character comes out for each character that goes in.
    ASSERT_EQ(scrambled.size(), text.size());
    EXPECT_NE(scrambled, text);
    for (const int code : codesOf(scrambled)) {
        // No sum lands on 0, because 255 is kept and anything above it is reduced by 255, so codes
        // stay within 1 to 255.
        EXPECT_GE(code, 1);
        EXPECT_LE(code, 255);
    }
    EXPECT_EQ(codesOf(Globals::UnscrambleText(scrambled, key, noYield)), codes);
}

TEST(ScrambleText, ACharacterTheCodePageCannotHoldIsScrambledAsAQuestionMark)
{
    // "?" is 63, and 63 + 112 = 175.
    EXPECT_EQ(codesOf(Globals::ScrambleText(QStringLiteral("\u0416"), key, noYield)),
        std::vector<int>({ 175 }));
    // The euro sign comes back unchanged, so the code page holds it, while the Cyrillic letter
    // comes back as a question mark.
    EXPECT_EQ(Globals::UnscrambleText(
                  Globals::ScrambleText(QStringLiteral("Ж€"), key, noYield), key, noYield),
        QStringLiteral("?€"));
}

TEST(ScrambleText, BothWaysLetEventsRunOncePerCharacter)
{
    int yields = 0;
    const std::function<void()> yield = [&] {
        ++yields;
    };
    const QString scrambled
        = Globals::ScrambleText(QStringLiteral("/opt/Samples/a.vsdx"), key, yield);
    EXPECT_EQ(yields, 19);
    Globals::UnscrambleText(scrambled, key, yield);
    EXPECT_EQ(yields, 38);
    // Empty text runs the callback no times.
    Globals::ScrambleText(QString(), key, yield);
    EXPECT_EQ(yields, 38);
}
