#include "engine/direct/mastercache.h"

MasterCache::MasterCache(qint64 capacity)
    : m_capacity(capacity)
{ }

MasterCache &MasterCache::shared()
{
    static MasterCache cache(sharedCapacity);
    return cache;
}

std::shared_ptr<const DrawingFile::MasterIndex> MasterCache::find(
    quint32 crc, qint64 size, QByteArrayView stored)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->crc == crc && it->size == size && QByteArrayView(it->stored) == stored) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return it->index;
        }
    }
    return nullptr;
}

void MasterCache::insert(quint32 crc, qint64 size, QByteArrayView stored,
    std::shared_ptr<const DrawingFile::MasterIndex> index)
{
    const qint64 bytes = footprint(*index) + stored.size();
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_held + bytes > m_capacity)
        return;
    for (const Entry &entry : m_entries) {
        if (entry.crc == crc && entry.size == size && QByteArrayView(entry.stored) == stored)
            return;
    }
    m_entries.push_front({ crc, size, stored.toByteArray(), std::move(index), bytes });
    m_held += bytes;
}

qint64 MasterCache::heldBytes() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

qint64 MasterCache::footprint(const DrawingFile::MasterIndex &index)
{
    // A node of the map, a string and a byte array each cost about this much besides their
    // characters.
    constexpr qint64 overhead = 64;
    qint64 bytes = qint64(sizeof(DrawingFile::MasterIndex));
    for (const std::string &id : index.topLevel)
        bytes += overhead + qint64(id.size());
    for (const auto &[id, shape] : index.byId) {
        bytes += qint64(sizeof(shape)) + 6 * overhead + qint64(id.size()) + shape.textContent.size()
            + shape.textPrefix.size() + shape.dataRows.size() + shape.userRows.size();
        if (shape.lock) {
            bytes += overhead + qint64(sizeof(*shape.lock))
                + 2 * (shape.lock->value.size() + shape.lock->formula.size());
        }
    }
    return bytes;
}
