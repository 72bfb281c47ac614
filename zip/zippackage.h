#pragma once

#include <QByteArray>
#include <QString>

#include <QHash>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

struct zip;

// A zip package held in memory: its entries found by part name and inflated on demand within
// safe limits, and new archives written from it with some entries replaced and every other
// entry copied as it is stored: its local header, data and data descriptor byte for byte.
class ZipPackage
{
public:
    // Reads the archive's directory; throws a Failure whose description says what is wrong
    // (no zip, damaged, duplicate or encrypted entries).
    explicit ZipPackage(const QByteArray &bytes);
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    // The entry of a part name ("/visio/document.xml"), compared without regard to ASCII case:
    // the item of that very name, else one whose percent-escapes decode to it ("page%201.xml"
    // for "/page 1.xml"); -1 when there is none.
    int find(const QString &partName) const;
    // The entry's inflated bytes; throws a Failure for damaged entries or absurd sizes.
    QByteArray read(int index, const QString &partName);
    // An entry as it is stored: its bytes in the archive and the checksum and size of what they
    // inflate to. Equal stored bytes inflate to equal parts, so what is made of a part can be
    // kept for another package that stores it alike. Nothing when the entry is not read raw.
    struct Stored
    {
        QByteArrayView bytes;
        quint32 crc = 0;
        qint64 size = 0;
    };
    std::optional<Stored> stored(int index) const;
    // Counts the entry as read without inflating it (what is made of it was kept from another
    // package): throws the Failure read() would for its size.
    void countRead(int index, const QString &partName);
    // Throws a Failure naming the first entry, other than the replaced ones, whose stored data
    // does not inflate to what its directory entry says (its checksum, its size, or no valid
    // compressed data): a new archive would carry it over as it is, and other readers refuse
    // such an archive. Entries read before are known to be whole; the others are inflated once.
    void checkCopied(const std::set<int> &replaced) const;
    // A new archive: every entry other than the replaced ones checked as checkCopied does, the
    // replaced entries deflated anew, every other entry copied raw, names and order kept, no
    // ZIP64 records. An archive whose records cannot be copied as they are (ZIP64 records,
    // local headers that disagree with the directory) is written by libzip, which gives every
    // entry a new local header. It is read back before it is given, after damage, when set, has
    // had its way with it (for tests). Throws a Failure when it cannot be made, or when read()
    // would refuse a replaced entry of it, or the entries read from this one with the new ones
    // in their places.
    QByteArray write(const std::map<int, QByteArray> &replacements,
        const std::function<void(QByteArray &archive)> &damage = {}) const;

    // True when an archive holds ZIP64 records, which some readers refuse.
    static bool usesZip64(const QByteArray &archive);
    // True when every entry's local header agrees with its directory entry, as strict readers
    // demand.
    static bool headersAgree(const QByteArray &archive);

    // Upper bounds on what one document may inflate.
    static constexpr qint64 maximumPartSize = 256ll * 1024 * 1024;
    static constexpr qint64 maximumTotalSize = 1024ll * 1024 * 1024;
    static constexpr qint64 maximumRatio = 1000;
    // Entries up to this size are checked whole; larger ones in pieces, which bounds the memory
    // that checking a large picture or a hostile entry takes.
    static constexpr qint64 wholeCheckSize = 1024 * 1024;
    // Only parts of at least this size are held to the ratio: a smaller one does no harm
    // whatever it inflates to.
    static constexpr qint64 ratioCheckedSize = 1024 * 1024;
    // Which limit a part of size bytes, stored in compressed bytes, goes beyond, in words ("more
    // than ..."); empty when it keeps to them. The limit on all parts together is apart.
    static QString limitExceeded(qint64 size, qint64 compressed);
    // The level changed entries are deflated at (libdeflate's): about zlib's level 6 in time,
    // for output a little smaller.
    static constexpr unsigned deflateLevel = 6;

    // Where an entry's records lie in its archive, and what its directory entry says of it.
    struct Entry
    {
        qsizetype local = 0; // the local header
        qsizetype data = 0; // the stored data
        qsizetype end = 0; // just past the data and its data descriptor, if any
        qsizetype central = 0; // the directory entry
        qsizetype centralLength = 0;
        quint16 method = 0;
        quint32 crc = 0;
        qint64 compressedSize = 0;
        qint64 size = 0;
    };

private:
    void admit(qint64 size, qint64 compressed, const QString &partName) const;
    QByteArray readThroughLibzip(int index, const QString &partName, qint64 size);
    QByteArray writeRaw(const std::map<int, QByteArray> &replacements) const;
    QByteArray writeThroughLibzip(const std::map<int, QByteArray> &replacements) const;
    void checkReadBack(const QByteArray &out, const std::map<int, QByteArray> &replacements) const;

    QByteArray m_bytes;
    // The entries in directory order; empty when the archive's records cannot be copied raw.
    std::vector<Entry> m_layout;
    struct zip *m_archive = nullptr;
    QHash<QString, int> m_entries;
    // The entries whose names hold percent-escapes, by their names decoded.
    QHash<QString, int> m_escapedEntries;
    qint64 m_inflated = 0;
    // The entries known to inflate to their checksum: read, or checked before a write.
    mutable std::vector<bool> m_checked;
};
