/*
 * Reads a Windows cursor or icon file into a QCursor. The whole file is read, and its directory
 * header is checked: reserved field zero, type 1 or 2, at least one entry. For a cursor, the hot
 * spot is taken from the first entry. The image is decoded from memory with the format chosen by
 * type, and the hot spot is clamped to the image. Every failure throws the same Failure naming the
 * path.
 */
#include "app/cursorfile.h"

#include "core/failure.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace {

Failure unreadable(const QString &path)
{
    return Failure(QStringLiteral("Invalid picture: %1").arg(path));
}

} // namespace

QCursor loadCursorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(path);
    QByteArray bytes = file.readAll();

    // Directory: reserved, type (1 icon, 2 cursor), count; then 16-byte entries whose
    // bytes 4..7 are the hot spot of a cursor.
    if (bytes.size() < 6 + 16)
        throw unreadable(path);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const quint16 type = qFromLittleEndian<quint16>(data + 2);
    if (qFromLittleEndian<quint16>(data) != 0 || (type != 1 && type != 2)
        || qFromLittleEndian<quint16>(data + 4) == 0)
        throw unreadable(path);
    int hotX = 0;
    int hotY = 0;
    if (type == 2) {
        // The first entry begins after the 6-byte header; its bytes 4 and 6 hold x and y. An icon
        // keeps the hot spot at 0,0.
        hotX = qFromLittleEndian<quint16>(data + 6 + 4);
        hotY = qFromLittleEndian<quint16>(data + 6 + 6);
    }

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, type == 2 ? "cur" : "ico");
    const QImage image = reader.read();
    if (image.isNull())
        throw unreadable(path);
    // A hot spot outside the image is pulled to its edge: x 40 on a 32-pixel-wide image becomes
    // 31.
    hotX = qBound(0, hotX, image.width() - 1);
    hotY = qBound(0, hotY, image.height() - 1);
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}
