#pragma once

#include "engine/direct/drawingfile.h"

#include <QByteArray>
#include <QByteArrayView>

#include <list>
#include <memory>
#include <mutex>

// Masters summed up once for all drawings that store the same master part alike, as drawings
// made from one template do. A part is known by the checksum and size its archive gives for
// it, and settled by its stored bytes, which are kept with it: equal stored bytes inflate to
// equal parts. Shared by the threads of a process, and bounded in bytes: masters are kept while
// there is room, and once it is full further masters are summed up by each drawing as before.
// Making room would not pay: a run that cycles through more masters than fit would lose each
// one just before its next use.
class MasterCache
{
public:
    explicit MasterCache(qint64 capacity);

    // The cache the engine's drawings share.
    static MasterCache &shared();
    static constexpr qint64 sharedCapacity = 4 * 1024 * 1024;

    std::shared_ptr<const DrawingFile::MasterIndex> find(
        quint32 crc, qint64 size, QByteArrayView stored);
    // Keeps a master while there is room for it.
    void insert(quint32 crc, qint64 size, QByteArrayView stored,
        std::shared_ptr<const DrawingFile::MasterIndex> index);

    // The bytes the cache holds, as it counts them.
    qint64 heldBytes() const;
    // What a master takes in memory, about: its shapes' bytes and their bookkeeping.
    static qint64 footprint(const DrawingFile::MasterIndex &index);

private:
    struct Entry
    {
        quint32 crc = 0;
        qint64 size = 0;
        QByteArray stored;
        std::shared_ptr<const DrawingFile::MasterIndex> index;
        qint64 bytes = 0;
    };

    const qint64 m_capacity;
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries; // the last found first
    qint64 m_held = 0;
};
