/*
 * Pins down toInteger16, which turns text into a 16-bit signed integer. It accepts surrounding
 * spaces, a sign, decimals and exponents, and rounds halves to the even neighbour. Anything else
 * throws a Failure, described as a type mismatch for text that is no number or as an overflow
 * outside -32768 to 32767.
 */
#include "core/textconversion.h"

#include "core/failure.h"

#include <gtest/gtest.h>

TEST(ToInteger16, ReadsStoredNumbers)
{
    const struct
    {
        const char *text;
        int value;
    } cases[] = {
        { "0", 0 },
        { "1", 1 },
        { " 1 ", 1 },
        { "-5", -5 },
        { "+7", 7 },
        { "1.5", 2 },
        { "2.5", 2 },
        { "0.4", 0 },
        { "32767", 32767 },
        { "-32768", -32768 },
        { "1e2", 100 },
    };
    // 1.5 gives 2 and 2.5 also gives 2: a half goes to the even integer, not always up; 1e2 is
    // read as 100.
    for (const auto &c : cases)
        EXPECT_EQ(toInteger16(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(ToInteger16, FailsOnTextThatIsNoNumberOrTooLarge)
{
    const struct
    {
        const char *text;
        const char *description;
    } cases[] = {
        { "abc", "Type mismatch" },
        { "", "Type mismatch" },
        { "1x", "Type mismatch" },
        { "inf", "Type mismatch" },
        { "nan", "Type mismatch" },
        { "32768", "Overflow" },
        { "-32769", "Overflow" },
        { "1e9", "Overflow" },
    };
    // 1e9 is a number but out of range, so it is an overflow; inf and nan count as no number at
    // all.
    for (const auto &c : cases) {
        // A call that returns instead of throwing is a failure in itself; a thrown Failure must
        // carry exactly the expected description.
        try {
            toInteger16(QString::fromLatin1(c.text));
            ADD_FAILURE() << "no failure for \"" << c.text << "\"";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.description(), QString::fromLatin1(c.description)) << c.text;
        }
    }
}
