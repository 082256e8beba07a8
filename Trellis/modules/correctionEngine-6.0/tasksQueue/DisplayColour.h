#pragma once
// Colours that must not depend on the display: the file browser keeps its
// thumbnails in sRGB and brings them into the display's profile only when it
// shows them, so a thumbnail made under one display profile shows right
// under the next.
#include <QtGui/QImage>

#include <string>

namespace DisplayColour {

// The file of an sRGB profile, written once per process; "" when it cannot
// be written. Any thread.
std::string sRgbProfilePath();

// `image`, taken as sRGB, in the main display's colour profile; unchanged
// when the display has none or one that cannot serve. Any thread.
QImage sRgbToDisplay(const QImage &image);

} // namespace DisplayColour
