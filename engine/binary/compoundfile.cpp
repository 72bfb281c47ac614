#include "engine/binary/compoundfile.h"

#include <QtEndian>

#include <vector>

namespace CompoundFile {

namespace {

// Sector numbers from here up mark the ends of chains and the table's own sectors.
constexpr quint32 lastSectorNumber = 0xFFFFFFF9;
constexpr quint32 freeSector = 0xFFFFFFFF;
constexpr int headerEntries = 109;

quint32 number(const QByteArray &bytes, qint64 offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

} // namespace

QString damage(const QByteArray &bytes)
{
    constexpr qint64 headerSize = 512;
    if (bytes.size() < headerSize)
        return QStringLiteral("it is cut short");
    const quint16 byteOrder = qFromLittleEndian<quint16>(bytes.constData() + 0x1C);
    const quint16 shift = qFromLittleEndian<quint16>(bytes.constData() + 0x1E);
    if (byteOrder != 0xFFFE || (shift != 9 && shift != 12))
        return QStringLiteral("its header is damaged");
    const qint64 sectorSize = qint64(1) << shift;
    // The header fills the first sector; a last sector may end short of its size.
    const qint64 sectors = (qint64(bytes.size()) - 1) / sectorSize;
    const auto inFile = [&](quint32 sector) {
        return qint64(sector) < sectors;
    };
    const auto offset = [&](quint32 sector) {
        return (qint64(sector) + 1) * sectorSize;
    };
    const auto entriesIn = [&](quint32 sector) {
        return std::min<qint64>(sectorSize / 4, (qint64(bytes.size()) - offset(sector)) / 4);
    };

    const quint32 tableSectors = number(bytes, 0x2C);
    if (qint64(tableSectors) > sectors)
        return QStringLiteral("it is cut short");
    std::vector<quint32> table;
    for (int index = 0; index < headerEntries && table.size() < tableSectors; ++index)
        table.push_back(number(bytes, 0x4C + 4 * index));
    // Further sectors of the table are listed in a chain of their own, each with the next
    // link last.
    quint32 listSector = number(bytes, 0x44);
    for (qint64 hops = 0; table.size() < tableSectors; ++hops) {
        if (listSector > lastSectorNumber || hops > sectors)
            return QStringLiteral("the table of its sectors is damaged");
        if (!inFile(listSector))
            return QStringLiteral("it is cut short");
        const qint64 entries = sectorSize / 4 - 1;
        for (qint64 index = 0; index < entries && table.size() < tableSectors; ++index)
            table.push_back(number(bytes, offset(listSector) + 4 * index));
        listSector = number(bytes, offset(listSector) + 4 * entries);
    }

    qint64 sector = 0;
    for (const quint32 tableSector : table) {
        if (tableSector > lastSectorNumber)
            return QStringLiteral("the table of its sectors is damaged");
        if (!inFile(tableSector))
            return QStringLiteral("it is cut short");
        const qint64 entries = entriesIn(tableSector);
        for (qint64 index = 0; index < sectorSize / 4; ++index, ++sector) {
            const quint32 next
                = index < entries ? number(bytes, offset(tableSector) + 4 * index) : freeSector;
            // A sector in use that lies beyond the end, or a chain that leads there.
            if (next != freeSector
                && (sector >= sectors || (next <= lastSectorNumber && !inFile(next))))
                return QStringLiteral("it is cut short");
        }
    }
    const quint32 directory = number(bytes, 0x30);
    if (directory > lastSectorNumber || !inFile(directory))
        return QStringLiteral("it is cut short");
    return {};
}

} // namespace CompoundFile
