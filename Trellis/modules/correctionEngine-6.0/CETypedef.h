#pragma once

// Engine pixel buffers as the program shares them.

#include <OrvaneFramework/PixelData.h>

#include <QtCore/QMetaType>
#include <QtGui/QImage>
#include <QtCore/QSharedPointer>

// Deleted through the framework when the last holder lets go.
typedef QSharedPointer<Orvane::PixelData> PixelDataPtr;
Q_DECLARE_METATYPE(PixelDataPtr)

namespace CETypedef {

// Pixel layout codes of the program: 0 follows the display (four channels
// on a 32-bit display, three otherwise), 1 three channels, 2 four channels.
enum PixelLayoutCode { kLayoutDisplay = 0, kLayoutRGB24 = 1, kLayoutARGB32 = 2 };

// A new buffer; null for an impossible size or layout, and a buffer whose
// status is not OK when the memory could not be had.
PixelDataPtr createPixelData(int width, int height, int sampleType, int layoutCode);

// The engine sample layout of a layout code (9 or 13); 0 for an unknown code.
Orvane::SampleLayout sampleLayoutFor(int layoutCode);

// A read-only view of 8-bit pixels in place (RGB888 for layout 9,
// ARGB32_Premultiplied for layout 13) that keeps the buffer alive for as long
// as the image or any copy of it lives. Writing to the image copies first.
// Null for a null handle, a bad buffer or pixels the view cannot show.
QImage pixelDataToImage(const PixelDataPtr &pixels);

} // namespace CETypedef
