#pragma once
// Colours that must not depend on the display: the file browser keeps its
// thumbnails in sRGB and brings them into the display's profile only when it
// shows them, so a thumbnail made under one display profile shows right
// under the next. A display without a profile, or with one that cannot
// serve, counts as sRGB, everywhere.
#include <QtCore/QByteArray>
#include <QtGui/QImage>

#include <string>

namespace DisplayColour {

// The file of an sRGB profile, written once per process; "" when it cannot
// be written. Any thread.
std::string sRgbProfilePath();

// The main display's colour profile when pictures can be converted into it;
// empty when the display has none or one that cannot serve (sRGB stands in).
// Any thread.
QByteArray displayProfile();

// `image`, taken in the profile `from`, in the profile `to`; an empty
// profile is sRGB. Unchanged when both are the same or one cannot serve.
// Any thread.
QImage convert(const QImage &image, const QByteArray &from, const QByteArray &to);

// `image`, taken as sRGB, in the main display's colour profile; unchanged
// when the display counts as sRGB. `used`, when given, receives the profile
// the result is in (as displayProfile()). Any thread.
QImage sRgbToDisplay(const QImage &image, QByteArray *used = nullptr);

} // namespace DisplayColour
