#include "app/homepage.h"

#include "scriptedprompter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

TEST(HomePage, NumberIsTheWholePartOfAHundredFractionsPlusOne)
{
    EXPECT_EQ(Main::homePageNumber(0.0), 1);
    EXPECT_EQ(Main::homePageNumber(0.0099), 1);
    EXPECT_EQ(Main::homePageNumber(0.06), 7);
    EXPECT_EQ(Main::homePageNumber(0.0699), 7);
    EXPECT_EQ(Main::homePageNumber(0.07), 8);
    EXPECT_EQ(Main::homePageNumber(0.999999), 100);
}

TEST(HomePage, StartsAMomentApartDrawAfresh)
{
    // The draw is seeded with the time of day, so starts even milliseconds apart differ; with a
    // fixed seed the home page would open on every start or on none.
    std::set<int> numbers;
    for (int i = 0; i < 20; ++i) {
        numbers.insert(Main::drawHomePageNumber());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(numbers.size(), 1u);
    EXPECT_GE(*numbers.begin(), 1);
    EXPECT_LE(*numbers.rbegin(), 100);
}

TEST(HomePage, OpensOnlyOnSeven)
{
    for (int draw : { 1, 6, 7, 8, 70, 100 }) {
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
