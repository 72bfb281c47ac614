// The marks of a changed text: exactly the characters a change took out and put in.
#include "app/changemarks.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The pieces written as one text: removed characters in [-...-], added ones in [+...+].
QString written(const ChangeMarks::Pieces &pieces)
{
    // Writes each piece in order with its marks, so the expected texts below also fix the order of
    // pieces: a removal is written before the addition that replaces it.
    QString text;
    for (const ChangeMarks::Piece &piece : pieces) {
        switch (piece.kind) {
        case ChangeMarks::Piece::Same:
            text += piece.text;
            break;
        case ChangeMarks::Piece::Removed:
            text += u"[-"_s + piece.text + u"-]"_s;
            break;
        case ChangeMarks::Piece::Added:
            text += u"[+"_s + piece.text + u"+]"_s;
            break;
        }
    }
    return text;
}

} // namespace

TEST(ChangeMarks, MarkExactlyTheCharactersThatChanged)
{
    // Each case gives a name for the trace, the two texts and the expected marked text; "letter
    // case only" shows that the comparison tells p from P.
    const struct
    {
        const char *name;
        QString before;
        QString after;
        QString marked;
    } cases[] = {
        { "a word replaced", u"Main pump house"_s, u"Main compressor house"_s,
            u"Main [-pump-][+compressor+] house"_s },
        { "the same word twice", u"pump and pump"_s, u"fan and fan"_s,
            u"[-pump-][+fan+] and [-pump-][+fan+]"_s },
        { "at the start", u"Pump P-101"_s, u"Fan P-101"_s, u"[-Pump-][+Fan+] P-101"_s },
        { "at the end", u"Feed pump"_s, u"Feed"_s, u"Feed[- pump-]"_s },
        { "only added", u"Tank"_s, u"Tank 2"_s, u"Tank[+ 2+]"_s },
        { "the whole text", u"abc"_s, u"xyz"_s, u"[-abc-][+xyz+]"_s },
        { "from nothing", {}, u"new"_s, u"[+new+]"_s },
        { "letter case only", u"pump"_s, u"Pump"_s, u"[-p-][+P+]ump"_s },
        { "a character outside the basic plane", u"Tank \U0001F600 A"_s, u"Tank \U0001F601 A"_s,
            u"Tank [-\U0001F600-][+\U0001F601+] A"_s },
        { "a pair kept beside the change", u"\U0001D11E pump"_s, u"\U0001D11E fan"_s,
            u"\U0001D11E [-pump-][+fan+]"_s },
        { "after a line break", u"Settling\ntank"_s, u"Settling\nbasin"_s,
            u"Settling\n[-tank-][+basin+]"_s },
        { "a shared ending stays unmarked", u"Settling tanks"_s, u"Settling basins"_s,
            u"Settling [-tank-][+basin+]s"_s },
        { "a line break removed", u"Line one\r\nLine two"_s, u"Line one Line two"_s,
            u"Line one[-\r\n-][+ +]Line two"_s },
        { "two changes on two lines", u"pump 1\npump 2"_s, u"fan 1\nfan 2"_s,
            u"[-pump-][+fan+] 1\n[-pump-][+fan+] 2"_s },
    };
    for (const auto &c : cases) {
        // Names the failing case, since every case runs inside one test.
        SCOPED_TRACE(c.name);
        // In "a character outside the basic plane" both emoji share their first UTF-16 unit, yet
        // the whole character is marked, so compare must not split a surrogate pair.
        const ChangeMarks::Pieces pieces = ChangeMarks::compare(c.before, c.after);
        EXPECT_EQ(written(pieces), c.marked);
        // Read one way or the other, the pieces give back the two texts.
        EXPECT_EQ(ChangeMarks::side(pieces, ChangeMarks::Piece::Removed), c.before);
        EXPECT_EQ(ChangeMarks::side(pieces, ChangeMarks::Piece::Added), c.after);
    }
}

// Runs the compare result through inContext, which shows it on one line, cut to a window around
// the change.
TEST(ChangeMarks, ShowTheChangeWithTheTextAroundItOnOneLine)
{
    // 61 characters each, far more than 10 characters of context, so the cut shows.
    const QString longStart = QString(60, u'a') + u" "_s;
    const QString longEnd = u" "_s + QString(60, u'z');
    const struct
    {
        const char *name;
        QString before;
        QString after;
        QString shown;
    } cases[] = {
        { "short texts whole", u"Main pump house"_s, u"Main fan house"_s,
            u"Main [-pump-][+fan+] house"_s },
        { "a long text cut around the change", longStart + u"pump"_s + longEnd,
            longStart + u"fan"_s + longEnd,
            u"\u2026"_s + QString(9, u'a') + u" [-pump-][+fan+] "_s + QString(9, u'z')
                + u"\u2026"_s },
        { "line breaks marked", u"Settling\ntank"_s, u"Settling\r\nbasin"_s,
            u"Settling[-\ntank-][+\r\nbasin+]"_s },
        { "a pair at the cut is kept whole", QString(12, u'a') + u"\U0001F600pump"_s,
            QString(12, u'a') + u"\U0001F600fan"_s,
            u"\u2026"_s + QString(9, u'a') + u"\U0001F600[-pump-][+fan+]"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString expected = c.shown;
        // The break markers go into the expected text here: "\r\n" is replaced first, because
        // replacing "\n" first would leave the "\r" of each CR LF behind.
        expected.replace(u"\r\n"_s, u" \u21B5 "_s).replace(u'\n', u" \u21B5 "_s);
        // With 10 as the width, the expected texts keep 10 characters on each side of the change,
        // with an ellipsis at each cut: 9 'a' and a space, or 9 'a' and a whole surrogate pair
        // counted as one.
        EXPECT_EQ(
            written(ChangeMarks::inContext(ChangeMarks::compare(c.before, c.after), 10)), expected);
    }
}
