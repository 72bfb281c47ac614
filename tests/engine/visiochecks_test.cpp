/*
 * Checks the startup probes against a fake automation layer that records each step in a transcript
 * and can be told to fail a step or to offer a running instance. CheckVisioInstalled must create
 * one application and quit it without prompting, and must show a single OK notice when creation
 * fails. IsVisioRunning must attach to a running instance, compare its name exactly and never quit
 * it. CancelIfVisioOpen asks only when an instance runs and cancels on No.
 */
#include "engine/procedures/isinstalled.h"
#include "engine/procedures/visio1.h"

#include "fakeautomation.h"
#include "scriptedprompter.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Brimwell"_s;
const QString notInstalled = u"Visio is not installed on this computer. You need to have it "
                             u"installed to use this software without error."_s;

} // namespace

TEST(CheckVisioInstalled, CreatesAndQuitsOneApplicationSilently)
{
    FakeAutomation fake;
    ScriptedPrompter prompter;
    IsInstalled::CheckVisioInstalled(fake, prompter, title);

    // Steps read as "create | quit"; a live count of 0 shows the created application did not
    // outlive the check.
    EXPECT_EQ(fake.transcript(), u"create | quit"_s);
    EXPECT_EQ(fake.liveApplications(), 0);
    EXPECT_TRUE(prompter.records().empty());
}

TEST(CheckVisioInstalled, SaysVisioIsNotInstalledWhenNoApplicationCanBeCreated)
{
    FakeAutomation fake;
    fake.failOn(u"create"_s, u"ActiveX component can't create object"_s);
    ScriptedPrompter prompter;
    // The prompter is told to accept notices so the one notice can be shown.
    prompter.acknowledgeNotices();
    IsInstalled::CheckVisioInstalled(fake, prompter, title);

    ASSERT_EQ(prompter.records().size(), 1u);
    const PromptRecord &record = prompter.records()[0];
    EXPECT_EQ(record.title, title);
    EXPECT_EQ(record.text, notInstalled);
    EXPECT_EQ(record.buttons, MessageButtons::Ok);
    EXPECT_EQ(record.icon, MessageIcon::None);
}

TEST(CheckVisioInstalled, AFailingQuitIsIgnored)
{
    FakeAutomation fake;
    fake.failOn(u"quit"_s);
    ScriptedPrompter prompter;
    IsInstalled::CheckVisioInstalled(fake, prompter, title);

    // The failed quit is neither retried nor reported to the user.
    EXPECT_EQ(fake.transcript(), u"create | quit (failed)"_s);
    EXPECT_TRUE(prompter.records().empty());
}

TEST(IsVisioRunning, AnswersFromTheRunningInstancesName)
{
    const struct
    {
        const char *name;
        std::optional<QString> running;
        bool expected;
        QString transcript;
    } cases[] = {
        { "nothing runs", std::nullopt, false, u"attach (failed)"_s },
        { "Visio runs", u"Microsoft Visio"_s, true, u"attach"_s },
        { "the name is compared exactly", u"microsoft visio"_s, false, u"attach"_s },
        { "another program answers", u"Microsoft Visio Viewer"_s, false, u"attach"_s },
    };
    // Only the exact application name counts, so a different case or a longer name answers false;
    // without an instance the attach step fails and the answer is false.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAutomation fake;
        fake.setRunningInstance(c.running);
        EXPECT_EQ(Visio1::IsVisioRunning(fake), c.expected);
        // The running instance is never quit.
        EXPECT_EQ(fake.transcript(), c.transcript);
    }
}

TEST(CancelIfVisioOpen, AsksOnlyWhenVisioRunsAndCancelsOnNo)
{
    const struct
    {
        const char *name;
        bool running;
        std::optional<MessageAnswer> answer;
        bool cancel;
    } cases[] = {
        { "no Visio: no question, go on", false, std::nullopt, false },
        { "Visio runs and the user goes on", true, MessageAnswer::Yes, false },
        { "Visio runs and the user stops", true, MessageAnswer::No, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAutomation fake;
        if (c.running)
            fake.setRunningInstance(u"Microsoft Visio"_s);
        ScriptedPrompter prompter;
        if (c.answer)
            prompter.answerMessage(*c.answer);
        EXPECT_EQ(Visio1::CancelIfVisioOpen(fake, prompter, title), c.cancel);
        EXPECT_EQ(prompter.records().size(), c.answer ? 1u : 0u);
        // No scripted answer may be left over, so the question is asked only in the cases that
        // script one.
        EXPECT_EQ(prompter.unusedAnswers(), 0);
    }
}
