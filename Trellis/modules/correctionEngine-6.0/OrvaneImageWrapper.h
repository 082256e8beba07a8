#pragma once

// One image opened by the correction engine: from a file at one of the load
// levels, or over a host application's pixel buffer. Holds the engine image,
// its format, raw kind and size (fixed at creation, read without a lock) and
// the EXIF record in use, which may be replaced by another file's record
// while the image stays open. Used from the GUI thread and the task-pool
// worker thread; the path and the EXIF replacement are guarded by locks.

#include <OrvaneFramework/OrvaneTypes.h>

#include <QtCore/QObject>
#include <QtCore/QSharedPointer>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <memory>

class QByteArray;

namespace Orvane {
class Dictionary;
class Exif;
class Image;
class Progress;
} // namespace Orvane

class COrvaneImageWrapper : public QObject
{
    Q_OBJECT
public:
    // Bits of the flags of openFile.
    enum LoadFlag {
        kLoadReport = 1,             // log failures and the verification's reason
        kLoadDetectFormat = 2,       // ask the engine for the format even when one is given
        kLoadCheckSupported = 4,     // ask the engine whether it supports the image first
        kLoadCheckComputedSize = 8   // levels 3 to 5: check the size the engine would render
    };
    // Load levels of openFile: 0 information with EXIF only, 1 information,
    // 2 small, 3 full, 4 full with EXIF only, 5 and above full; 6 full for a thumbnail, decoded
    // reduced to kThumbnailDecodeSide or more (the image has that size, its EXIF the file's).
    enum LoadLevel { kLevelExifInfo = 0, kLevelInfo = 1, kLevelSmall = 2, kLevelFull = 3, kLevelFullExifOnly = 4,
                     kLevelFullChecked = 5, kLevelThumbnail = 6 };
    // Twice the browser's thumbnail bound: a bilinear reduction from there stays sharp.
    static const int kThumbnailDecodeSide = 1400;
    // Bits of imageInfoFlags.
    enum InfoFlag { kInfoNotJpegOrTiff = 0x1, kInfoBodyCalibrated = 0x2, kInfoDigitalZoom = 0x4,
                    kInfoMakersRaw = 0x8 };

    ~COrvaneImageWrapper() override;

    // The user's message for a file that cannot be opened: missing, a folder,
    // a FIFO or device, unreadable, else not a supported picture.
    static QString unreadableFileText(const QString &path);

    // A new wrapper owned by the caller, or null; `errorText` receives a
    // user message when the file cannot be loaded or processed.
    static COrvaneImageWrapper *openFile(const QString &path, int flags, int level, int format = -1,
                                         Orvane::Progress *progress = nullptr, QString *errorText = nullptr);
    // Wraps interleaved RGB rows of `depth` (8 or 16) bits per channel,
    // packed, without copying; `byteCount` must be exactly width x height x 3 x
    // depth / 8. With takeOwnership the wrapper frees the buffer (delete[])
    // once a wrapper is returned; on null the buffer stays the caller's.
    // EXIF comes from `sourcePath` when it is an absolute path of an existing
    // file, else from `hostExif`.
    static COrvaneImageWrapper *fromPixelBuffer(unsigned char *pixels, size_t byteCount, int width, int height,
                                                int depth, bool takeOwnership,
                                                const std::shared_ptr<Orvane::Exif> &hostExif,
                                                const QByteArray &iccProfile, const QString &sourcePath);

    Orvane::Image *image() const;
    Orvane::FileFormat fileFormat() const;
    int rawKind() const;
    QSize size() const;

    // The replacement record when there is one, else the engine image's own.
    std::shared_ptr<Orvane::Exif> exif() const;
    // The file whose EXIF is in use: the replacement's, else the opened file.
    QString filePath() const;
    // The path the image was opened from (a host may replace it).
    QString storedFilePath() const;
    void setStoredFilePath(const QString &path);
    // Uses another file's EXIF; false (and no signal) for the file already in
    // use or one without EXIF. An empty path goes back to the own record.
    bool loadExifFromFile(const QString &path);
    // Back to the engine image's own record; false when there was no replacement.
    bool setExif();

    // The file's EXIF record, or null when it has none or cannot be read.
    static std::shared_ptr<Orvane::Exif> loadExif(const QString &path);
    static int imageInfoFlags(Orvane::FileFormat format, int rawKind, const Orvane::Exif *exif);
    // Whether the engine can process the image (at least 32 x 32, and for
    // levels 3 to 5 with checkComputedSize also its rendered size). With
    // report the reason of a refusal is logged.
    static bool verifyImage(Orvane::Image *image, int level, Orvane::FileFormat format, bool checkComputedSize,
                            bool report);
    static bool verifyImageSize(int width, int height, bool report);
    // Built once per process.
    static const Orvane::Dictionary &loadOptions(bool exifOnly);

signals:
    void beginChangeExif();
    void endChangeExif();

private:
    struct Private;
    explicit COrvaneImageWrapper(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

typedef QSharedPointer<COrvaneImageWrapper> COrvaneImageWrapperPtr;
