/*
 * Opens a picture from a file or from a host's pixel buffer, checks that the engine can process
 * it, and wraps it together with its format, raw kind, size and path. Both ways in load or build
 * an engine image, pass it through the same verification and only then create the wrapper, so a
 * refused picture yields null. Afterwards the image stays fixed, while the stored path and an
 * optional replacement EXIF record can change, each under its own lock. Signals announce the start
 * and end of a change of the EXIF record.
 */
#include "OrvaneImageWrapper.h"

#include "CEDualString.h"
#include "CEutils.h"
#include "CEutilsValues.h"
#include "FileUtils.h"
#include "Log.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/ColorSpace.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QReadWriteLock>

namespace {

const char *const kProductName = "Orvane Lineavo";

// The text goes to the log only and is therefore not translated. An unknown code trips the
// assertion and gives an empty text.
QString unsupportedReasonText(int reason)
{
    switch (reason) {
    case 1:
        return QStringLiteral("Image is too small, 16 * 16 is the minimum size supported by framework");
    case 2:
        return QStringLiteral("Color image use unsupported photometric, only RGB photometric are supported");
    case 3:
        return QStringLiteral("Image use YA pixel format (luminance + alpha), it may be possible to load it but "
                              "not process it.");
    case 4:
        return QStringLiteral("Image use color component with unsupported pixel size (32f/32u/32s/16f) only "
                              "8u/16s/16u are supported");
    case 5:
        return QStringLiteral("Exif have unsupported format or contains errors, image may can be loaded without "
                              "exif informations.");
    case 6:
        return QStringLiteral("Image DNG who are not raw id not supported");
    case 7:
        return QStringLiteral("Exception happend during loading image, image may be corrupted or have unsuported "
                              "exif format, perhaps it's possible to load image without exif informations.");
    case 8:
        return QStringLiteral("Engine was not initialized before trying to work with images.");
    case 9:
        return QStringLiteral("Image is blacklisted (e.g. the camera body is in the black list");
    default:
        ASSERT_X(false, QStringLiteral("Unknown error type"));
        return QString();
    }
}

// The reason a verification refuses an image; logged once, where it ends.
struct VerificationFailure
{
    QString reason;
};

// Returns a new reference that the caller must adopt, or null with the cause in status. The two
// info levels take no progress object; a level without a case of its own gets a full load with all
// options.
Orvane::Image *loadAtLevel(const std::string &path, int level, Orvane::FileFormat format,
                           Orvane::Progress *progress, Orvane::Status &status)
{
    switch (level) {
    case COrvaneImageWrapper::kLevelExifInfo:
        return Orvane::LoadInfoImage(path.c_str(), format, COrvaneImageWrapper::loadOptions(true), status);
    case COrvaneImageWrapper::kLevelInfo:
        return Orvane::LoadInfoImage(path.c_str(), format, COrvaneImageWrapper::loadOptions(false), status);
    case COrvaneImageWrapper::kLevelSmall:
        return Orvane::LoadSmallImage(path.c_str(), format, COrvaneImageWrapper::loadOptions(false), status,
                                      progress);
    case COrvaneImageWrapper::kLevelFullExifOnly:
        return Orvane::LoadFullImage(path.c_str(), format, COrvaneImageWrapper::loadOptions(true), status,
                                     progress);
    case COrvaneImageWrapper::kLevelThumbnail: {
        // A thumbnail never decodes more than it shows.
        Orvane::Dictionary options = COrvaneImageWrapper::loadOptions(false);
        // The limit is set on a local copy, because loadOptions hands out one dictionary shared by
        // all callers.
        options.SetValueForKey(Orvane::kImageLoadOptionReduceToSide,
                               Orvane::Value(COrvaneImageWrapper::kThumbnailDecodeSide));
        return Orvane::LoadFullImage(path.c_str(), format, options, status, progress);
    }
    default:
        return Orvane::LoadFullImage(path.c_str(), format, COrvaneImageWrapper::loadOptions(false), status,
                                     progress);
    }
}

QSize engineImageSize(const Orvane::Image *image)
{
    int width = 0;
    int height = 0;
    if (!image || !image->GetSize(width, height))
        return QSize(0, 0);
    return QSize(width, height);
}

// What the user reads when the framework refuses to load a file, from its status.
QString loadFailureText(const QString &path, const Orvane::Status &status)
{
    // The cause is recognised by words in the status message, with exact case. A message without
    // these words leads to a text drawn from the state of the file itself.
    const std::string &message = status.message;
    if (message.find("truncated") != std::string::npos || message.find("damaged") != std::string::npos)
        return QObject::tr("The picture “%1” is damaged or incomplete.").arg(QFileInfo(path).fileName());
    if (message.find("too large") != std::string::npos)
        return QObject::tr("The picture “%1” is too large to be opened on this computer.")
            .arg(QFileInfo(path).fileName());
    return COrvaneImageWrapper::unreadableFileText(path);
}

// A host may pass a bare document title; a relative name would be looked up in the current
// directory and could hit an unrelated file.
bool isAbsoluteExistingFile(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.isFile();
}

} // namespace

// Everything but the path and the replacement record is filled in before the wrapper exists and
// stays unchanged until its destructor, so only those two need locks.
struct COrvaneImageWrapper::Private
{
    struct ExifReplacement
    {
        // Shared, so a reader that fetched the record keeps it alive after it has been replaced.
        std::shared_ptr<Orvane::Exif> exif;
        QString path;
    };

    // Released last: the engine image may read it until it is gone.
    std::unique_ptr<unsigned char[]> ownedPixels;
    Orvane::ObjectRef<Orvane::Image> image;
    Orvane::FileFormat format = Orvane::kFileFormatNone;
    int rawKind = 0;
    QSize size;
    // Where the picture was opened from, or what was set later; empty for a host buffer until
    // someone sets it.
    QString path;
    mutable QReadWriteLock pathLock{QReadWriteLock::Recursive};
    // Null as long as the engine image's own record is in force.
    std::unique_ptr<ExifReplacement> replacement;
    mutable QReadWriteLock exifLock{QReadWriteLock::Recursive};
};

COrvaneImageWrapper::COrvaneImageWrapper(std::unique_ptr<Private> d) : d(std::move(d))
{
    // The parameter hides the member of the same name and is empty after the move, so the check
    // has to go through this->d.
    ASSERT(this->d->size.width() > 0 && this->d->size.height() > 0);
}

// The image reference must go before the pixel buffer, which the image may still read. Members
// would be destroyed in the same order, as the buffer is declared first.
COrvaneImageWrapper::~COrvaneImageWrapper()
{
    d->replacement.reset();
    d->image = Orvane::ObjectRef<Orvane::Image>();
    d->ownedPixels.reset();
}

// Both dictionaries are built once and shared by reference. The short one asks for the basic EXIF
// data alone, without maker notes, XMP sidecar or conversion to RGB.
const Orvane::Dictionary &COrvaneImageWrapper::loadOptions(bool exifOnly)
{
    static const Orvane::Dictionary s_full{{Orvane::kImageLoadOptionEXIFData, true},
                                           {Orvane::kImageLoadOptionEXIFMakerNote, true},
                                           {Orvane::kImageLoadOptionXMPSidecar, true},
                                           {Orvane::kImageLoadOptionConvertYToRGB, true}};
    static const Orvane::Dictionary s_exifOnly{{Orvane::kImageLoadOptionEXIFData, true}};
    return exifOnly ? s_exifOnly : s_full;
}

// Runs the optional support check, settles the format, loads at the wanted level, verifies, and
// then builds a wrapper that the caller owns. The error text is cleared first; it stays empty for
// an empty path and for support-check reasons other than 7, so null can come without a text.
COrvaneImageWrapper *COrvaneImageWrapper::openFile(const QString &path, int flags, int level, int format,
                                                   Orvane::Progress *progress, QString *errorText)
{
    if (errorText)
        errorText->clear();
    if (path.isEmpty())
        return nullptr;
    const bool report = flags & kLoadReport;
    // The file system's own bytes: a name that is not UTF-8 opens too.
    const QByteArray encodedPath = QFile::encodeName(path);
    const std::string utf8Path(encodedPath.constData(), size_t(encodedPath.size()));

    if (flags & kLoadCheckSupported) {
        ASSERT(!utf8Path.empty());
        const int reason = Orvane::Engine::IsImageSupported(utf8Path);
        if (reason != 0) {
            if (report)
                ORVANE_NAMESPACE::logInfo(QStringLiteral("Error: Image '%1' is not supported [reason: %2]")
                                              .arg(path, unsupportedReasonText(reason)));
            if (errorText && reason == 7) {
                // The check says only that the file cannot be read; the loader's status says why
                // (a file cut inside its headers is damaged, not of an unknown type).
                Orvane::Status status;
                // If the headers load here after all, the status has no failure to explain, and
                // the text is drawn from the state of the file. The adopted reference frees the
                // probe image at the end of the block.
                const Orvane::ObjectRef<Orvane::Image> probe = Orvane::ObjectRef<Orvane::Image>::Adopt(
                    Orvane::LoadInfoImage(utf8Path.c_str(), Orvane::kFileFormatNone, Orvane::Dictionary(), status));
                *errorText = probe ? unreadableFileText(path) : loadFailureText(path, status);
            }
            return nullptr;
        }
    }
    ASSERT(!utf8Path.empty());

    // A format given by the caller counts only when it is a real one and detection is not
    // requested. The result also steers the image flags during verification.
    if (format == Orvane::kFileFormatNone || (flags & kLoadDetectFormat))
        format = Orvane::GetFileFormat(utf8Path.c_str());

    Orvane::Status status;
    // Adopting the loader's reference at once lets each early return below release the image.
    Orvane::ObjectRef<Orvane::Image> image =
        Orvane::ObjectRef<Orvane::Image>::Adopt(loadAtLevel(utf8Path, level, format, progress, status));
    if (!image) {
        if (report) {
            ORVANE_NAMESPACE::logInfo(status.code != 0
                                          ? QStringLiteral("Error: '%1' loading failed [status: %2]")
                                                .arg(path, QString::fromStdString(status.message))
                                          : QStringLiteral("Error: Not known to Orvane Framework error"));
        }
        if (errorText)
            *errorText = loadFailureText(path, status);
        return nullptr;
    }

    // The exact reason goes to the log at most; the user gets one general text.
    if (!verifyImage(image.get(), level, format, flags & kLoadCheckComputedSize, report)) {
        if (errorText)
            *errorText = QCoreApplication::translate("COrvaneImageWrapper",
                                                     "This image cannot be processed since it was taken with a "
                                                     "camera that is not supported by this version of %1.")
                             .arg(QLatin1String(kProductName));
        return nullptr;
    }

    auto p = std::make_unique<Private>();
    p->format = format;
    // Raw kind and size have to be read before the image is moved into the private data, since the
    // local reference is empty afterwards.
    p->rawKind = CEutils::detectRawKind(image.get());
    p->size = engineImageSize(image.get());
    p->image = std::move(image);
    p->path = path;
    return new COrvaneImageWrapper(std::move(p));
}

// Tests run from the missing file towards the unreadable one, so the first text that fits is the
// most telling. Only a readable regular file reaches the last text, which blames the file type.
QString COrvaneImageWrapper::unreadableFileText(const QString &path)
{
    const QFileInfo info(path);
    // A link whose target is gone does not exist for QFileInfo but is still a link, so it passes
    // on and is reported as not a regular file.
    if (!info.exists() && !info.isSymLink())
        return QObject::tr("The file “%1” does not exist.").arg(info.fileName());
    if (info.isDir())
        return QObject::tr("“%1” is a folder, not a picture.").arg(info.fileName());
    if (!info.isFile())
        return QObject::tr("“%1” is not a regular file and cannot be opened.").arg(info.fileName());
    if (!info.isReadable())
        return QObject::tr("You do not have permission to read the file “%1”.").arg(info.fileName());
    return QObject::tr("Sorry, but this file type is not supported. Please, try again.");
}

// Wraps packed RGB rows without copying them here. With takeOwnership the buffer must come from
// new[], since it is freed with delete[]; it is taken over only after the last check, so on a null
// return it still belongs to the caller. Without takeOwnership it must outlive the engine image.
COrvaneImageWrapper *COrvaneImageWrapper::fromPixelBuffer(unsigned char *pixels, size_t byteCount, int width,
                                                          int height, int depth, bool takeOwnership,
                                                          const std::shared_ptr<Orvane::Exif> &hostExif,
                                                          const QByteArray &iccProfile, const QString &sourcePath)
{
    if (!pixels || width < 1 || height < 1)
        return nullptr;
    // Only these two depths describe rows the engine reads correctly; any
    // other would make it read past the host's buffer.
    ASSERT_X_RETURN_VALUE(depth == 8 || depth == 16,
                          QStringLiteral("unsupported host pixel depth %1").arg(depth), nullptr);
    const Orvane::SampleType type = depth == 8 ? Orvane::kSampleTypeUInt8 : Orvane::kSampleTypeUInt16Host;
    const size_t rowBytes = Orvane::PixelData::PackedRowBytes(type, Orvane::kSampleLayoutRGB, width);
    // The size must match exactly. If a row packs to 600 bytes, 30000 bytes hold 50 rows, while
    // 30001 leave a remainder and are refused. Dividing avoids the overflow that rowBytes * height
    // could cause, and the zero test guards the division.
    ASSERT_X_RETURN_VALUE(rowBytes != 0 && byteCount / rowBytes == size_t(height) && byteCount % rowBytes == 0,
                          QStringLiteral("host pixel buffer of %1 bytes does not hold %2 x %3 pixels of %4 bits")
                              .arg(byteCount)
                              .arg(width)
                              .arg(height)
                              .arg(depth),
                          nullptr);

    // The description only points at the host's pixels, so its end at the close of this function
    // leaves them alone.
    const std::unique_ptr<Orvane::PixelData> description(
        Orvane::PixelData::CreateNoOwnership(pixels, type, Orvane::kSampleLayoutRGB, width, height, rowBytes));
    ASSERT_X_RETURN_VALUE(description && description->IsOK(),
                          QStringLiteral("failed to create ORVANE pixel data from external buffer"), nullptr);
    Orvane::ObjectRef<Orvane::Image> image =
        Orvane::ObjectRef<Orvane::Image>::Adopt(Orvane::CreateImageFromPixelData(*description));
    ASSERT_X_RETURN_VALUE(image, QStringLiteral("failed to create ORVANE image from pixel data"), nullptr);

    // The host names its document; only a real file of ours is trusted for EXIF.
    const QString exifSource = isAbsoluteExistingFile(sourcePath) ? sourcePath : QString();
    bool hasExif = false;
    // A record read from the file goes before the one the host supplies. An empty source path
    // gives null here and so leads to the host's record.
    if (std::shared_ptr<Orvane::Exif> fileExif = loadExif(exifSource)) {
        // The file may be a raw one, but the pixels at hand are finished RGB samples, so the
        // record attached to them must not say raw.
        fileExif->SetValue(Orvane::Exif::kMetaDataOrvaneIsRawKey, Orvane::Value(0));
        // Only a file record takes the host's colour profile; without one it keeps its own. A host
        // record is attached as it came.
        if (!iccProfile.isEmpty()) {
            Orvane::ObjectRef<Orvane::ColorSpace> profile = Orvane::ObjectRef<Orvane::ColorSpace>::Adopt(
                new Orvane::ColorSpace(iccProfile.constData(), size_t(iccProfile.size())));
            fileExif->SetICCProfile(profile.get());
        }
        image->SetExif(fileExif);
        hasExif = true;
    } else if (hostExif) {
        image->SetExif(hostExif);
        hasExif = true;
    }

    // Both levels get past the level test in verifyImage, so the rendered size is computed with or
    // without EXIF.
    if (!verifyImage(image.get(), hasExif ? kLevelFullChecked : kLevelFull, Orvane::kFileFormatNone, true, true))
        return nullptr;

    auto p = std::make_unique<Private>();
    if (takeOwnership)
        p->ownedPixels.reset(pixels);
    p->size = engineImageSize(image.get());
    p->image = std::move(image);
    COrvaneImageWrapper *wrapper = new COrvaneImageWrapper(std::move(p));
    // Reads the file a second time, so exif() returns an unaltered record and filePath() the
    // source, while the engine image keeps the record adjusted above. An empty source changes
    // nothing, as there is no replacement to drop yet.
    wrapper->loadExifFromFile(exifSource);
    return wrapper;
}

// The pointer is borrowed: the wrapper keeps its reference until it is destroyed, and a caller
// that needs the image longer must hold one of its own.
Orvane::Image *COrvaneImageWrapper::image() const
{
    return d->image.get();
}

Orvane::FileFormat COrvaneImageWrapper::fileFormat() const
{
    return d->format;
}

int COrvaneImageWrapper::rawKind() const
{
    return d->rawKind;
}

QSize COrvaneImageWrapper::size() const
{
    return d->size;
}

// The replacement goes before the image's own record. The returned pointer keeps its record alive
// even if another thread swaps the replacement right after the lock is released.
std::shared_ptr<Orvane::Exif> COrvaneImageWrapper::exif() const
{
    QReadLocker locker(&d->exifLock);
    if (d->replacement)
        return d->replacement->exif;
    return d->image ? d->image->GetExif() : nullptr;
}

QString COrvaneImageWrapper::storedFilePath() const
{
    QReadLocker locker(&d->pathLock);
    return d->path;
}

// Leaves a replacement record alone, so filePath() goes on naming the replacement's file while one
// is in force.
void COrvaneImageWrapper::setStoredFilePath(const QString &path)
{
    QWriteLocker locker(&d->pathLock);
    d->path = path;
}

// Names the file whose EXIF record is in force, which is the replacement's file if there is one.
// The two locks are taken one after the other and never together, so no locking order between them
// has to be kept.
QString COrvaneImageWrapper::filePath() const
{
    QString path;
    {
        QReadLocker locker(&d->pathLock);
        path = d->path;
    }
    QReadLocker locker(&d->exifLock);
    if (d->replacement) {
        // Holds because loadExifFromFile turns an empty path into a removal and stores no record
        // for it.
        ASSERT(!d->replacement->path.isEmpty());
        return d->replacement->path;
    }
    return path;
}

// Puts the record of another file in force; an empty path goes back to the image's own. It returns
// true only if something changed, and a failed load keeps the present record and sends no signal.
bool COrvaneImageWrapper::loadExifFromFile(const QString &path)
{
    if (path.isEmpty())
        return setExif();
    // The comparison is with the file now in force. After opening A and switching to B, asking for
    // B again does nothing, while asking for A loads A's record as a new replacement.
    if (ORVANE_NAMESPACE::isEqualFileOrDirNames(QFileInfo(path), QFileInfo(filePath()),
                                                ORVANE_NAMESPACE::ComparePath))
        return false;
    // Reading from disk happens before the lock is taken, so readers of the present record do not
    // wait for it.
    std::shared_ptr<Orvane::Exif> record = loadExif(path);
    if (!record)
        return false;
    // Both signals are sent outside the lock: a directly connected slot may call exif(), and Qt's
    // lock does not give a thread the read lock while it holds the write lock.
    emit beginChangeExif();
    {
        QWriteLocker locker(&d->exifLock);
        d->replacement.reset(new Private::ExifReplacement{std::move(record), path});
    }
    emit endChangeExif();
    return true;
}

bool COrvaneImageWrapper::setExif()
{
    {
        // The read lock must end with this block, because a thread that still held it would block
        // itself when asking for the write lock below.
        QReadLocker locker(&d->exifLock);
        if (!d->replacement)
            return false;
    }
    emit beginChangeExif();
    {
        QWriteLocker locker(&d->exifLock);
        d->replacement.reset();
    }
    emit endChangeExif();
    return true;
}

// Makes a fresh record on each call, so callers may alter it freely. A file that loads but has no
// entries counts as a failure and gives null.
std::shared_ptr<Orvane::Exif> COrvaneImageWrapper::loadExif(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    auto record = std::make_shared<Orvane::Exif>();
    Orvane::Status status;
    if (!record->Load(QFile::encodeName(path).constData(), Orvane::kFileFormatNone, loadOptions(false),
                      status)
        || record->GetCount() <= 0)
        return nullptr;
    return record;
}

// Gathers the facts that filteredDictionary takes along with the raw kind. Without a record only
// the format and maker's raw bits can be set.
int COrvaneImageWrapper::imageInfoFlags(Orvane::FileFormat format, int rawKind, const Orvane::Exif *exif)
{
    int flags = 0;
    const unsigned formatCode = unsigned(format);
    if (formatCode != Orvane::kFileFormatJPEG && formatCode != Orvane::kFileFormatTIFF)
        flags |= kInfoNotJpegOrTiff;
    if (exif) {
        bool calibrated = false;
        // Only for JPEG and TIFF is the engine asked about the camera body. Any other known format
        // counts as calibrated, and kFileFormatNone, as used for host buffers, does not.
        if (format == Orvane::kFileFormatJPEG || format == Orvane::kFileFormatTIFF)
            calibrated = Orvane::Engine::IsBodyCalibrated(*exif, format) != 0;
        else
            calibrated = format != Orvane::kFileFormatNone;
        if (calibrated)
            flags |= kInfoBodyCalibrated;
        if (CEutils::hasDigitalZoom(exif))
            flags |= kInfoDigitalZoom;
        // The two groups of bits do not overlap: scene type 2 with exposure program 3 adds 0x400 |
        // 0x4000 = 0x4400.
        flags |= CEutils::sceneCaptureTypeFlag(exif);
        flags |= CEutils::exposureProgramFlag(exif);
    }
    if (rawKind == CEutils::kMakersRaw || rawKind == CEutils::kMakersRawWithExtraFrames)
        flags |= kInfoMakersRaw;
    return flags;
}

// Both sides need at least 32 pixels: 32 x 32 passes, 4000 x 31 does not. With report set a
// refusal is thrown, so such a call belongs inside the try block of verifyImage.
bool COrvaneImageWrapper::verifyImageSize(int width, int height, bool report)
{
    if (width > 31 && height > 31)
        return true;
    if (report)
        throw VerificationFailure{QStringLiteral("image size is too small")};
    return false;
}

// Checks the stored size and, if asked, the size the engine would render. With report set most
// refusals are thrown to reach the one log call at the end; otherwise they return false quietly.
// Only VerificationFailure is caught, so any other exception goes on to the caller.
bool COrvaneImageWrapper::verifyImage(Orvane::Image *image, int level, Orvane::FileFormat format,
                                      bool checkComputedSize, bool report)
{
    ASSERT(image);
    if (!image)
        return false;
    try {
        int width = 0;
        int height = 0;
        if (!image->GetSize(width, height)) {
            if (report)
                throw VerificationFailure{QStringLiteral("Unable to get of actual image size")};
            // Makes the test below refuse the image, whatever the failed call left in the two
            // variables.
            width = height = 0;
        }
        if (width < 1 || height < 1)
            return false;
        const bool ok = verifyImageSize(width, height, report);
        if (!ok || !checkComputedSize)
            return ok;
        // Info, small and thumbnail loads are not meant for rendering, so their stored size is
        // enough.
        if (level != kLevelFull && level != kLevelFullExifOnly && level < kLevelFullChecked)
            return ok;

        // A trial target on a temporary agent: what the engine would render.
        Orvane::Agent agent(image);
        const int rawKind = CEutils::detectRawKind(image);
        const std::shared_ptr<Orvane::Exif> exif = image->GetExif();
        const int flags = imageInfoFlags(format, rawKind, exif.get());
        // Starting from an empty dictionary, the trial depends only on the raw kind and flags of
        // this image, not on any user settings.
        const Orvane::Dictionary parameters = CEutils::filteredDictionary(Orvane::Dictionary(), rawKind, flags, 0);
        Orvane::Target *target = agent.AddTarget(Orvane::kCorrectionModePreview, parameters);
        if (!target) {
            if (report)
                throw VerificationFailure{QStringLiteral("Unable to get processing agent for requested image")};
            return false;
        }
        // The negative start values make the test below fail if the engine reports success without
        // setting a size.
        int renderedWidth = -1;
        int renderedHeight = -1;
        if (!target->ComputeScaledOutputSize(0, renderedWidth, renderedHeight)) {
            if (report)
                throw VerificationFailure{QStringLiteral("Unable to get of computed image size")};
            return false;
        }
        // The rendered size must meet the same minimum: a picture stored as 6000 x 4000 is still
        // refused if it would come out 30 pixels high.
        if (renderedWidth > 0 && renderedHeight > 0)
            return verifyImageSize(renderedWidth, renderedHeight, report);
        return false;
    } catch (const VerificationFailure &failure) {
        ORVANE_NAMESPACE::logInfo(failure.reason);
        return false;
    }
}
