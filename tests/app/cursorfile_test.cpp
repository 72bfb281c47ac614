/*
 * Checks that loadCursorFile turns the hand cursor in the resources folder into a bitmap QCursor
 * with its hot spot and pixels intact, and that it throws Failure for an empty file, plain text, a
 * cursor header with no image, a bitmap header and a path that does not exist.
 */
#include "app/cursorfile.h"

#include "core/failure.h"

#include <QBitmap>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CursorFile, TheShippedHandLoadsWithItsHotSpotOnTheFingertip)
{
    // BRIMWELL_RESOURCES_DIR is joined to the file name as one string literal, so the file is read
    // from the resources folder whatever the working directory is.
    const QCursor cursor = loadCursorFile(QStringLiteral(BRIMWELL_RESOURCES_DIR "/HAND-M.CUR"));
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(10, 1));
    // Converting to ARGB32 makes pixel() return alpha along with the colour, whatever format the
    // pixmap came in.
    const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(32, 32));
    // The tip is drawn in black, the corners are see-through, the palm is white.
    EXPECT_EQ(image.pixel(10, 1), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(31, 31)), 0);
    EXPECT_EQ(image.pixel(12, 14), qRgba(255, 255, 255, 255));
}

TEST(CursorFile, FilesThatAreNoCursorFail)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        { "empty file", QByteArray() },
        { "text", QByteArray("not a cursor at all, just some text") },
        { "cursor header without an image",
            QByteArray::fromHex("000002000100"
                                "20200000 0a000100 00100000 16000000") },
        { "bitmap header", QByteArray::fromHex("424d000000000000000036000000") },
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        // The case name goes into the failure message, so a loader that accepts one of the byte
        // sequences is named in the output.
        EXPECT_THROW(loadCursorFile(path), Failure) << c.name;
    }
    EXPECT_THROW(loadCursorFile(dir.filePath(QStringLiteral("missing.cur"))), Failure);
}
