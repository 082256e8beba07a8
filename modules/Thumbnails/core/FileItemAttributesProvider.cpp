/*
 * Turns a file's system data and, when an image is given, its Exif data into attributes of an
 * item. The helpers at the top bring Exif values into a usable form: arrays are reduced to their
 * first value, dates are tried from several tags, and an unusable scene mode gets a fixed
 * substitute. fillAttributes writes the results through the item's setAttribute and finally
 * derives one display date from them. The remaining methods are hooks whose behaviour here is
 * neutral.
 */
#include "FileItemAttributesProvider.h"

#include "AbstractFileItem.h"

#include <CEutilsValues.h>
#include <Log.h>
#include <MacOSFunctions.h>
#include <OrvaneImageWrapper.h>

#include <OrvaneFramework/Exif.h>

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>

namespace {

constexpr unsigned kSceneModeMissing = 12;
const char *const kExifDateFormat = "yyyy:MM:dd hh:mm:ss";

QString exifText(const Orvane::Exif &exif, const char *key)
{
    return QString::fromLatin1(exif.GetValue(key).AsString().c_str());
}

// Counted entries such as the ISO speed come as arrays: their first value.
Orvane::Value numberOf(const Orvane::Exif &exif, const char *key)
{
    const Orvane::Value value = exif.GetValue(key);
    if (value.GetKind() != Orvane::kValueKindArray)
        return value;
    const Orvane::ValueArray values = value.AsValueArray();
    // An empty array gives a default Value, as if there were nothing to read.
    return values.Count() > 0 ? values.GetValueAtIndex(0) : Orvane::Value();
}

unsigned unsignedOf(const Orvane::Exif &exif, const char *key)
{
    return numberOf(exif, key).AsUnsignedInt();
}

double doubleOf(const Orvane::Exif &exif, const char *key)
{
    return numberOf(exif, key).AsDouble();
}

QDateTime shootDateTime(const Orvane::Exif &exif)
{
    for (const char *key : {Orvane::Exif::kMetaDataDateTimeOriginalKey, Orvane::Exif::kMetaDataDateTimeDigitalizedKey,
                            Orvane::Exif::kMetaDataDateTimeKey}) {
        // The whole text must match the format and be a real date. "2021:05:04 10:20:30" is taken,
        // while "0000:00:00 00:00:00" has no valid month and day and lets the next tag have its
        // turn.
        const QDateTime date = QDateTime::fromString(exifText(exif, key), QLatin1String(kExifDateFormat));
        if (date.isValid())
            return date;
    }
    return QDateTime();
}

unsigned sceneMode(const Orvane::Exif &exif)
{
    const Orvane::Value value = numberOf(exif, Orvane::Exif::kMetaDataSceneModeKey);
    // Doubles and bools are turned away before the conversion, so a 2.7 yields kSceneModeMissing
    // instead of a truncated mode.
    if (!value.IsNumber() || value.GetKind() == Orvane::kValueKindDouble || value.GetKind() == Orvane::kValueKindBool)
        return kSceneModeMissing;
    bool ok = false;
    const unsigned mode = value.AsUnsignedInt(&ok);
    return ok ? mode : kSceneModeMissing;
}

} // namespace

CFileItemAttributesProvider::CFileItemAttributesProvider(QObject *parent) : QObject(parent) {}

// The item's kind must be set before this call, as the digital zoom step depends on it. Without an
// image, or without Exif data in it, the attributes concerned keep whatever the item held.
void CFileItemAttributesProvider::fillAttributes(CAbstractFileItem *item, const QFileInfo &file, bool notify,
                                                 COrvaneImageWrapper *image)
{
    if (!item)
        return;
    using A = CAbstractFileItem;
    item->setAttribute(A::faModifiedDateTime, file.lastModified(), notify);
    const QDateTime created = getFileCreationDate(file.absoluteFilePath());
    item->setAttribute(A::faCreationDateTime, created, notify);
    item->setAttribute(A::faFileSize, qint64(file.size()), notify);
    item->setAttribute(A::faBaseName, file.completeBaseName(), notify);
    item->setAttribute(A::faFileName, file.fileName(), notify);
    item->setAttribute(A::faSuffix, file.suffix(), notify);

    if (image) {
        if (const std::shared_ptr<Orvane::Exif> exif = image->exif()) {
            item->setAttribute(A::faShootDateTime, shootDateTime(*exif), notify);
            item->setAttribute(A::faBodyMaker, exifText(*exif, Orvane::Exif::kMetaDataMakerKey).trimmed(), notify);
            item->setAttribute(A::faSoftwareCreator, exifText(*exif, Orvane::Exif::kMetaDataSoftwareKey).trimmed(),
                               notify);
            item->setAttribute(A::faIsoLevel, unsignedOf(*exif, Orvane::Exif::kMetaDataIsoSpeedRatingKey),
                               notify);
            item->setAttribute(A::faExposureTime, doubleOf(*exif, Orvane::Exif::kMetaDataExposureTimeKey),
                               notify);
            item->setAttribute(A::faAperture, doubleOf(*exif, Orvane::Exif::kMetaDataApertureKey), notify);
            item->setAttribute(A::faExposureBias, doubleOf(*exif, Orvane::Exif::kMetaDataExposureBiasKey),
                               notify);
            item->setAttribute(A::faMeteringMode,
                               unsignedOf(*exif, Orvane::Exif::kMetaDataMeteringModeKey), notify);
            item->setAttribute(A::faSceneMode, sceneMode(*exif), notify);
            // Stays 0 if hasDigitalZoom does not write it, and is stored below in either case.
            double ratio = 0;
            const int kind = item->kind();
            // The flag and the Exif width are set for the two raw kinds only. A plain file with a
            // zoom still gets its ratio in faDigitalZoom, but not faHasDigitalZoom.
            if (CEutils::hasDigitalZoom(exif.get(), &ratio) && (kind == A::ikRaw || kind == A::ikRawExtraFrames)) {
                item->setAttribute(A::faHasDigitalZoom, true, notify);
                item->setAttribute(A::faExifImageWidth,
                                   unsignedOf(*exif, Orvane::Exif::kMetaDataExifImageWidthKey), notify);
            }
            item->setAttribute(A::faDigitalZoom, ratio, notify);
        }
        // Outside the Exif block on purpose of the value: the rotation is set even when the
        // pointer passed on is null.
        item->setAttribute(A::faRotation, CEutils::rotationFromExifOrientation(image->exif()), notify);
        item->setAttribute(A::faImageSize, image->size(), notify);
    }

    ASSERT_X(created.isValid(), QStringLiteral("no creation date of %1").arg(file.absoluteFilePath()));
    // Read back from the item rather than kept from above, so a shoot date stored by an earlier
    // call still counts when no image is passed now. An unset attribute converts to an invalid
    // date, and then the creation date is used.
    const QDateTime shot = item->attribute(A::faShootDateTime).toDateTime();
    item->setAttribute(A::faDateTime, shot.isValid() ? shot : created, notify);
}

void CFileItemAttributesProvider::onItemApproved(CAbstractFileItem *) {}

void CFileItemAttributesProvider::itemRemoved(CAbstractFileItem *) {}

bool CFileItemAttributesProvider::keepDisplacedItem(CAbstractFileItem *)
{
    // By default a displaced item stays; an override has to return false to have it dropped.
    return true;
}
