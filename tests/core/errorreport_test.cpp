/*
 * Exercises the error reports that a ReportingProcedure shows through a prompter. The report text
 * joins a failure's description, a location line with the statement's line number, and a fixed
 * request, separated by CR LF and then CR CR. Each step runs one numbered statement; a Failure or
 * std::runtime_error thrown inside it is caught, shown once as an OK-only warning titled
 * Application Error, and counted, and the next step still runs. A failure thrown inside a callee
 * is reported at the step that called it, and required() turns a null pointer into the standard
 * missing-object description.
 */
#include "core/errorreport.h"
#include "core/failure.h"
#include "scriptedprompter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Builds the text a report must equal: description, CR LF, location line, CR CR, then the request
// naming the support address; an empty description still leaves the leading CR LF.
QString expectedText(const QString &description, const QString &locationLine)
{
    return description + QStringLiteral("\r\n") + locationLine
        + QStringLiteral("\r\rPlease email screenshot of this message to ")
        + QString::fromLatin1(supportEmailAddress);
}

// A procedure with no report of its own: its failure unwinds to the caller's statement.
void failingCallee(QStringList &trace)
{
    trace << QStringLiteral("callee started");
    throw Failure(QStringLiteral("Callee broke"));
}

} // namespace

TEST(ErrorReport, LocationTextsKeepProjectDateAndTrailingSpace)
{
    EXPECT_EQ(locationText(
                  QStringLiteral("Skelder"), QStringLiteral("Form1"), QStringLiteral("Form_Load")),
        QStringLiteral("in Skelder2021/08/31.Form1.Form_Load "));
    // A procedure name ending in digits keeps them; none of the three parts is trimmed.
    EXPECT_EQ(locationText(QStringLiteral("Morvath"), QStringLiteral("AddFolder"),
                  QStringLiteral("GetSubDirectories2016")),
        QStringLiteral("in Morvath2021/08/31.AddFolder.GetSubDirectories2016 "));
}

TEST(ErrorReport, TextIsBuiltInItsFixedOrder)
{
    const QString location = QStringLiteral("in Skelder2021/08/31.Form1.Form_Load ");
    // errorReportText appends "at line" and the number directly after the location's trailing
    // space, so the location must keep that space.
    EXPECT_EQ(errorReportText(QStringLiteral("Type mismatch"), location, 132),
        expectedText(QStringLiteral("Type mismatch"),
            QStringLiteral("in Skelder2021/08/31.Form1.Form_Load at line 132")));
    // An empty description still gives the line break, the location and the request.
    EXPECT_EQ(errorReportText(QString(), location, 100),
        expectedText(
            QString(), QStringLiteral("in Skelder2021/08/31.Form1.Form_Load at line 100")));
}

TEST(ErrorReport, TwoFailingStatementsGiveTwoReportsAndTheRestRuns)
{
    ScriptedPrompter prompter;
    prompter.acknowledgeNotices();
    QStringList trace;
    ReportingProcedure p(prompter, QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"));
    p.step(100, [&] { trace << QStringLiteral("100"); });
    p.step(102, [&] { throw Failure(QStringLiteral("First")); });
    p.step(104, [&] { trace << QStringLiteral("104"); });
    // A standard exception is reported with its what() text, just as a Failure is reported with
    // its description.
    p.step(106, [&] { throw std::runtime_error("Second"); });
    p.step(108, [&] { trace << QStringLiteral("108"); });

    EXPECT_EQ(trace,
        QStringList({ QStringLiteral("100"), QStringLiteral("104"), QStringLiteral("108") }));
    ASSERT_EQ(prompter.records().size(), 2u);
    for (const PromptRecord &record : prompter.records()) {
        EXPECT_EQ(record.title, QStringLiteral("Application Error"));
        EXPECT_EQ(record.icon, MessageIcon::Warning);
        EXPECT_EQ(record.buttons, MessageButtons::Ok);
    }
    EXPECT_EQ(prompter.records()[0].text,
        expectedText(QStringLiteral("First"),
            QStringLiteral("in Skelder2021/08/31.Form1.PushButton2_Click at line 102")));
    EXPECT_EQ(prompter.records()[1].text,
        expectedText(QStringLiteral("Second"),
            QStringLiteral("in Skelder2021/08/31.Form1.PushButton2_Click at line 106")));
    // failureCount counts reports, not steps: two of the five steps failed.
    EXPECT_EQ(p.failureCount(), 2);
}

TEST(ErrorReport, CalleeFailureIsReportedAtTheCallingStatement)
{
    ScriptedPrompter prompter;
    prompter.acknowledgeNotices();
    QStringList trace;
    ReportingProcedure p(prompter, QStringLiteral("Form1"), QStringLiteral("Form_Load"));
    p.step(120, [&] {
        failingCallee(trace);
        // Never runs: the throw in failingCallee unwinds the whole step.
        trace << QStringLiteral("rest of callee");
    });
    p.step(122, [&] { trace << QStringLiteral("next step"); });

    EXPECT_EQ(
        trace, QStringList({ QStringLiteral("callee started"), QStringLiteral("next step") }));
    ASSERT_EQ(prompter.messageTexts().size(), 1);
    EXPECT_TRUE(prompter.messageTexts()[0].contains(
        QStringLiteral("\r\nin Skelder2021/08/31.Form1.Form_Load at line 120\r\r")));
}

TEST(ErrorReport, MissingObjectHasTheStandardDescription)
{
    int *missing = nullptr;
    try {
        required(missing);
        FAIL() << "no failure";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.description(),
            QStringLiteral("Object variable or With block variable not set"));
    }
}
