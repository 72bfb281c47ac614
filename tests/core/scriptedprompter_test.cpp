/*
 * Checks that a ScriptedPrompter fails the running test for answers that were queued but never
 * consumed, whether it is destroyed or cleared, and stays silent once every answer has been used.
 * EXPECT_NONFATAL_FAILURE captures the failure that the prompter raises, so each test can check
 * its text.
 */
#include "scriptedprompter.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// Every test that answers prompts relies on these: a prompt the program should have shown and
// did not must fail the test, even when the test itself never asks.
TEST(ScriptedPrompter, AnswersNeverAskedForFailTheTestNamingThem)
{
    // The block scope ends the prompter's life inside the macro, so the leftover-answer failure is
    // raised there, naming each unused answer with its kind.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompter prompter;
            prompter.answerMessage(MessageAnswer::Yes);
            prompter.answerText(QStringLiteral("Sets.txt"));
            prompter.answerFiles({ QStringLiteral("/d/a.vsdx"), QStringLiteral("/d/b.vsdx") });
        },
        "answers queued for prompts that never came: message box answered Yes; text "
        "\"Sets.txt\"; files \"/d/a.vsdx\", \"/d/b.vsdx\"");
    // A modal answer is a callback, so the message counts it instead of quoting it.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompter prompter;
            prompter.answerModal([](QObject &) {});
        },
        "1 modal window action(s)");
}

TEST(ScriptedPrompter, ClearingFailsTheTestForAnswersLeftOver)
{
    ScriptedPrompter prompter;
    prompter.answerMessage(MessageAnswer::No);
    // clear() reports the leftover and empties the queues, so the count is zero afterwards and
    // destruction at the end of the test adds no second failure.
    EXPECT_NONFATAL_FAILURE(prompter.clear(), "message box answered No");
    EXPECT_EQ(prompter.unusedAnswers(), 0);
}

TEST(ScriptedPrompter, AnswersAllUsedLeaveTheTestPassing)
{
    ScriptedPrompter prompter;
    prompter.answerMessage(MessageAnswer::Yes);
    prompter.answerText(QStringLiteral("x"));
    EXPECT_EQ(prompter.message(QStringLiteral("T"), QStringLiteral("Proceed?"),
                  MessageButtons::YesNo, MessageIcon::None),
        MessageAnswer::Yes);
    EXPECT_EQ(prompter.input(QStringLiteral("T"), QStringLiteral("Name"), QString()),
        QStringLiteral("x"));
    // Every queued answer was consumed, so a failure raised here would fail this test.
    prompter.clear();
}
