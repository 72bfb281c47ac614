/*
 * Checks the mapping between a file name's bytes and its text. Valid UTF-8 decodes to its
 * characters, while each byte of an invalid sequence becomes one code unit from U+DC80 to U+DCFF
 * that holds that byte. encode turns those code units back into the same bytes.
 */
#include "core/nativename.h"

#include <gtest/gtest.h>

TEST(NativeName, ValidUtf8ReadsAsItsTextAndEveryOtherByteSurvivesTheRoundTrip)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        { "ASCII", "plan.vsdx", QStringLiteral("plan.vsdx") },
        { "UTF-8 accents and CJK", "caf\xC3\xA9 \xE6\x97\xA5.vsdx",
            QStringLiteral("café 日.vsdx") },
        { "a character beyond the 16-bit plane", "\xF0\x9F\x98\x80.vsdx",
            QStringLiteral("\U0001F600.vsdx") },
        { "a character whose low half lies among the escapes", "\xF0\x9F\x93\x90 plans",
            QStringLiteral("\U0001F4D0 plans") },
        { "a Latin-1 e acute", "caf\xE9.vsdx", QStringLiteral("caf\xDCE9.vsdx") },
        { "a lead byte cut off by the end", "a\xC3", QStringLiteral("a\xDCC3") },
        { "a lead byte followed by ASCII", "\xE2\x82x", QStringLiteral("\xDCE2\xDC82x") },
        { "an overlong slash", "\xC0\xAF", QStringLiteral("\xDCC0\xDCAF") },
        { "an encoded surrogate", "\xED\xA0\x80", QStringLiteral("\xDCED\xDCA0\xDC80") },
        { "a code point beyond U+10FFFF", "\xF4\x90\x80\x80",
            QStringLiteral("\xDCF4\xDC90\xDC80\xDC80") },
        { "a stray continuation byte", "\x80", QStringLiteral("\xDC80") },
        { "valid and invalid in one name", "\xF0\x9F\x98\x80 caf\xC3\xA9 \xE9",
            QStringLiteral("\U0001F600 café \xDCE9") },
    };
    // Each case is checked both ways, so decode must give exactly the expected text and encode
    // must invert it.
    for (const auto &c : cases) {
        const QString text = NativeName::decode(c.bytes);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(NativeName::encode(text), c.bytes) << c.name;
    }
}

TEST(NativeName, EveryByteBeyondAsciiAloneRoundTrips)
{
    // No byte from 0x80 to 0xFF forms valid UTF-8 on its own between ASCII characters, so each one
    // takes the escape path and must still come back unchanged.
    for (int value = 0x80; value <= 0xFF; ++value) {
        const QByteArray bytes = QByteArray("x") + char(value) + QByteArray(".vsdx");
        EXPECT_EQ(NativeName::encode(NativeName::decode(bytes)), bytes) << value;
    }
}
