#pragma once

// The host image of a Photoshop run, built from the exchange record: the
// pixels, their sizes, an EXIF record made from the host's XMP text and the
// ICC profile. GUI thread, before any window exists.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>

namespace Orvane {
class Exif;
}

namespace ORVANE_NAMESPACE {

class PhotoshopClientDataStructure;

struct PhotoshopHostImage
{
    std::unique_ptr<unsigned char[]> pixels; // interleaved RGB rows, packed
    int width = 0;
    int height = 0;
    int depth = 0; // bits per channel: 8 or 16
    std::shared_ptr<Orvane::Exif> exif;
    QByteArray iccProfile;
    // The file the host opened, only when it is an absolute path of an
    // existing file: the image wrapper reads that file's EXIF. The document
    // name as the host gave it stays in the record ("imgFileName").
    QString sourceFilePath;
};

// Reads the exchange files into `image`. False, with a log line saying why,
// when the settings file cannot be read or the picture is missing, of
// another size than the record says, or of a depth other than 8 or 16. Once
// the settings file was read, "exitCode" is 3 in the record (memory only).
bool readPhotoshopHostImage(PhotoshopClientDataStructure &record, PhotoshopHostImage &image);

// The program's own reading of the XMP text when the engine's parser is off
// or fails: focal length, aperture, make, model, focal-plane resolution and
// unit, 35 mm focal length, plus the image size and the ICC profile. A field
// is set only when its element is found; ratios with a zero denominator and
// numbers that do not convert are skipped.
void fillExifFromXmpText(const QString &xmp, int width, int height, const QByteArray &iccProfile, Orvane::Exif &exif);

// `imgFileName` when it names an existing file by an absolute path, else "".
QString exifSourcePath(const QString &imgFileName);

} // namespace ORVANE_NAMESPACE
