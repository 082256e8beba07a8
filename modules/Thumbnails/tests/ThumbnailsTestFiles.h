#pragma once

// Files the file-browser tests write themselves: JPEGs and TIFFs with an EXIF
// record through the framework's saver, and small DNGs (raw, information
// level only) through libtiff.

#include <TestImageFiles.h>

#include <CESupportedFileFormat.h>
#include <FileItem.h>
#include <FileItemAttributesProvider.h>
#include <OrvaneImageWrapper.h>

#include <OrvaneFramework/Exif.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <tiffio.h>

#include <map>
#include <memory>
#include <vector>

namespace ThumbnailsTestFiles {

using ExifValues = std::map<std::string, Orvane::Value>;

inline std::shared_ptr<Orvane::Exif> exifWith(const ExifValues &values)
{
    auto exif = std::make_shared<Orvane::Exif>();
    exif->SetValue(Orvane::Exif::kMetaDataOrientationKey, Orvane::Value(1));
    for (const auto &entry : values)
        exif->SetValue(entry.first, entry.second);
    return exif;
}

inline bool writeJpeg(const QString &path, const ExifValues &values = {}, int width = 48, int height = 32)
{
    return TestImageFiles::writeImage(path, width, height, 0, exifWith(values));
}

inline bool writeTiff(const QString &path, int width = 48, int height = 32)
{
    return TestImageFiles::writeImage(path, width, height, 1, exifWith({}));
}

// A linear-raw DNG the framework opens at information level only.
inline bool writeDng(const QString &path, int width = 64, int height = 48)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    const unsigned char version[4] = {1, 4, 0, 0};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_MAKE, "TestMaker");
    TIFFSetField(tif, TIFFTAG_MODEL, "Test Body");
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<uint16_t> row(size_t(width), 1000);
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, row.data(), y, 0);
    TIFFClose(tif);
    return true;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An item set up from its file as the collection sets it up.
inline CFileItemPtr makeFileItem(const QString &path, int format)
{
    CFileItemAttributesProvider provider;
    const QFileInfo file(path);
    std::unique_ptr<COrvaneImageWrapper> image(CFileItem::openImageInfo(file, format));
    CFileItemPtr item(new CFileItem);
    item->init(file, format, &provider, image.get());
    return item;
}

// Gives an item the same file dates as every other item it is passed with, so
// that only names, formats and contents tell twin scores apart: files written
// one after another can straddle a tick of the file system's clock.
inline void setEqualFileDates(const CFileItemPtr &item)
{
    const QDateTime date(QDate(2024, 1, 1), QTime(12, 0));
    for (const int id : {CAbstractFileItem::faModifiedDateTime, CAbstractFileItem::faCreationDateTime,
                         CAbstractFileItem::faDateTime})
        item->setAttribute(id, date, false);
}

// The program's formats as at start-up (JPEG and TIFF), plus DNG for the raw cases.
inline void addProgramFormats(bool withDng)
{
    CESupportedFileFormat::addSupportedFormat(1);
    if (withDng)
        CESupportedFileFormat::addSupportedFormat(3);
}

} // namespace ThumbnailsTestFiles
