/*
 * Reads a file as a binary drawing in two stages: read opens it, checks the compound file
 * signature, the size and the encryption marker, and loads the bytes; parse checks the sector
 * table, then lets libvisio walk the bytes into a TextCollector. A file that is no compound file,
 * or is an encrypted package, yields nothing so the caller treats it as any other file; every
 * other problem becomes a Failure naming the file, with the kind Limit or Damaged where one
 * applies.
 */
#include "engine/binary/binarydrawing.h"

#include "core/failure.h"
#include "core/nativename.h"
#include "engine/binary/compoundfile.h"
#include "engine/binary/textcollector.h"

#include <QFile>
#include <QFileInfo>

#include <librevenge-stream/librevenge-stream.h>
#include <libvisio/libvisio.h>

#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

const QByteArray compoundFileSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

QString unreadable(const QString &fileName, const QString &reason)
{
    // Every message built here ends by telling the user the file is unchanged.
    return QStringLiteral("\"%1\" cannot be read as a Visio drawing in the binary format: %2. "
                          "The file has not been changed.")
        .arg(fileName, reason);
}

// Office keeps a protected package in a compound file, as the streams EncryptionInfo and
// EncryptedPackage; the engine refuses it with its own words.
bool isEncryptedPackage(const QByteArray &bytes)
{
    const QString marker = QStringLiteral("EncryptedPackage");
    // Searches all the bytes for the marker's UTF-16 code units taken as raw bytes, wherever they
    // appear.
    return bytes.contains(
        QByteArray(reinterpret_cast<const char *>(marker.utf16()), marker.size() * 2));
}

} // namespace

std::optional<BinaryDrawing> BinaryDrawing::read(const QString &path)
{
    const QString fileName = QFileInfo(path).fileName();
    // O_CLOEXEC keeps the descriptor from passing to processes started later; a file that cannot
    // be opened yields nothing rather than a Failure.
    const int descriptor = ::open(NativeName::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    QFile file;
    // AutoCloseHandle hands the descriptor to file, which closes it on every later return; only a
    // failed open leaves it to be closed here.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::nullopt;
    }
    if (file.isSequential() || file.peek(compoundFileSignature.size()) != compoundFileSignature)
        return std::nullopt;
    // Checked before reading, so an oversized file is never loaded.
    if (file.size() > maximumFileSize) {
        throw Failure(
            unreadable(fileName,
                QStringLiteral("it is larger than any binary drawing Brimwell reads (%1 bytes)")
                    .arg(file.size())),
            FailureKind::Limit);
    }
    // Reading one byte past the limit catches a file that grew after its size was taken: 128 MiB
    // plus one byte read means too large.
    const QByteArray bytes = file.read(maximumFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw Failure(unreadable(fileName, file.errorString()));
    if (bytes.size() > maximumFileSize) {
        throw Failure(unreadable(fileName,
                          QStringLiteral("it is larger than any binary drawing Brimwell reads")),
            FailureKind::Limit);
    }
    // Checked again on the bytes actually read, since the file may have changed after the peek.
    if (!bytes.startsWith(compoundFileSignature) || isEncryptedPackage(bytes))
        return std::nullopt;
    return parse(bytes, fileName);
}

BinaryDrawing BinaryDrawing::parse(const QByteArray &bytes, const QString &fileName)
{
    if (const QString damage = CompoundFile::damage(bytes); !damage.isEmpty())
        throw Failure(unreadable(fileName, damage), FailureKind::Damaged);
    // Nothing libvisio does may cross this boundary but a Failure: it reports damage by
    // returning false, and what it throws on the way is damage too.
    bool supported = false;
    bool parsed = false;
    bool memory = true;
    TextCollector collector;
    try {
        librevenge::RVNGStringStream input(
            reinterpret_cast<const unsigned char *>(bytes.constData()), unsigned(bytes.size()));
        supported = libvisio::VisioDocument::isSupported(&input);
        if (supported)
            parsed = libvisio::VisioDocument::parse(&input, &collector);
    } catch (const std::bad_alloc &) {
        // Running out of memory is told apart from damage; any other exception counts as a failed
        // parse.
        memory = false;
    } catch (...) {
        parsed = false;
    }
    if (!memory)
        throw Failure(
            unreadable(fileName, QStringLiteral("there is not enough memory to read it")));
    // The order decides the message: memory first, then an unsupported input (also when
    // isSupported threw), then a failed parse; parse throwing after isSupported returned true
    // reports "it is damaged".
    if (!supported) {
        throw Failure(
            unreadable(fileName,
                QStringLiteral("it is not a Visio drawing that libvisio reads; it may be damaged")),
            FailureKind::Damaged);
    }
    if (!parsed)
        throw Failure(unreadable(fileName, QStringLiteral("it is damaged")), FailureKind::Damaged);
    // Overflow does not stop libvisio; the collector only dropped text past the limit, so a
    // drawing it cut short is refused rather than searched in part.
    if (collector.overflowed()) {
        throw Failure(
            unreadable(fileName,
                QStringLiteral("it holds more text than Brimwell reads of a drawing (%1 MiB)")
                    .arg(maximumTextSize / (1024 * 1024))),
            FailureKind::Limit);
    }
    return collector.take();
}
