/*
 * Reads parts of a zip package held in memory and writes a copy with some parts replaced, checking
 * for damage and size limits in both directions. The constructor opens the bytes through libzip
 * and keys each entry by its lower-cased name. When the archive has no ZIP64 records and its
 * headers agree, it also records each entry's byte layout, so stored or deflated parts are
 * inflated by libdeflate straight from the buffer; otherwise libzip reads them. Each read adds to
 * a running inflated total and marks its entry checked. write() verifies the entries it copies
 * unread, then either patches the raw layout or lets libzip rewrite into a MemoryArchive, and
 * finally reads the result back.
 */
#include "zip/zippackage.h"

#include "core/failure.h"

#include <QUrl>

#include <libdeflate.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

// Turns a libzip error into the reason shown to the user. The codes named here get fixed wording;
// any other code falls back to libzip's own message.
QString describeError(zip_error_t *error)
{
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("it is not a zip package");
    case ZIP_ER_INCONS:
        return QStringLiteral("the package is damaged: its zip directory is inconsistent");
    case ZIP_ER_EXISTS:
        return QStringLiteral("the package holds two entries with the same name");
    case ZIP_ER_EOF:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return QStringLiteral("the package is damaged or cut short");
    case ZIP_ER_CRC:
        return QStringLiteral("the package is damaged: an entry fails its checksum");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("the package is encrypted");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("the package uses a compression method that cannot be read");
    case ZIP_ER_MEMORY:
        return QStringLiteral("there is not enough memory");
    default:
        return QStringLiteral("the package cannot be read (%1)")
            .arg(QString::fromUtf8(zip_error_strerror(error)));
    }
}

QString describeArchiveError(zip_t *archive)
{
    return describeError(zip_get_error(archive));
}

// Makes the lookup key of an entry or part name: one leading slash is dropped and only ASCII
// capitals are lowered. /Visio/Page1.xml and visio/page1.XML therefore give the same key, while
// non-ASCII letters keep their case.
QString keyOf(QString name)
{
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    for (QChar &c : name) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    }
    return name;
}

// Reads a little-endian 16-bit value: the bytes 0x50 0x4B give 0x4B50. The caller must keep at + 1
// inside the array.
quint16 read16(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1])) << 8;
}

// Combines two 16-bit halves, low half first, as zip records store them.
quint32 read32(const QByteArray &bytes, qsizetype at)
{
    return quint32(read16(bytes, at)) | quint32(read16(bytes, at + 2)) << 16;
}

// The records of a zip archive and the offsets of the fields the checks below read.
namespace Record {
// Record signatures, as read32 reads them at the start of each record.
constexpr quint32 localHeaderSignature = 0x04034b50;
constexpr quint32 centralHeaderSignature = 0x02014b50;
constexpr quint32 endOfDirectorySignature = 0x06054b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint32 dataDescriptorSignature = 0x08074b50;
// The header ID of the ZIP64 extended-information extra field.
constexpr quint16 zip64ExtraId = 0x0001;
// Set when the checksum and sizes follow the data instead of the local header.
constexpr quint16 dataDescriptorFlag = 0x0008;
// The compression options: they describe how the stored data was deflated.
constexpr quint16 compressionOptionFlags = 0x0006;
constexpr quint16 methodStored = 0;
constexpr quint16 methodDeflated = 8;
// The version-needed values written into the headers of replaced entries, one for stored data and
// one for deflated data.
constexpr quint16 storedVersion = 10;
constexpr quint16 deflateVersion = 20;
// A field of this value says the real one is in a ZIP64 record.
constexpr quint16 zip64Count = 0xFFFF;
constexpr quint32 zip64Value = 0xFFFFFFFF;

// Byte offsets of fields within a local file header, counted from its signature; the name and the
// extra field follow the fixed part.
constexpr qsizetype localHeaderSize = 30;
constexpr qsizetype localVersionNeeded = 4;
constexpr qsizetype localFlags = 6;
constexpr qsizetype localMethod = 8;
constexpr qsizetype localCrc = 14;
constexpr qsizetype localCompressedSize = 18;
constexpr qsizetype localSize = 22;
constexpr qsizetype localNameLength = 26;
constexpr qsizetype localExtraLength = 28;

// Byte offsets within a central directory header; the name, the extra field and the comment follow
// its fixed part.
constexpr qsizetype centralHeaderSize = 46;
constexpr qsizetype centralVersionNeeded = 6;
constexpr qsizetype centralFlags = 8;
constexpr qsizetype centralMethod = 10;
constexpr qsizetype centralCrc = 16;
constexpr qsizetype centralCompressedSize = 20;
constexpr qsizetype centralSize = 24;
constexpr qsizetype centralNameLength = 28;
constexpr qsizetype centralExtraLength = 30;
constexpr qsizetype centralCommentLength = 32;
constexpr qsizetype centralLocalOffset = 42;

// Byte offsets within the end-of-central-directory record, whose comment follows its fixed part.
// The comment length is a 16-bit field, so a comment holds at most 65535 bytes.
constexpr qsizetype endOfDirectorySize = 22;
constexpr qsizetype endEntriesOnDisk = 8;
constexpr qsizetype endEntries = 10;
constexpr qsizetype endDirectorySize = 12;
constexpr qsizetype endDirectoryOffset = 16;
constexpr qsizetype endCommentLength = 20;
constexpr qsizetype maximumCommentLength = 65535;
// When a ZIP64 locator is present, it sits immediately before the end record.
constexpr qsizetype zip64LocatorSize = 20;

// Each extra field starts with a 16-bit ID and a 16-bit data length.
constexpr qsizetype extraHeaderSize = 4;
} // namespace Record

// Walks the extra fields in [begin, begin + length), stepping over each field's 4-byte header plus
// its declared length, and stops at the first ZIP64 field. The walk also ends when a header would
// reach past the block or past the buffer.
bool hasZip64Extra(const QByteArray &bytes, qsizetype begin, qsizetype length)
{
    qsizetype at = begin;
    while (at + Record::extraHeaderSize <= begin + length
        && at + Record::extraHeaderSize <= bytes.size()) {
        if (read16(bytes, at) == Record::zip64ExtraId)
            return true;
        at += Record::extraHeaderSize + read16(bytes, at + 2);
    }
    return false;
}

// The end-of-directory record: the last one whose signature lies where a comment of legal
// length could put it; -1 when there is none.
qsizetype findEndOfDirectory(const QByteArray &archive)
{
    // Searching backward from the last offset where a 22-byte record fits finds the record nearest
    // the end first. For a 30-byte archive the search covers offsets 8 down to 0. For an archive
    // shorter than 22 bytes, last is negative, the loop does not run and the result is -1.
    const qsizetype last = archive.size() - Record::endOfDirectorySize;
    const qsizetype first = std::max<qsizetype>(0, last - Record::maximumCommentLength);
    for (qsizetype at = last; at >= first; --at) {
        if (read32(archive, at) == Record::endOfDirectorySignature)
            return at;
    }
    return -1;
}

// Opens an archive over a buffer; the buffer stays the caller's.
zip_t *openArchive(
    const char *data, qsizetype size, int flags, zip_source_t **sourceOut, QString *error)
{
    zip_error_t failure;
    zip_error_init(&failure);
    // The final flag 0 tells libzip not to free the data, so the caller's bytes must outlive the
    // archive.
    zip_source_t *source = zip_source_buffer_create(data, zip_uint64_t(size), 0, &failure);
    if (!source) {
        *error = describeError(&failure);
        zip_error_fini(&failure);
        return nullptr;
    }
    // If opening fails, the source still belongs to this function and is freed here. If it
    // succeeds, the archive owns the source, and sourceOut only lets the caller reach it.
    zip_t *archive = zip_open_from_source(source, flags, &failure);
    if (!archive) {
        *error = describeError(&failure);
        zip_source_free(source);
        zip_error_fini(&failure);
        return nullptr;
    }
    zip_error_fini(&failure);
    if (sourceOut)
        *sourceOut = source;
    return archive;
}

// Writes the value little-endian, the inverse of read16.
void write16(char *at, quint16 value)
{
    at[0] = char(value & 0xFF);
    at[1] = char(value >> 8);
}

void write32(char *at, quint32 value)
{
    write16(at, quint16(value & 0xFFFF));
    write16(at + 2, quint16(value >> 16));
}

// One compressor and one decompressor per thread, made at first use: making them costs more
// than deflating a small part.
libdeflate_compressor *compressor()
{
    // thread_local gives each thread its own compressor, which the deleter frees when the thread
    // ends. A failed allocation leaves the pointer null, so every later call on that thread throws
    // again.
    thread_local const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)>
        made(libdeflate_alloc_compressor(int(ZipPackage::deflateLevel)),
            &libdeflate_free_compressor);
    if (!made)
        throw Failure(QStringLiteral("there is not enough memory"));
    return made.get();
}

// The same per-thread scheme as compressor(), for inflating.
libdeflate_decompressor *decompressor()
{
    thread_local const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor *)>
        made(libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!made)
        throw Failure(QStringLiteral("there is not enough memory"));
    return made.get();
}

// Only these two methods are inflated from the buffer; any other method is left to libzip.
bool readsRaw(const ZipPackage::Entry &entry)
{
    return entry.method == Record::methodStored || entry.method == Record::methodDeflated;
}

// What is wrong with an entry's stored data, found by inflating it.
enum class Damage { None, Checksum, Unpacking, Shorter, Longer };

// The reason read() gives for a damaged entry.
QString readReason(Damage damage)
{
    // Damage::None gives an empty reason. read() throws only on real damage, so it never asks for
    // that case.
    switch (damage) {
    case Damage::None:
        break;
    case Damage::Checksum:
        return QStringLiteral("the package is damaged: an entry fails its checksum");
    case Damage::Unpacking:
        return QStringLiteral("the package is damaged: an entry's compressed data is invalid");
    case Damage::Shorter:
        return QStringLiteral("it is shorter than the package says");
    case Damage::Longer:
        return QStringLiteral("it is longer than the package says");
    }
    return {};
}

// Inflates a stored or deflated entry into out, which holds the entry's size, and checks it
// against its checksum.
Damage inflateEntry(const QByteArray &archive, const ZipPackage::Entry &entry, char *out)
{
    // entry.data is the offset of the stored bytes just past the local header, as layoutOf found
    // it.
    const char *stored = archive.constData() + entry.data;
    if (entry.method == Record::methodStored) {
        // Stored data must be exactly as long as the part: 90 stored bytes for a 100-byte part is
        // Shorter.
        if (entry.compressedSize != entry.size)
            return entry.compressedSize < entry.size ? Damage::Shorter : Damage::Longer;
        std::memcpy(out, stored, size_t(entry.size));
    } else {
        size_t got = 0;
        // out holds exactly entry.size bytes. A stream that inflates to more reports insufficient
        // space, taken as Longer; a stream that ends early yields fewer bytes, taken as Shorter.
        const libdeflate_result result = libdeflate_deflate_decompress(
            decompressor(), stored, size_t(entry.compressedSize), out, size_t(entry.size), &got);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
            return Damage::Longer;
        if (result != LIBDEFLATE_SUCCESS)
            return Damage::Unpacking;
        if (qint64(got) != entry.size)
            return Damage::Shorter;
    }
    // The checksum is computed on the inflated bytes for both methods, so a stored part with
    // changed bytes is caught here.
    if (libdeflate_crc32(0, out, size_t(entry.size)) != entry.crc)
        return Damage::Checksum;
    return Damage::None;
}

// Inflates an entry through libzip in small pieces, which libzip checks against the checksum at
// the end; Damage::None also for a method libzip cannot unpack, which tells nothing of damage.
Damage streamEntry(zip_t *archive, int index, qint64 size)
{
    // Maps a libzip error to a kind of damage. ZIP_ER_MEMORY says nothing about the package, so it
    // is thrown as a failure instead.
    auto damageOf = [](zip_error_t *error) {
        switch (zip_error_code_zip(error)) {
        case ZIP_ER_COMPNOTSUPP:
            return Damage::None;
        case ZIP_ER_CRC:
            return Damage::Checksum;
        case ZIP_ER_MEMORY:
            throw Failure(QStringLiteral("there is not enough memory"));
        default:
            return Damage::Unpacking;
        }
    };
    zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file)
        return damageOf(zip_get_error(archive));
    // Each piece is discarded once counted. Reading until zip_fread returns 0 makes libzip compare
    // the checksum at the end of the stream.
    std::vector<char> piece(64 * 1024);
    qint64 got = 0;
    Damage damage = Damage::None;
    for (;;) {
        const zip_int64_t count = zip_fread(file, piece.data(), piece.size());
        if (count < 0) {
            damage = damageOf(zip_file_get_error(file));
            break;
        }
        if (count == 0)
            break;
        got += count;
    }
    zip_fclose(file);
    // A size mismatch is reported only when libzip reported nothing else.
    if (damage == Damage::None && got != size)
        damage = got < size ? Damage::Shorter : Damage::Longer;
    return damage;
}

// The length of the data descriptor that follows an entry's data, 0 when the entry has none;
// -1 when its flag is set but no descriptor that agrees with the directory is there.
qsizetype descriptorLength(
    const QByteArray &archive, qsizetype at, quint32 crc, quint32 compressedSize, quint16 flags)
{
    // Without the flag, the entry ends with its data.
    if (!(flags & Record::dataDescriptorFlag))
        return 0;
    // The signature is optional, and a checksum may look like it.
    if (at + 16 <= archive.size() && read32(archive, at) == Record::dataDescriptorSignature
        && read32(archive, at + 4) == crc && read32(archive, at + 8) == compressedSize)
        return 16;
    // Without its signature, a descriptor is checksum, compressed size and size: 12 bytes. The
    // size field is compared in neither form.
    if (at + 12 <= archive.size() && read32(archive, at) == crc
        && read32(archive, at + 4) == compressedSize)
        return 12;
    return -1;
}

// Where every entry's records lie, in directory order; empty when they cannot be copied as they
// are: ZIP64 records, headers that disagree, records out of bounds, or a directory that is not
// the one libzip read.
std::vector<ZipPackage::Entry> layoutOf(const QByteArray &archive, zip_t *opened)
{
    using namespace Record;
    // These two checks come first and also keep the reads below inside the archive: headersAgree
    // fails when no end record is found and when any local header lies outside the archive.
    if (ZipPackage::usesZip64(archive) || !ZipPackage::headersAgree(archive))
        return {};
    const qsizetype end = findEndOfDirectory(archive);
    const quint16 count = read16(archive, end + endEntries);
    const qsizetype directory = read32(archive, end + endDirectoryOffset);
    // The layout is used only when the directory is on a single disk, its entry count matches what
    // libzip read, and the end record, comment included, lies within the archive.
    if (read16(archive, end + endEntriesOnDisk) != count
        || zip_get_num_entries(opened, 0) != zip_int64_t(count)
        || end + endOfDirectorySize + read16(archive, end + endCommentLength) > archive.size())
        return {};
    std::vector<ZipPackage::Entry> entries;
    entries.reserve(count);
    qsizetype at = directory;
    // Directory entries are walked in order and tied to libzip's entry of the same index by
    // comparing raw names. Index i of the layout and index i in libzip are therefore the same
    // entry.
    for (int index = 0; index < count; ++index) {
        if (at + centralHeaderSize > end || read32(archive, at) != centralHeaderSignature)
            return {};
        const quint16 nameLength = read16(archive, at + centralNameLength);
        // The whole directory entry is 46 fixed bytes plus name, extra field and comment; a
        // 20-byte name with no extra field and no comment gives 66 bytes.
        const qsizetype length = centralHeaderSize + nameLength
            + read16(archive, at + centralExtraLength) + read16(archive, at + centralCommentLength);
        const char *name = zip_get_name(opened, zip_uint64_t(index), ZIP_FL_ENC_RAW);
        if (at + length > end || !name || std::strlen(name) != nameLength
            || std::memcmp(name, archive.constData() + at + centralHeaderSize, nameLength) != 0)
            return {};
        ZipPackage::Entry entry;
        entry.central = at;
        entry.centralLength = length;
        entry.local = read32(archive, at + centralLocalOffset);
        // The data starts after the local header's own name and extra field, and its extra length
        // may differ from the one in the directory entry.
        entry.data = entry.local + localHeaderSize + read16(archive, entry.local + localNameLength)
            + read16(archive, entry.local + localExtraLength);
        entry.method = read16(archive, at + centralMethod);
        entry.crc = read32(archive, at + centralCrc);
        entry.compressedSize = read32(archive, at + centralCompressedSize);
        entry.size = read32(archive, at + centralSize);
        // A descriptor, if any, follows the compressed data directly. entry.end includes it, so an
        // untouched entry can be copied as one span from its local header to its end.
        const qsizetype descriptor = descriptorLength(archive, entry.data + entry.compressedSize,
            entry.crc, quint32(entry.compressedSize), read16(archive, at + centralFlags));
        if (entry.data + entry.compressedSize > archive.size() || descriptor < 0)
            return {};
        entry.end = entry.data + entry.compressedSize + descriptor;
        entries.push_back(entry);
        at += length;
    }
    // The walk must use up exactly the directory size the end record states; any other total means
    // something lies between or after the entries.
    if (at - directory != qsizetype(read32(archive, end + endDirectorySize)))
        return {};
    return entries;
}

// An archive in memory that libzip reads from one buffer and writes into another. It offers no
// cloning: libzip would then keep the old bytes before the first changed entry while it
// rewrites their directory entries, and readers such as libvisio refuse the headers that
// disagree. Without it every entry gets a local header that matches its directory entry, and
// the stored data is still copied as it is.
class MemoryArchive
{
public:
    // Keeps only a reference to input, which must outlive the archive. It owns the error that
    // ZIP_SOURCE_ERROR reports.
    explicit MemoryArchive(const QByteArray &input)
        : m_input(input)
    {
        zip_error_init(&m_error);
    }
    ~MemoryArchive() { zip_error_fini(&m_error); }

    // The source calls back into this object, so the object must outlive the source.
    zip_source_t *createSource(zip_error_t *error)
    {
        return zip_source_function_create(&MemoryArchive::callback, this, error);
    }
    // The written archive, handed over without a copy.
    QByteArray takeOutput()
    {
        // Output is handed out only after libzip has committed the write; after a rollback, or
        // when no commit came, the result is empty. It is cut to m_outputSize, the furthest byte
        // written, and moved out rather than copied.
        if (!m_committed)
            return {};
        QByteArray output = std::move(m_output);
        output.truncate(qsizetype(m_outputSize));
        return output;
    }

private:
    static zip_int64_t callback(
        void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        // libzip passes this object back as userdata.
        return static_cast<MemoryArchive *>(userdata)->handle(data, length, command);
    }

    zip_int64_t handle(void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            m_readPosition = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Reads stop at the end of the input: with 100 bytes left and 4096 asked for, 100 are
            // copied, and at the end 0 is returned.
            const qint64 count = std::min<qint64>(qint64(length), m_input.size() - m_readPosition);
            std::memcpy(data, m_input.constData() + m_readPosition, size_t(count));
            m_readPosition += count;
            return count;
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_REMOVE:
            return 0;
        // Only the size is reported; libzip learns everything else from the archive's own records.
        case ZIP_SOURCE_STAT: {
            auto *stat = static_cast<zip_stat_t *>(data);
            zip_stat_init(stat);
            stat->size = zip_uint64_t(m_input.size());
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, length);
        case ZIP_SOURCE_SEEK: {
            // libzip works out the new offset from the seek request in data and fails for an
            // offset outside the input.
            const zip_int64_t position = zip_source_seek_compute_offset(
                zip_uint64_t(m_readPosition), zip_uint64_t(m_input.size()), data, length, &m_error);
            if (position < 0)
                return -1;
            m_readPosition = position;
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return m_readPosition;
        case ZIP_SOURCE_BEGIN_WRITE:
            // The new archive is about as large as the old one: room for it at once spares
            // growing it in steps, each of which would hold two copies for a moment.
            m_output = QByteArray();
            // For 1,600,000 input bytes this reserves 1,704,096.
            m_output.reserve(m_input.size() + m_input.size() / 16 + 4096);
            m_outputSize = 0;
            m_writePosition = 0;
            m_committed = false;
            return 0;
        case ZIP_SOURCE_WRITE: {
            // A write may follow a seek back, so the array grows only when a write ends past its
            // current size. Capacity grows by at least a quarter to keep reallocations few, and
            // m_outputSize keeps the furthest end so a later overwrite cannot shorten the result.
            const qint64 end = m_writePosition + qint64(length);
            if (end > m_output.capacity())
                m_output.reserve(qsizetype(std::max<qint64>(end, m_output.capacity() * 5 / 4)));
            if (end > m_output.size())
                m_output.resize(qsizetype(end));
            std::memcpy(m_output.data() + m_writePosition, data, size_t(length));
            m_writePosition = end;
            m_outputSize = std::max(m_outputSize, end);
            return zip_int64_t(length);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_int64_t position = zip_source_seek_compute_offset(
                zip_uint64_t(m_writePosition), zip_uint64_t(m_outputSize), data, length, &m_error);
            if (position < 0)
                return -1;
            m_writePosition = position;
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return m_writePosition;
        // Only a committed write is handed out by takeOutput.
        case ZIP_SOURCE_COMMIT_WRITE:
            m_committed = true;
            return 0;
        // m_committed has stayed false since BEGIN_WRITE, so takeOutput returns nothing.
        case ZIP_SOURCE_ROLLBACK_WRITE:
            m_output.clear();
            m_outputSize = 0;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // ZIP_SOURCE_BEGIN_WRITE_CLONING is left out of this bitmap, which is what keeps
            // libzip from cloning.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE,
                ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
                ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
        default:
            // Any other command fails with ZIP_ER_OPNOTSUPP, which ZIP_SOURCE_ERROR then reports
            // to libzip.
            zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    // Held by reference, so the input bytes are never copied here.
    const QByteArray &m_input;
    qint64 m_readPosition = 0;
    QByteArray m_output;
    qint64 m_outputSize = 0;
    qint64 m_writePosition = 0;
    // Set only by COMMIT_WRITE and cleared by BEGIN_WRITE.
    bool m_committed = false;
    zip_error_t m_error;
};

} // namespace

ZipPackage::ZipPackage(const QByteArray &bytes)
    : m_bytes(bytes)
{
    QString error;
    // The archive reads from m_bytes for as long as the package lives. ZIP_CHECKCONS makes libzip
    // check the directory against the local headers.
    m_archive = openArchive(
        m_bytes.constData(), m_bytes.size(), ZIP_RDONLY | ZIP_CHECKCONS, nullptr, &error);
    if (!m_archive)
        throw Failure(error);
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    // Every entry must have a name and a stat. A constructor that throws runs no destructor, so
    // the archive is discarded by hand before each throw here.
    for (zip_int64_t index = 0; index < count; ++index) {
        const char *name = zip_get_name(m_archive, zip_uint64_t(index), 0);
        zip_stat_t stat;
        if (!name || zip_stat_index(m_archive, zip_uint64_t(index), 0, &stat) != 0) {
            const QString reason = describeArchiveError(m_archive);
            zip_discard(m_archive);
            m_archive = nullptr;
            throw Failure(reason);
        }
        const QString key = keyOf(QString::fromUtf8(name));
        QString reason;
        // Keys ignore a leading slash and ASCII case, so Page1.xml and /page1.XML count as two
        // entries of the same name.
        if (m_entries.contains(key)) {
            reason = QStringLiteral("the package holds two entries named %1")
                         .arg(QString::fromUtf8(name));
        } else if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD)
            && stat.encryption_method != ZIP_EM_NONE) {
            reason = QStringLiteral("the package is encrypted");
        }
        m_entries.insert(key, int(index));
        // The item of an OPC part is named by the part name's escaped form ("page%201.xml" for
        // the part "page 1.xml"), which relationship targets may give either way.
        if (std::strchr(name, '%')) {
            // The decoded key is added only when it differs from the exact key and no earlier
            // escaped entry has claimed it, so when two items decode alike the first one found
            // wins.
            const QString decoded = keyOf(QUrl::fromPercentEncoding(QByteArray(name)));
            if (decoded != key && !m_escapedEntries.contains(decoded))
                m_escapedEntries.insert(decoded, int(index));
        }
        if (!reason.isEmpty()) {
            zip_discard(m_archive);
            m_archive = nullptr;
            throw Failure(reason);
        }
    }
    // An empty layout means every read and every write goes through libzip.
    m_layout = layoutOf(m_bytes, m_archive);
    // One flag per entry, set once the entry's content has been verified, either by a read or by
    // checkCopied.
    m_checked.assign(size_t(count), false);
}

ZipPackage::~ZipPackage()
{
    // zip_discard drops the archive without writing anything back to the source.
    if (m_archive)
        zip_discard(m_archive);
}

int ZipPackage::find(const QString &partName) const
{
    // An item of the very name comes first.
    const QString key = keyOf(partName);
    // The exact key is tried first, then the percent-decoded one; -1 means no entry. A part named
    // page 1.xml finds an item named page%201.xml.
    return m_entries.value(key, m_escapedEntries.value(key, -1));
}

QByteArray ZipPackage::read(int index, const QString &partName)
{
    qint64 size = 0;
    qint64 compressed = 0;
    // index must be a valid entry index. With a layout, the sizes come from the directory entry;
    // without one, they come from libzip's stat.
    const bool raw = !m_layout.empty() && readsRaw(m_layout[size_t(index)]);
    if (raw) {
        size = m_layout[size_t(index)].size;
        compressed = m_layout[size_t(index)].compressedSize;
    } else {
        zip_stat_t stat;
        if (zip_stat_index(m_archive, zip_uint64_t(index), 0, &stat) != 0)
            throw Failure(describeArchiveError(m_archive));
        size = qint64(stat.size);
        compressed = qint64(stat.comp_size);
    }
    // The limits are checked before any buffer of size bytes is allocated.
    admit(size, compressed, partName);
    QByteArray data;
    if (raw) {
        // The buffer is exactly the part's size, which inflateEntry relies on to detect a part
        // that inflates longer.
        data = QByteArray(qsizetype(size), Qt::Uninitialized);
        const Damage damage = inflateEntry(m_bytes, m_layout[size_t(index)], data.data());
        if (damage != Damage::None) {
            throw Failure(
                QStringLiteral("the part %1 cannot be read: %2").arg(partName, readReason(damage)));
        }
    } else {
        data = readThroughLibzip(index, partName, size);
    }
    // Only a successful read counts towards the total and marks the entry checked; any damage has
    // already thrown above.
    m_inflated += size;
    m_checked[size_t(index)] = true;
    return data;
}

void ZipPackage::admit(qint64 size, qint64 compressed, const QString &partName) const
{
    // A part is refused when its own size or ratio breaks a limit, or when it would take the total
    // read from this package past maximumTotalSize.
    if (!limitExceeded(size, compressed).isEmpty() || m_inflated + size > maximumTotalSize) {
        throw Failure(QStringLiteral("the part %1 would inflate to %2 bytes, far more than a "
                                     "drawing holds; the package is damaged or hostile")
                          .arg(partName)
                          .arg(size),
            FailureKind::Limit);
    }
}

std::optional<ZipPackage::Stored> ZipPackage::stored(int index) const
{
    if (m_layout.empty() || !readsRaw(m_layout[size_t(index)]))
        return std::nullopt;
    const Entry &entry = m_layout[size_t(index)];
    // The view points into m_bytes and stays valid while the package lives. It holds the
    // still-compressed bytes together with their checksum and inflated size.
    return Stored { QByteArrayView(m_bytes).sliced(entry.data, entry.compressedSize), entry.crc,
        entry.size };
}

void ZipPackage::countRead(int index, const QString &partName)
{
    // at() throws std::out_of_range when the layout is empty.
    const Entry &entry = m_layout.at(size_t(index));
    // The part is counted against the limits as if it had been read, without being inflated.
    admit(entry.size, entry.compressedSize, partName);
    m_inflated += entry.size;
    // Its stored bytes and checksum are those of a part read before.
    m_checked[size_t(index)] = true;
}

QByteArray ZipPackage::readThroughLibzip(int index, const QString &partName, qint64 size)
{
    // Used for entries that have no usable layout or whose method is neither stored nor deflate.
    zip_file_t *file = zip_fopen_index(m_archive, zip_uint64_t(index), 0);
    if (!file) {
        throw Failure(QStringLiteral("the part %1 cannot be read: %2")
                          .arg(partName, describeArchiveError(m_archive)));
    }
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    qint64 got = 0;
    QString reason;
    // zip_fread may return fewer bytes than asked for, so the loop reads until size bytes have
    // arrived or the stream ends.
    while (got < size) {
        const zip_int64_t count = zip_fread(file, data.data() + got, zip_uint64_t(size - got));
        if (count < 0) {
            reason = describeError(zip_file_get_error(file));
            break;
        }
        if (count == 0)
            break;
        got += count;
    }
    if (reason.isEmpty() && got != size)
        reason = QStringLiteral("it is shorter than the package says");
    if (reason.isEmpty()) {
        // Reading past the end makes the checksum be verified and shows a part that is longer
        // than its directory entry says.
        char extra = 0;
        const zip_int64_t count = zip_fread(file, &extra, 1);
        if (count < 0)
            reason = describeError(zip_file_get_error(file));
        else if (count > 0)
            reason = QStringLiteral("it is longer than the package says");
    }
    // The file is closed before any throw.
    zip_fclose(file);
    if (!reason.isEmpty())
        throw Failure(QStringLiteral("the part %1 cannot be read: %2").arg(partName, reason));
    return data;
}

namespace {

// Every writing failure carries the same prefix.
[[noreturn]] void failWriting(const QString &reason)
{
    throw Failure(QStringLiteral("the package could not be written: %1").arg(reason));
}

} // namespace

void ZipPackage::checkCopied(const std::set<int> &replaced) const
{
    QByteArray inflated;
    for (int index = 0; index < int(m_checked.size()); ++index) {
        // Entries already read were verified at that time, and replaced entries are not copied, so
        // neither kind is checked again.
        if (m_checked[size_t(index)] || replaced.count(index))
            continue;
        Damage damage = Damage::None;
        const Entry *entry = m_layout.empty() ? nullptr : &m_layout[size_t(index)];
        // A stored entry is checked in place. A size mismatch is reported as Shorter, and the
        // message calls it wrong size either way.
        if (entry && entry->method == Record::methodStored) {
            // Its stored bytes are the part: their checksum needs no copy of them.
            if (entry->compressedSize != entry->size)
                damage = Damage::Shorter;
            else if (libdeflate_crc32(0, m_bytes.constData() + entry->data, size_t(entry->size))
                != entry->crc)
                damage = Damage::Checksum;
        } else if (entry && entry->method == Record::methodDeflated
            && entry->size <= wholeCheckSize) {
            // One buffer serves all small deflated entries and grows only to fit the largest of
            // them.
            if (inflated.size() < entry->size)
                inflated = QByteArray(qsizetype(entry->size), Qt::Uninitialized);
            damage = inflateEntry(m_bytes, *entry, inflated.data());
        } else {
            // Large deflated entries, entries with other methods, and archives without a layout
            // are streamed through libzip in 64 KiB pieces instead of being held whole.
            zip_stat_t stat;
            if (zip_stat_index(m_archive, zip_uint64_t(index), 0, &stat) != 0)
                throw Failure(describeArchiveError(m_archive));
            damage = streamEntry(m_archive, index, qint64(stat.size));
        }
        if (damage != Damage::None) {
            // Shorter and Longer both read as wrong size.
            const QString what = damage == Damage::Checksum ? QStringLiteral("checksum")
                : damage == Damage::Unpacking               ? QStringLiteral("cannot be unpacked")
                                                            : QStringLiteral("wrong size");
            // This check runs before the new archive is built.
            throw Failure(
                QStringLiteral("its part %1 is damaged (%2); the file has not been changed")
                    .arg(QString::fromUtf8(zip_get_name(m_archive, zip_uint64_t(index), 0)), what));
        }
        // Marked so that a later write does not verify this entry again.
        m_checked[size_t(index)] = true;
    }
}

QByteArray ZipPackage::write(const std::map<int, QByteArray> &replacements,
    const std::function<void(QByteArray &archive)> &damage) const
{
    // checkCopied needs only the replaced indices.
    std::set<int> replaced;
    for (const auto &[index, data] : replacements)
        replaced.insert(index);
    // Copied entries are verified before writing, because their bytes pass into the new archive
    // without being inflated.
    checkCopied(replaced);
    // A known layout lets entries be copied byte for byte; without one, libzip rewrites the whole
    // archive.
    QByteArray out = m_layout.empty() ? writeThroughLibzip(replacements) : writeRaw(replacements);
    // The optional callback gets the finished bytes before the read-back check, so anything it
    // changes is checked along with the rest.
    if (damage)
        damage(out);
    // Throws when the result does not read back as intended, so such an archive is not returned.
    checkReadBack(out, replacements);
    return out;
}

QByteArray ZipPackage::writeRaw(const std::map<int, QByteArray> &replacements) const
{
    using namespace Record;
    const char *in = m_bytes.constData();
    QByteArray out;
    // The new archive is about as large as the old one: room for it at once spares growing it
    // in steps, each of which would hold two copies for a moment.
    out.reserve(m_bytes.size() + m_bytes.size() / 16 + 4096);
    qsizetype written = 0;
    // Makes room for length more bytes at written and returns where to put them. The pointer is
    // good only until the next call, because growing may move the buffer.
    auto room = [&](qsizetype length) {
        const qsizetype needed = written + length;
        if (needed > out.capacity())
            out.reserve(std::max<qsizetype>(needed, out.capacity() * 5 / 4));
        if (needed > out.size())
            out.resize(needed);
        return out.data() + written;
    };
    // What a replaced entry's headers say anew; the directory entries are written after.
    struct Written
    {
        qsizetype local = 0;
        quint16 flags = 0;
        quint16 method = 0;
        quint16 version = 0;
        quint32 crc = 0;
        qint64 compressedSize = 0;
        qint64 size = 0;
    };
    // Holds the offset of each new local header for the directory pass below. The other fields are
    // filled only for replaced entries.
    std::vector<Written> entries(m_layout.size());
    for (size_t index = 0; index < m_layout.size(); ++index) {
        const Entry &entry = m_layout[index];
        Written &now = entries[index];
        now.local = written;
        const auto replacement = replacements.find(int(index));
        if (replacement == replacements.end()) {
            // An untouched entry is copied as one span from its local header to the end of its
            // data descriptor: with local at 100 and end at 1150, that is 1050 bytes.
            const qsizetype length = entry.end - entry.local;
            std::memcpy(room(length), in + entry.local, size_t(length));
            written += length;
            continue;
        }
        const QByteArray &data = replacement->second;
        // The old local header, name and extra field are kept; with a 20-byte name and no extra
        // field, this is 50 bytes.
        const qsizetype headerLength = entry.data - entry.local;
        // The new sizes and checksum now go into the header itself, so the descriptor flag is
        // cleared. The option bits described the old deflated data, so they are cleared as well.
        now.flags = read16(m_bytes, entry.local + localFlags)
            & ~(dataDescriptorFlag | compressionOptionFlags);
        // A stored entry stays stored; an entry with any other method is written deflated.
        now.method = entry.method == methodStored ? methodStored : methodDeflated;
        // What the new data needs, not what the old one did: readers skip an entry that asks
        // for a version they lack (unzip 6 stops at 4.6).
        now.version = now.method == methodDeflated ? deflateVersion : storedVersion;
        now.crc = quint32(libdeflate_crc32(0, data.constData(), size_t(data.size())));
        now.size = data.size();
        if (now.method == methodStored) {
            now.compressedSize = data.size();
            std::memcpy(room(headerLength + data.size()) + headerLength, data.constData(),
                size_t(data.size()));
        } else {
            // The bound is the most the compressed data can take, so a result of 0 from the
            // compressor means it failed.
            const size_t bound
                = libdeflate_deflate_compress_bound(compressor(), size_t(data.size()));
            char *target = room(headerLength + qsizetype(bound)) + headerLength;
            now.compressedSize = qint64(libdeflate_deflate_compress(
                compressor(), data.constData(), size_t(data.size()), target, bound));
            if (now.compressedSize == 0)
                failWriting(QStringLiteral("a part could not be deflated"));
        }
        // The header is addressed afresh from out, because room() may have moved the buffer.
        char *header = out.data() + written;
        std::memcpy(header, in + entry.local, size_t(headerLength));
        write16(header + localVersionNeeded, now.version);
        write16(header + localFlags, now.flags);
        write16(header + localMethod, now.method);
        write32(header + localCrc, now.crc);
        write32(header + localCompressedSize, quint32(now.compressedSize));
        write32(header + localSize, quint32(now.size));
        // written advances only past the actual compressed length, so the unused end of the bound
        // is overwritten by the next entry or cut off at the end.
        written += headerLength + now.compressedSize;
    }
    const qsizetype directory = written;
    // Directory entries are copied in the same order, each with its new local offset. Replaced
    // entries also get fields that match their new local headers, as headersAgree will check.
    for (size_t index = 0; index < m_layout.size(); ++index) {
        const Entry &entry = m_layout[index];
        const Written &now = entries[index];
        char *header = room(entry.centralLength);
        std::memcpy(header, in + entry.central, size_t(entry.centralLength));
        write32(header + centralLocalOffset, quint32(now.local));
        if (replacements.count(int(index))) {
            write16(header + centralVersionNeeded, now.version);
            write16(header + centralFlags, now.flags);
            write16(header + centralMethod, now.method);
            write32(header + centralCrc, now.crc);
            write32(header + centralCompressedSize, quint32(now.compressedSize));
            write32(header + centralSize, quint32(now.size));
        }
        written += entry.centralLength;
    }
    // The end record, comment included, is copied from the old archive. Its entry counts stay
    // right because the set of entries has not changed.
    const qsizetype end = findEndOfDirectory(m_bytes);
    const qsizetype endLength = endOfDirectorySize + read16(m_bytes, end + endCommentLength);
    char *record = room(endLength);
    std::memcpy(record, in + end, size_t(endLength));
    // Only the directory's size and offset change; the directory now starts where the last entry
    // ends.
    write32(record + endDirectorySize, quint32(written - directory));
    write32(record + endDirectoryOffset, quint32(directory));
    written += endLength;
    // Offsets and sizes past what 32 bits hold would need ZIP64 records.
    if (directory >= qsizetype(zip64Value) || written - directory >= qsizetype(zip64Value))
        failWriting(QStringLiteral("it would need ZIP64 records"));
    // out can be longer than written after the last bound or the reserve, so it is cut to what was
    // actually written.
    out.truncate(written);
    return out;
}

QByteArray ZipPackage::writeThroughLibzip(const std::map<int, QByteArray> &replacements) const
{
    // fail is failWriting, which never returns.
    auto fail = failWriting;
    MemoryArchive memory(m_bytes);
    zip_error_t failure;
    zip_error_init(&failure);
    zip_source_t *source = memory.createSource(&failure);
    if (!source) {
        const QString reason = describeError(&failure);
        zip_error_fini(&failure);
        fail(reason);
    }
    // Opened without ZIP_RDONLY, so zip_close writes the changed archive through the
    // MemoryArchive.
    zip_t *archive = zip_open_from_source(source, ZIP_CHECKCONS, &failure);
    if (!archive) {
        const QString reason = describeError(&failure);
        zip_source_free(source);
        zip_error_fini(&failure);
        fail(reason);
    }
    zip_error_fini(&failure);
    // Keeping the source lets it survive zip_close or zip_discard, which would otherwise free it,
    // so the output can still be taken. It is freed further down.
    zip_source_keep(source);

    QString reason;
    // replacements is a std::map, so entries are replaced in index order.
    for (const auto &[index, data] : replacements) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0) {
            reason = describeArchiveError(archive);
            break;
        }
        // The buffer source points at data without copying it, so the replacements must stay
        // unchanged until zip_close has written the archive.
        zip_source_t *content
            = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!content || zip_file_replace(archive, zip_uint64_t(index), content, 0) != 0) {
            // A source that libzip did not take is freed here.
            if (content)
                zip_source_free(content);
            reason = describeArchiveError(archive);
            break;
        }
        // libzip drops the level when the method named is the one the entry already had; its
        // default method, which is deflate, keeps it.
        const zip_int32_t method = stat.comp_method == ZIP_CM_STORE ? ZIP_CM_STORE : ZIP_CM_DEFAULT;
        // A stored entry stays stored at level 0; any other entry gets deflate at deflateLevel.
        const zip_uint32_t level = method == ZIP_CM_STORE ? 0 : deflateLevel;
        // The entry keeps its old modification time instead of taking the time of writing.
        if (zip_set_file_compression(archive, zip_uint64_t(index), method, level) != 0
            || zip_file_set_mtime(archive, zip_uint64_t(index), stat.mtime, 0) != 0) {
            reason = describeArchiveError(archive);
            break;
        }
    }
    // zip_close frees the archive when it succeeds. When it fails, or when an earlier step failed,
    // the archive is discarded instead, which writes nothing.
    if (reason.isEmpty() && zip_close(archive) != 0) {
        reason = describeArchiveError(archive);
        zip_discard(archive);
    } else if (!reason.isEmpty()) {
        zip_discard(archive);
    }
    // Empty when libzip did not commit the write.
    QByteArray out = memory.takeOutput();
    if (reason.isEmpty() && out.isEmpty())
        reason = QStringLiteral("the new archive was not completed");
    zip_source_free(source);
    if (!reason.isEmpty())
        fail(reason);
    return out;
}

void ZipPackage::checkReadBack(
    const QByteArray &out, const std::map<int, QByteArray> &replacements) const
{
    auto fail = failWriting;
    // The new archive must hold the same entries in the same order, the new content where it
    // was replaced, and nothing a strict reader refuses.
    if (usesZip64(out))
        fail(QStringLiteral("it would need ZIP64 records"));
    // Applies the same two structural checks that layoutOf needs, so a written archive can later
    // be copied raw again.
    if (!headersAgree(out))
        fail(QStringLiteral("its entry headers would disagree with its directory"));
    QString checkError;
    // The result is reopened read-only with the consistency check, just as the constructor opens a
    // package.
    zip_t *check = openArchive(
        out.constData(), out.size(), ZIP_RDONLY | ZIP_CHECKCONS, nullptr, &checkError);
    if (!check)
        fail(checkError);
    const zip_int64_t count = zip_get_num_entries(check, 0);
    // The entry count and the raw names must match in order, so the indices in replacements still
    // name the same parts.
    bool same = count == zip_get_num_entries(m_archive, 0);
    for (zip_int64_t index = 0; same && index < count; ++index) {
        const char *before = zip_get_name(m_archive, zip_uint64_t(index), ZIP_FL_ENC_RAW);
        const char *after = zip_get_name(check, zip_uint64_t(index), ZIP_FL_ENC_RAW);
        same = before && after && std::strcmp(before, after) == 0;
    }
    // Each replaced entry is inflated again, as read() would, into one buffer for them all.
    const std::vector<Entry> layout = same ? layoutOf(out, check) : std::vector<Entry>();
    // layoutOf must succeed for the whole result; an empty or short layout fails the check.
    same = same && layout.size() == size_t(count);
    QByteArray inflated;
    for (auto it = replacements.begin(); same && it != replacements.end(); ++it) {
        const Entry &entry = layout[size_t(it->first)];
        const QByteArray &expected = it->second;
        // Each replaced entry must report the size of its new content and be stored or deflated.
        // It must then inflate, with a good checksum, to exactly those bytes.
        if (entry.size != expected.size() || !readsRaw(entry)) {
            same = false;
            break;
        }
        if (inflated.size() < entry.size)
            inflated = QByteArray(qsizetype(entry.size), Qt::Uninitialized);
        same = inflateEntry(out, entry, inflated.data()) == Damage::None
            && std::memcmp(inflated.constData(), expected.constData(), size_t(expected.size()))
                == 0;
    }
    // What the next opening would refuse must not be written: a part beyond the limits, or the
    // parts read this time beyond the limit on them all.
    QString refusal;
    // total starts from what this package has already read and swaps each replaced part's old size
    // for its new one. After reading 10,000,000 bytes, growing a part from 2,000,000 to 2,500,000
    // gives 10,500,000.
    qint64 total = m_inflated;
    for (auto it = replacements.begin(); same && refusal.isEmpty() && it != replacements.end();
         ++it) {
        zip_stat_t before;
        zip_stat_t after;
        if (zip_stat_index(m_archive, zip_uint64_t(it->first), 0, &before) != 0
            || zip_stat_index(check, zip_uint64_t(it->first), 0, &after) != 0) {
            same = false;
            break;
        }
        total += qint64(after.size) - qint64(before.size);
        // The new part must also pass the per-part size and ratio limits that admit applies when
        // reading.
        const QString limit = limitExceeded(qint64(after.size), qint64(after.comp_size));
        if (!limit.isEmpty()) {
            refusal = QStringLiteral("its part %1 would inflate to %2 bytes, %3, so Brimwell could "
                                     "not open the changed drawing again")
                          .arg(QLatin1Char('/') + QString::fromUtf8(after.name))
                          .arg(qint64(after.size))
                          .arg(limit);
        }
    }
    // The check archive is discarded before any throw.
    zip_discard(check);
    if (!same)
        fail(QStringLiteral("the new archive does not read back as written"));
    if (refusal.isEmpty() && total > maximumTotalSize) {
        refusal
            = QStringLiteral("its parts would inflate to %1 bytes in all, more than the %2 "
                             "bytes read of one drawing, so Brimwell could not open the changed "
                             "drawing again")
                  .arg(total)
                  .arg(maximumTotalSize);
    }
    // A refusal is thrown as a plain Failure, so its message is not given the writing prefix.
    if (!refusal.isEmpty())
        throw Failure(refusal);
}

// Returns the limit a part breaks, or an empty string when it breaks none. A part of size S stored
// in C bytes breaks the ratio limit only when S is above ratioCheckedSize and greater than C times
// maximumRatio, so small parts may compress at any ratio.
QString ZipPackage::limitExceeded(qint64 size, qint64 compressed)
{
    if (size > maximumPartSize)
        return QStringLiteral("more than the %1 bytes read of any one part").arg(maximumPartSize);
    if (size > ratioCheckedSize && size > compressed * maximumRatio)
        return QStringLiteral("more than %1 times the %2 bytes it is stored in (a sign of a "
                              "damaged or hostile file)")
            .arg(maximumRatio)
            .arg(compressed);
    return {};
}

bool ZipPackage::headersAgree(const QByteArray &archive)
{
    using namespace Record;
    // Without an end record, the headers cannot be said to agree.
    const qsizetype end = findEndOfDirectory(archive);
    if (end < 0)
        return false;
    const quint16 entries = read16(archive, end + endEntries);
    qsizetype at = read32(archive, end + endDirectoryOffset);
    // Each directory entry is followed to its local header; both must lie fully in the archive,
    // signatures included.
    for (int i = 0; i < entries; ++i) {
        if (at + centralHeaderSize > archive.size()
            || read32(archive, at) != centralHeaderSignature)
            return false;
        const quint16 flags = read16(archive, at + centralFlags);
        const quint16 nameLength = read16(archive, at + centralNameLength);
        const qsizetype local = read32(archive, at + centralLocalOffset);
        if (local + localHeaderSize + nameLength > archive.size()
            || read32(archive, local) != localHeaderSignature)
            return false;
        // Flags, method and name must match; without a data descriptor the checksum and the
        // sizes must too.
        if (read16(archive, local + localFlags) != flags
            || read16(archive, local + localMethod) != read16(archive, at + centralMethod)
            || read16(archive, local + localNameLength) != nameLength
            || archive.mid(local + localHeaderSize, nameLength)
                != archive.mid(at + centralHeaderSize, nameLength))
            return false;
        // With a data descriptor, the local header may carry zeros in these fields, so they are
        // compared only when there is no descriptor.
        if (!(flags & dataDescriptorFlag)
            && (read32(archive, local + localCrc) != read32(archive, at + centralCrc)
                || read32(archive, local + localCompressedSize)
                    != read32(archive, at + centralCompressedSize)
                || read32(archive, local + localSize) != read32(archive, at + centralSize)))
            return false;
        // Steps over the whole directory entry, as layoutOf does.
        at += centralHeaderSize + nameLength + read16(archive, at + centralExtraLength)
            + read16(archive, at + centralCommentLength);
    }
    return true;
}

bool ZipPackage::usesZip64(const QByteArray &archive)
{
    using namespace Record;
    const qsizetype end = findEndOfDirectory(archive);
    // Without an end record, nothing here points to ZIP64, and headersAgree rejects such an
    // archive.
    if (end < 0)
        return false;
    // A ZIP64 locator sits directly before the end record.
    if (end >= zip64LocatorSize && read32(archive, end - zip64LocatorSize) == zip64LocatorSignature)
        return true;
    const quint16 entries = read16(archive, end + endEntries);
    const quint32 directorySize = read32(archive, end + endDirectorySize);
    const quint32 directoryOffset = read32(archive, end + endDirectoryOffset);
    // These sentinel values in the end record mean the real values are held in ZIP64 records.
    if (entries == zip64Count || directorySize == zip64Value || directoryOffset == zip64Value)
        return true;
    qsizetype at = directoryOffset;
    // The walk stops at the end of the buffer or at a bad signature without finding ZIP64;
    // headersAgree rejects those archives.
    for (int i = 0; i < entries && at + centralHeaderSize <= archive.size(); ++i) {
        if (read32(archive, at) != centralHeaderSignature)
            break;
        // An entry whose sizes or offset hold the sentinel keeps its real values in ZIP64 fields.
        if (read32(archive, at + centralCompressedSize) == zip64Value
            || read32(archive, at + centralSize) == zip64Value
            || read32(archive, at + centralLocalOffset) == zip64Value)
            return true;
        const quint16 nameLength = read16(archive, at + centralNameLength);
        const quint16 extraLength = read16(archive, at + centralExtraLength);
        const quint16 commentLength = read16(archive, at + centralCommentLength);
        // Either header may carry a ZIP64 extra field even when no sentinel is present.
        if (hasZip64Extra(archive, at + centralHeaderSize + nameLength, extraLength))
            return true;
        const qsizetype local = read32(archive, at + centralLocalOffset);
        // The local header is examined only when it lies inside the buffer and begins with its
        // signature.
        if (local + localHeaderSize <= archive.size()
            && read32(archive, local) == localHeaderSignature) {
            const quint16 localName = read16(archive, local + localNameLength);
            const quint16 localExtra = read16(archive, local + localExtraLength);
            if (hasZip64Extra(archive, local + localHeaderSize + localName, localExtra))
                return true;
        }
        at += centralHeaderSize + nameLength + extraLength + commentLength;
    }
    return false;
}
