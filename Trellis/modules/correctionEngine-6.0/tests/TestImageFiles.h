/*
 * Builds a fixed camera record and writes a synthetic RGB picture to disk. The result of
 * cameraExif can be handed to writeImage, which fills a pixel buffer and passes both to the saver;
 * a null record turns the EXIF option off.
 */
#pragma once

// Pictures the image tests write themselves: a gradient of any size, saved
// as JPEG or TIFF through the framework's saver with an EXIF record.

#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <QtCore/QString>

#include <memory>

namespace TestImageFiles {

inline std::shared_ptr<Orvane::Exif> cameraExif(int orientation = 1, int exposureProgram = 3)
{
    auto exif = std::make_shared<Orvane::Exif>();
    exif->SetValue(Orvane::Exif::kMetaDataMakerKey, Orvane::Value("TestMaker"));
    exif->SetValue(Orvane::Exif::kMetaDataModelKey, Orvane::Value("Test Camera 1"));
    exif->SetValue(Orvane::Exif::kMetaDataOrientationKey, Orvane::Value(orientation));
    exif->SetValue(Orvane::Exif::kMetaDataExposureProgramKey, Orvane::Value(exposureProgram));
    exif->SetValue(Orvane::Exif::kMetaDataDateTimeOriginalKey, Orvane::Value("2024:05:01 10:00:00"));
    return exif;
}

// An 8-bit gradient; false when the saver refused it.
inline bool writeImage(const QString &path, int width, int height, Orvane::FileFormat format,
                       const std::shared_ptr<Orvane::Exif> &exif)
{
    Orvane::PixelData pixels(Orvane::kSampleTypeUInt8, Orvane::kSampleLayoutRGB, width, height);
    if (!pixels.IsOK())
        return false;
    auto *rows = static_cast<unsigned char *>(pixels.Buffer());
    for (int y = 0; y < height; ++y) {
        // Rows may be padded beyond 3 * width bytes, so the offset uses the buffer's own stride;
        // size_t keeps the product from overflowing int.
        unsigned char *row = rows + size_t(y) * pixels.GetBytesPerRow();
        for (int x = 0; x < width; ++x) {
            // Red grows with x and never reaches 255: at width 64 the last column gives 63 * 255 /
            // 64 = 251. Green does the same down the rows.
            row[3 * x] = static_cast<unsigned char>(x * 255 / width);
            row[3 * x + 1] = static_cast<unsigned char>(y * 255 / height);
            row[3 * x + 2] = 128;
        }
    }
    Orvane::Dictionary options{{Orvane::kImageSaveOptionEXIFData, exif != nullptr},
                               {Orvane::kImageSaveOptionJPEGQuality, 90}};
    Orvane::Status status;
    return Orvane::SavePixelDataWithExif(pixels, exif, format, path.toUtf8().constData(), options, status);
}

} // namespace TestImageFiles
