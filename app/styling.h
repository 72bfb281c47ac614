#pragma once

#include <QString>

class QWidget;

// The look of the windows: the design's white behind the plain controls, the button-face
// colour that goes with the skin, and the skin itself, a Qt style sheet beside the program.
// Colours are set by palette role, not by value, so they follow the desktop's colour scheme
// and any later change of it.
namespace Main {

// The skin file: "x/o.cjs" in the program folder.
QString skinFile(const QString &programFolder);

// The design's colours: the window, its frames, check boxes, option buttons and labels on the
// palette's base colour, the white of the standard scheme.
void ApplyDesignColours(QWidget &window);

// The window, its frames, check boxes, option buttons and labels on the palette's button
// colour. Controls of other kinds, and other windows, keep their colours.
void ApplyButtonFaceColours(QWidget &window);

// Without a skin file nothing changes. With one, the window takes the button-face colours and
// the skin's style sheet. Throws a Failure when the skin cannot be read as a style sheet; the
// colours are set by then.
void ApplySkin(QWidget &window, const QString &programFolder);

} // namespace Main
