/*
 * Tests MasterCache, which holds parsed master indexes keyed by a checksum, a size and the stored
 * bytes of a master part, within a byte budget. The first two tests use a private cache; the third
 * goes through MasterCache::shared() by opening drawings. That test checks that equal master parts
 * in different drawings reuse one entry, and that a different master is not served from it.
 */
#include "engine/direct/mastercache.h"
#include "enginefixture.h"

#include <gtest/gtest.h>

using DrawingFixture::Drawing;
using Format = EngineFixture::Format;
using MasterIndex = DrawingFile::MasterIndex;

namespace {

// One top-level master shape "5" with the given text, so an index's footprint grows with the text
// length.
std::shared_ptr<const MasterIndex> indexWithText(const QByteArray &text)
{
    auto index = std::make_shared<MasterIndex>();
    index->topLevel.push_back("5");
    DrawingFile::MasterShape shape;
    shape.hasText = true;
    shape.textContent = text;
    index->byId.emplace("5", shape);
    return index;
}

TEST(MasterCache, aMasterIsFoundOnlyWhereItsStoredBytesAreEqual)
{
    MasterCache cache(1024 * 1024);
    const auto index = indexWithText("Valve");
    // A hit needs checksum, size and stored bytes all equal; changing any one of the three misses.
    cache.insert(7, 100, "stored bytes", index);
    EXPECT_EQ(cache.find(7, 100, "stored bytes"), index);
    // Checksum and size alike, stored bytes not: another part.
    EXPECT_EQ(cache.find(7, 100, "stored bytez"), nullptr);
    EXPECT_EQ(cache.find(8, 100, "stored bytes"), nullptr);
    EXPECT_EQ(cache.find(7, 101, "stored bytes"), nullptr);
}

TEST(MasterCache, keepsMastersWhileThereIsRoomAndThenKeepsThoseItHas)
{
    const QByteArray stored(1000, 's');
    const std::shared_ptr<const MasterIndex> indexes[]
        = { indexWithText(QByteArray(2000, 'a')), indexWithText(QByteArray(2000, 'b')),
              indexWithText(QByteArray(2000, 'c')), indexWithText(QByteArray(2000, 'd')) };
    // Each entry is charged its index footprint plus its stored bytes; all four indexes hold 2000
    // bytes of text, so each costs the same.
    const qint64 each = MasterCache::footprint(*indexes[0]) + stored.size();
    // Room for exactly three entries.
    MasterCache cache(3 * each);
    // Four masters in turn, twice over, as a run that cycles through more than fit: the three
    // kept first are found every time.
    for (int round = 0; round < 2; ++round) {
        for (quint32 i = 0; i < 4; ++i) {
            // Insert only on a miss, as a caller would. Once full, the fourth insert is dropped
            // rather than evicting, so the first three stay and heldBytes never passes the budget.
            if (!cache.find(i, 2000, stored))
                cache.insert(i, 2000, stored, indexes[i]);
            EXPECT_LE(cache.heldBytes(), 3 * each);
        }
    }
    EXPECT_EQ(cache.heldBytes(), 3 * each);
    for (quint32 i = 0; i < 3; ++i)
        EXPECT_EQ(cache.find(i, 2000, stored), indexes[i]);
    EXPECT_EQ(cache.find(3, 2000, stored), nullptr);
    // A master larger than the whole cache is not kept either.
    MasterCache small(each / 2);
    small.insert(0, 2000, stored, indexes[0]);
    EXPECT_EQ(small.find(0, 2000, stored), nullptr);
    EXPECT_EQ(small.heldBytes(), 0);
}

TEST(MasterCache, drawingsFromOneTemplateShareTheirMastersAndOthersKeepTheirOwn)
{
    const auto drawingWith = [](const QByteArray &masterText, const QByteArray &pageText) {
        return Drawing { { { "<Shape ID='1' Type='Shape' Master='2'/><Shape ID='2' "
                             "Type='Shape'><Text>"
                             + pageText + "\r\n</Text></Shape>" } },
            { { "2", "<Shape ID='5' Type='Shape'><Text>" + masterText + "\r\n</Text></Shape>" } } };
    };
    // The shared cache lives for the whole process, so growth is measured from what earlier tests
    // left in it.
    const qint64 before = MasterCache::shared().heldBytes();
    EngineFixture first(Format::Package);
    first.write(drawingWith("Template text", "First"));
    EXPECT_EQ(first.shape({ 1 }).characters().text(), QStringLiteral("Template text"));
    const qint64 held = MasterCache::shared().heldBytes();
    EXPECT_GT(held, before);

    EngineFixture second(Format::Package);
    second.write(drawingWith("Template text", "Second"));
    Automation::Characters &inherited = second.shape({ 1 }).characters();
    EXPECT_EQ(inherited.text(), QStringLiteral("Template text"));
    // The second drawing's equal master part is found in the cache, so nothing more is held.
    EXPECT_EQ(MasterCache::shared().heldBytes(), held);
    inherited.setText(QStringLiteral("Own text"));
    second.save();
    // The edit goes into the instance on the second drawing's page; its master part, shared
    // through the cache, stays out of the saved page.
    EXPECT_EQ(second.pageBytes(),
        second.pageBytesOf(Drawing { { { "<Shape ID='1' Type='Shape' Master='2'><Text>Own "
                                         "text\r\n</Text></Shape><Shape ID='2' "
                                         "Type='Shape'><Text>Second\r\n</Text></Shape>" } } }));

    EngineFixture other(Format::Package);
    other.write(drawingWith("Other text", "Third"));
    // Different master bytes miss the cached entry, so the third drawing reads its own master.
    EXPECT_EQ(other.shape({ 1 }).characters().text(), QStringLiteral("Other text"));
}

} // namespace
