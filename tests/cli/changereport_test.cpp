#include "run/changereport.h"

#include <gtest/gtest.h>

// A field holding a separator, a quote or a line break is quoted, its quotes doubled, so a
// reader takes a multi-line text as one field (RFC 4180).
TEST(ChangeReport, CsvFieldsWithSeparatorsQuotesOrLineBreaksAreQuoted)
{
    const struct
    {
        const char *name;
        QString before;
        QString after;
        QByteArray fields; // before and after as written
    } cases[] = {
        { "plain texts", QStringLiteral("Pump P-101"), QStringLiteral("Fan P-101"),
            "Pump P-101,Fan P-101" },
        { "a comma", QStringLiteral("Pump, main"), QStringLiteral("Fan, main"),
            "\"Pump, main\",\"Fan, main\"" },
        { "quotes", QStringLiteral("the \"main\" pump"), QStringLiteral("the \"main\" fan"),
            "\"the \"\"main\"\" pump\",\"the \"\"main\"\" fan\"" },
        { "a line feed", QStringLiteral("Pump\nP-101"), QStringLiteral("Fan\nP-101"),
            "\"Pump\nP-101\",\"Fan\nP-101\"" },
        { "a carriage return", QStringLiteral("Pump\rP-101"), QStringLiteral("Fan\r\nP-101"),
            "\"Pump\rP-101\",\"Fan\r\nP-101\"" },
        { "text beyond ASCII", QStringLiteral("Süd"), QStringLiteral("Nörd"),
            "S\xC3\xBC"
            "d,N\xC3\xB6rd" },
    };
    for (const auto &c : cases) {
        const ChangeRow row { QStringLiteral("a.vsdx"), QStringLiteral("Page-1"),
            QStringLiteral("3"), QStringLiteral("Pump"), QStringLiteral("text"), QString(),
            c.before, c.after, false, false };
        EXPECT_EQ(ChangeReport::csvLine(row).toStdString(),
            ("a.vsdx,Page-1,3,Pump,text,," + c.fields + ",false,false,0,change\r\n").toStdString())
            << c.name;
    }
}

// A match in a binary drawing is a record of its own kind, in both formats; its after is what
// a replacement would give.
TEST(ChangeReport, MatchesInBinaryDrawingsAreRecordsOfTheirOwnKind)
{
    ChangeRow row { QStringLiteral("old.vsd"), QStringLiteral("Page-1"), QString(), QString(),
        QStringLiteral("text"), QString(), QStringLiteral("Pump"), QStringLiteral("Fan") };
    row.binary = true;
    EXPECT_EQ(ChangeReport::csvHeader(),
        "file,page,shape_id,shape_name,place,cell,before,after,inherited,left_alone,"
        "left_to_compute,kind\r\n");
    EXPECT_EQ(ChangeReport::csvLine(row),
        "old.vsd,Page-1,,,text,,Pump,Fan,false,false,0,binary_match\r\n");
    EXPECT_EQ(ChangeReport::jsonLine(row),
        "{\"after\":\"Fan\",\"before\":\"Pump\",\"cell\":\"\",\"file\":\"old.vsd\","
        "\"inherited\":false,\"kind\":\"binary_match\",\"left_alone\":false,"
        "\"left_to_compute\":0,\"page\":\"Page-1\",\"place\":\"text\",\"shape_id\":null,"
        "\"shape_name\":\"\"}\n");
    row.binary = false;
    EXPECT_TRUE(ChangeReport::jsonLine(row).contains("\"kind\":\"change\""));
}
