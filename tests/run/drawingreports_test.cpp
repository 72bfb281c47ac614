/*
 * Tests DrawingReports, which stands between a procedure and the prompter for one drawing. The
 * first Failure is shown once, as a warning, with the drawing's quoted name in front unless the
 * description already starts with it. Every report, the first included, is counted. Prompts that
 * are not reports pass through unchanged and are not counted.
 */
#include "run/drawingreports.h"

#include "core/errorreport.h"
#include "core/failure.h"
#include "scriptedprompter.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(DrawingReports, TheFirstReportIsShownNamingTheDrawingAndTheRestAreCounted)
{
    // The location the shown box is expected to name, matching the procedure given to
    // ReportingProcedure below.
    const QString location = locationText(u"Skelder"_s, u"Visio1"_s, u"ReplaceByFileXY"_s);
    const struct
    {
        const char *name;
        QString description;
        QString shown;
    } cases[] = {
        { "a description without the name gets it in front", u"The file is damaged"_s,
            u"\"b.vsdx\": The file is damaged"_s },
        { "a description that names the drawing is left as it is", u"\"b.vsdx\" is not a drawing"_s,
            u"\"b.vsdx\" is not a drawing"_s },
        { "an empty description is the drawing's name", QString(), u"\"b.vsdx\": "_s },
    };
    for (const auto &c : cases) {
        ScriptedPrompter prompter;
        prompter.acknowledgeNotices();
        DrawingReports reports(prompter, u"/d/b.vsdx"_s);
        ReportingProcedure p(reports, u"Visio1"_s, u"ReplaceByFileXY"_s);
        p.step(104, [&] { throw Failure(c.description); });
        for (int line = 106; line <= 110; line += 2)
            p.step(line, [] { throw Failure(objectNotSetDescription()); });

        EXPECT_EQ(prompter.messageTexts(), QStringList { errorReportText(c.shown, location, 104) })
            << c.name;
        EXPECT_EQ(prompter.records().front().icon, MessageIcon::Warning) << c.name;
        EXPECT_EQ(reports.reports(), 4) << c.name;
        EXPECT_EQ(reports.firstReport(), c.shown) << c.name;
    }
}

TEST(DrawingReports, OtherPromptsPassAsTheyAre)
{
    ScriptedPrompter prompter;
    prompter.answerMessage(MessageAnswer::No);
    DrawingReports reports(prompter, u"/d/b.vsdx"_s);
    // The prompter's scripted No comes back through reports unchanged.
    EXPECT_EQ(reports.message(u"Brimwell"_s, u"Go on?"_s, MessageButtons::YesNo, MessageIcon::None),
        MessageAnswer::No);
    EXPECT_EQ(prompter.messageTexts(), QStringList { u"Go on?"_s });
    EXPECT_EQ(reports.reports(), 0);
    EXPECT_TRUE(reports.firstReport().isEmpty());
}
