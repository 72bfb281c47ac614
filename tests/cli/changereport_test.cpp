#include "run/changereport.h"

#include <QFile>
#include <QTemporaryDir>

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

// What a report holds reads back as the same rows, in both formats, whatever the texts hold.
TEST(ChangeReport, ReadsBackWhatItWrote)
{
    const QString texts[] = { QStringLiteral("Pump P-101"), QStringLiteral("Pump, main"),
        QStringLiteral("the \"main\" pump"), QStringLiteral("\"quoted\""),
        QStringLiteral("Pump\nP-101"), QStringLiteral("Pump\rP-101\r\n"), QString(),
        QStringLiteral("S\u00fcd \U0001F600"), QStringLiteral(" spaced ") };
    std::vector<ChangeRow> rows;
    for (const QString &text : texts) {
        rows.push_back({ QStringLiteral("in/a, b.vsdx"), text, QStringLiteral("3"), text,
            QStringLiteral("data"), text, text, text + QStringLiteral("!"), true, false, 2 });
    }
    ChangeRow binary = rows.front();
    binary.shapeId.clear();
    binary.binary = true;
    rows.push_back(binary);
    for (const char *name : { "r.csv", "r.jsonl" }) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QLatin1String(name));
        {
            ChangeReport report(path, *ChangeReport::formatOf(path));
            for (const ChangeRow &row : rows)
                report.add(row);
        }
        const std::vector<ChangeRow> read = ChangeReport::read(path);
        ASSERT_EQ(read.size(), rows.size()) << name;
        for (size_t index = 0; index < rows.size(); ++index)
            EXPECT_EQ(ChangeReport::csvLine(read[index]).toStdString(),
                ChangeReport::csvLine(rows[index]).toStdString())
                << name << " row " << index;
    }
}

// A CSV file saved again by a spreadsheet: a byte order mark, LF line ends, the columns in
// another order and some left out, a last line without its end.
TEST(ChangeReport, ReadsACsvFileASpreadsheetSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF"
               "before,after,file,page,place,cell\n"
               "\"Pump\nP-101\",Fan,a.vsdx,Plan,text,\n"
               "\n"
               "x,y,b.vsdx,,properties,title");
    file.close();

    const std::vector<ChangeRow> rows = ChangeReport::read(path);

    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].before, QStringLiteral("Pump\nP-101"));
    EXPECT_EQ(rows[0].file, QStringLiteral("a.vsdx"));
    EXPECT_EQ(rows[0].page, QStringLiteral("Plan"));
    EXPECT_TRUE(rows[0].shapeId.isEmpty());
    EXPECT_EQ(rows[1].place, QStringLiteral("properties"));
    EXPECT_EQ(rows[1].cell, QStringLiteral("title"));
    EXPECT_EQ(rows[1].after, QStringLiteral("y"));
    EXPECT_FALSE(rows[1].binary);
}
