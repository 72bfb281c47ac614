#include "app/styling.h"

#include "core/failure.h"
#include "core/globals.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringDecoder>
#include <QWidget>

namespace {

bool isPlainControl(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) || qobject_cast<const QCheckBox *>(widget)
        || qobject_cast<const QRadioButton *>(widget) || qobject_cast<const QGroupBox *>(widget);
}

// Paints the window and its plain controls in a pair of palette roles.
void paintIn(QWidget &window, QPalette::ColorRole background, QPalette::ColorRole text)
{
    const auto paint = [&](QWidget *widget) {
        widget->setBackgroundRole(background);
        widget->setForegroundRole(text);
        widget->setAutoFillBackground(true);
    };
    paint(&window);
    const QList<QWidget *> children = window.findChildren<QWidget *>();
    for (QWidget *child : children) {
        // A dialog open over the window is a window of its own.
        if (child->window() == &window && isPlainControl(child))
            paint(child);
    }
}

QString readSkin(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            QStringLiteral("Cannot read the skin file %1").arg(QDir::toNativeSeparators(path)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(
            QStringLiteral("Cannot read the skin file %1").arg(QDir::toNativeSeparators(path)));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString sheet = decoder.decode(bytes);
    if (decoder.hasError() || bytes.contains('\0'))
        throw Failure(QStringLiteral("The skin file %1 is not a style sheet")
                          .arg(QDir::toNativeSeparators(path)));
    return sheet;
}

} // namespace

QString Main::skinFile(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("x/o.cjs"));
}

void Main::ApplyDesignColours(QWidget &window)
{
    paintIn(window, QPalette::Base, QPalette::Text);
}

void Main::ApplyButtonFaceColours(QWidget &window)
{
    paintIn(window, QPalette::Button, QPalette::ButtonText);
}

void Main::ApplySkin(QWidget &window, const QString &programFolder)
{
    const QString path = skinFile(programFolder);
    if (!Globals::PathExists(path))
        return;
    ApplyButtonFaceColours(window);
    const QString sheet = readSkin(path);
    // By default a style sheet fixes the palette of every widget under it, and the plain
    // controls would no longer follow the desktop's colours; this way only the widgets the
    // sheet colours get a palette of their own.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    window.setStyleSheet(sheet);
}
