#pragma once

// Engine values, EXIF facts and normalised rectangles as the program reads
// them. Stateless; any thread.

#include <OrvaneFramework/Value.h>

#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <string>

class CCEDualString;

namespace Orvane {
class Exif;
class Image;
} // namespace Orvane

namespace CEutils {

// Raw kind of an opened image.
enum RawKind { kNotRaw = 0, kRaw = 1, kMakersRaw = 2, kMakersRawWithExtraFrames = 3 };

// Image-flag bits of the exposure program (1..8 -> 0x1000 << (value - 1)) and
// of the scene capture type (1..3 -> 0x200 << (value - 1)); 0 otherwise.
int exposureProgramFlag(const Orvane::Exif *exif);
int sceneCaptureTypeFlag(const Orvane::Exif *exif);

// Quarter turns clockwise (the engine's "OutputRotation") for the EXIF
// orientation. A mirrored orientation gives the rotation it carries besides
// the mirror (2 -> 0, 4 -> 2, 5 -> 3, 7 -> 1): the engine has no mirror, and a
// mirror is never turned into a quarter turn.
int rotationFromExifOrientation(const std::shared_ptr<Orvane::Exif> &exif);
int rotationFromOrientation(unsigned orientation);

// Whether the digital zoom ratio is neither 0 nor (fuzzily) 1; the ratio is
// stored through `ratio` whenever a record is given.
bool hasDigitalZoom(const Orvane::Exif *exif, double *ratio = nullptr);

int detectRawKind(const Orvane::Image *image);

// True when the first bits-per-sample value ("0:258") is 16.
bool is16BitImage(const Orvane::Exif *exif);

QVariant valueToVariant(const Orvane::Value &value);
QVariant exifValue(const Orvane::Exif *exif, const std::string &key);

// Drop the key when its value equals the default (doubles fuzzily, texts by bytes).
void removeKeyIfDoubleEquals(const CCEDualString &key, double defaultValue, Orvane::Dictionary &dictionary);
void removeKeyIfStringEquals(const CCEDualString &key, const char *defaultValue, Orvane::Dictionary &dictionary);
// The entries of `dictionary` whose keys are in `keys`.
Orvane::Dictionary entriesOfKeys(const Orvane::Dictionary &dictionary, const QSet<QString> &keys);

// x, y, width, height of a four-value array, each rounded to `decimals`;
// an empty rectangle for any other count.
QRectF valueArrayToRect(const Orvane::ValueArray &array, int decimals);
// 0, 0, 1, 1.
Orvane::ValueArray fullImageRectValueArray();

} // namespace CEutils
