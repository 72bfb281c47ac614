#include "app/homepage.h"

#include "scriptedprompter.h"

#include <gtest/gtest.h>

TEST(HomePage, NumberIsTheWholePartOfAHundredFractionsPlusOne)
{
    EXPECT_EQ(Main::homePageNumber(0.0), 1);
    EXPECT_EQ(Main::homePageNumber(0.0099), 1);
    EXPECT_EQ(Main::homePageNumber(0.06), 7);
    EXPECT_EQ(Main::homePageNumber(0.0699), 7);
    EXPECT_EQ(Main::homePageNumber(0.07), 8);
    EXPECT_EQ(Main::homePageNumber(0.999999), 100);
}

TEST(HomePage, DrawStaysWithinOneToAHundred)
{
    for (int i = 0; i < 200; ++i) {
        const int number = Main::drawHomePageNumber();
        EXPECT_GE(number, 1);
        EXPECT_LE(number, 100);
    }
}

TEST(HomePage, OpensOnlyOnSeven)
{
    for (int draw : {1, 6, 7, 8, 70, 100}) {
        ScriptedPrompter prompter;
        Main::MaybeOpenHomePage(prompter, [draw] { return draw; });
        if (draw == 7) {
            ASSERT_EQ(prompter.records().size(), 1u);
            EXPECT_EQ(prompter.records()[0].kind, QStringLiteral("openExternal"));
            EXPECT_EQ(prompter.records()[0].text, QString::fromLatin1(Main::homePageAddress));
        } else {
            EXPECT_TRUE(prompter.records().empty()) << "draw " << draw;
        }
    }
}
