#include "engine/direct/fileformat.h"

#include <QFileInfo>

namespace FileFormat {

Kind detect(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return Kind::Empty;
    if (bytes.startsWith("PK\x03\x04"))
        return Kind::Package;
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Kind::CompoundFile;
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    // UTF-16 text, with or without a byte-order mark.
    if (rest.startsWith("\xFF\xFE") || rest.startsWith("\xFE\xFF")
        || rest.startsWith(QByteArrayView("<\0", 2)) || rest.startsWith(QByteArrayView("\0<", 2)))
        return Kind::XmlDrawing;
    while (!rest.isEmpty()
        && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\r'
            || rest.front() == '\n'))
        rest = rest.sliced(1);
    return rest.startsWith('<') ? Kind::XmlDrawing : Kind::Unknown;
}

QString compoundFileRefusal(const QString &fileName, const QByteArray &bytes)
{
    // Office keeps a protected package as the streams EncryptionInfo and EncryptedPackage.
    const QString marker = QStringLiteral("EncryptedPackage");
    const QByteArray utf16(reinterpret_cast<const char *>(marker.utf16()), marker.size() * 2);
    if (bytes.contains(utf16)) {
        return QStringLiteral("\"%1\" is encrypted or rights-protected. Brimwell cannot change a "
                              "protected drawing. Remove the protection in Visio, save the "
                              "drawing, then run Brimwell on it. The file has not been changed.")
            .arg(fileName);
    }
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("vdw")) {
        return QStringLiteral("\"%1\" is a Visio Web Drawing, which only Visio can change. "
                              "Brimwell can change only Visio 2013 and later files (.vsdx, .vsdm, "
                              ".vssx, .vssm, .vstx, .vstm) and Visio XML files (.vdx, .vsx, .vtx). "
                              "Open the file in Visio, save it as a Visio Drawing (.vsdx), then "
                              "run Brimwell on the new file. The file has not been changed.")
            .arg(fileName);
    }
    QString kind = QStringLiteral("drawing");
    QString saveAs = QStringLiteral("a Visio Drawing (.vsdx)");
    if (suffix == QLatin1String("vss")) {
        kind = QStringLiteral("stencil");
        saveAs = QStringLiteral("a Visio Stencil (.vssx)");
    } else if (suffix == QLatin1String("vst")) {
        kind = QStringLiteral("template");
        saveAs = QStringLiteral("a Visio Template (.vstx)");
    }
    return QStringLiteral("\"%1\" is a Visio %2 in the binary format of Visio 2010 and earlier, "
                          "which only Visio can change. Brimwell can change only Visio 2013 and "
                          "later files (.vsdx, .vsdm, .vssx, .vssm, .vstx, .vstm) and Visio XML "
                          "files (.vdx, .vsx, .vtx). Open the file in Visio, save it as %3, then "
                          "run Brimwell on the new file. The file has not been changed.")
        .arg(fileName, kind, saveAs);
}

QString unknownFormatRefusal(const QString &fileName)
{
    return QStringLiteral("\"%1\" is not a Visio drawing that Brimwell can read: it is neither a "
                          "Visio package (.vsdx and its kin) nor a Visio XML drawing (.vdx and its "
                          "kin). The file has not been changed.")
        .arg(fileName);
}

} // namespace FileFormat
