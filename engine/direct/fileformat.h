#pragma once

#include <QByteArray>
#include <QString>

// Tells a drawing file's format by its first bytes, and words the refusals.
namespace FileFormat {

enum class Kind {
    Package, // a zip package: .vsdx and its kin
    XmlDrawing, // XML text: .vdx and its kin
    CompoundFile, // an OLE compound file: binary drawings and protected packages
    Empty,
    Unknown,
};

Kind detect(const QByteArray &bytes);

// Why a compound file cannot be changed: the binary format that only the drawing application
// writes, or an encrypted or rights-protected package. fileName is shown to the user.
QString compoundFileRefusal(const QString &fileName, const QByteArray &bytes);

// Why a file that is no drawing at all cannot be opened.
QString unknownFormatRefusal(const QString &fileName);

} // namespace FileFormat
