/*
 * Turns a Photoshop exchange record into an image with pixels, sizes, ICC profile, Exif values and
 * source path. readPhotoshopHostImage reads the record, stops when the settings or the pixels are
 * missing, then fills the Exif from the XMP packet. The engine's parser goes first if the setting
 * allows it; when it is switched off or fails, fillExifFromXmpText picks single elements out of
 * the text by regular expression. An element that is absent or does not parse leaves its key
 * untouched.
 */
#include "PhotoshopHostImage.h"

#include "PhotoshopClientDataStructure.h"

#include <Log.h>
#include <Settings.h>
#include <SharedUtils.h>

#include <OrvaneFramework/ColorSpace.h>
#include <OrvaneFramework/Exif.h>

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

namespace ORVANE_NAMESPACE {

namespace {

const QString g_parseExifByEngineKey = QStringLiteral("parcePSExifByCE");

// Works in one pass over the input, so decoded output is not scanned again: "&amp;lt;" becomes
// "&lt;", not "<". Entities outside the pattern stay as written.
QString decodeXmlEntities(const QString &text)
{
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9A-Fa-f]+|#[0-9]+|lt|gt|amp|quot|apos);"));
    QString out;
    int last = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.midRef(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name == QLatin1String("lt"))
            out += QLatin1Char('<');
        else if (name == QLatin1String("gt"))
            out += QLatin1Char('>');
        else if (name == QLatin1String("amp"))
            out += QLatin1Char('&');
        else if (name == QLatin1String("quot"))
            out += QLatin1Char('"');
        else if (name == QLatin1String("apos"))
            out += QLatin1Char('\'');
        else {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x")) ? name.midRef(2).toUInt(&ok, 16) : name.midRef(1).toUInt(&ok, 10);
            // Zero, values above the Unicode range and surrogate halves are no valid characters,
            // so such a reference stays in the text unchanged: "&#x41;" gives "A", but "&#xD800;"
            // remains.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
                out += QString::fromUcs4(&code, 1);
            else
                out += m.captured(0);
        }
        last = m.capturedEnd();
    }
    out += text.midRef(last);
    return out;
}

// Finds the first element written exactly as "<name>content</name>"; a start tag with attributes
// does not match. Both strings enter the pattern unescaped, so `content` can bring the group that
// callers read as capture 1.
QRegularExpressionMatch findElement(const QString &xmp, const QString &element, const QString &content)
{
    const QRegularExpression re(QStringLiteral("<%1>%2</%1>").arg(element, content));
    return re.match(xmp);
}

// Stores the quotient as a double: "28/10" gives 2.8. A number too large for int makes toInt fail,
// and nothing is stored.
void setRatio(const QString &xmp, const QString &element, const char *key, Orvane::Exif &exif)
{
    const QRegularExpressionMatch m = findElement(xmp, element, QStringLiteral("(\\d+)/(\\d+)"));
    if (!m.hasMatch())
        return;
    bool numOk = false, denOk = false;
    const int num = m.captured(1).toInt(&numOk, 10);
    const int den = m.captured(2).toInt(&denOk, 10);
    // A zero denominator would store infinity or NaN as a lens value.
    if (numOk && denOk && den != 0)
        exif.SetValue(key, Orvane::Value(double(num) / double(den)));
}

void setInteger(const QString &xmp, const QString &element, const char *key, Orvane::Exif &exif)
{
    const QRegularExpressionMatch m = findElement(xmp, element, QStringLiteral("(\\d+)"));
    bool ok = false;
    // Without a match `ok` stays false, so this 0 is a filler that is not stored.
    const int value = m.hasMatch() ? m.captured(1).toInt(&ok, 10) : 0;
    if (ok)
        exif.SetValue(key, Orvane::Value(value));
}

// The element's own text: it ends at the first tag, so a later element of
// the same name can never be swallowed.
void setText(const QString &xmp, const QString &element, const char *key, Orvane::Exif &exif)
{
    const QRegularExpressionMatch m = findElement(xmp, element, QStringLiteral("([^<]*)"));
    if (m.hasMatch())
        exif.SetValue(key, Orvane::Value(decodeXmlEntities(m.captured(1)).toUtf8().toStdString()));
}

} // namespace

void fillExifFromXmpText(const QString &xmp, int width, int height, const QByteArray &iccProfile, Orvane::Exif &exif)
{
    setRatio(xmp, QStringLiteral("exif:FocalLength"), Orvane::Exif::kMetaDataFocalLengthKey, exif);
    setRatio(xmp, QStringLiteral("exif:FNumber"), Orvane::Exif::kMetaDataApertureKey, exif);
    setText(xmp, QStringLiteral("tiff:Make"), Orvane::Exif::kMetaDataMakerKey, exif);
    setText(xmp, QStringLiteral("tiff:Model"), Orvane::Exif::kMetaDataModelKey, exif);
    setRatio(xmp, QStringLiteral("exif:FocalPlaneXResolution"), Orvane::Exif::kMetaDataExifFocalPlaneXResolutionKey, exif);
    setRatio(xmp, QStringLiteral("exif:FocalPlaneYResolution"), Orvane::Exif::kMetaDataExifFocalPlaneYResolutionKey, exif);
    setInteger(xmp, QStringLiteral("exif:FocalPlaneResolutionUnit"), Orvane::Exif::kMetaDataExifFocalPlaneResolutionUnitKey, exif);
    setInteger(xmp, QStringLiteral("exif:FocalLengthIn35mmFilm"), Orvane::Exif::kMetaDataExifFocalLengthIn35mmFilmKey, exif);

    // The size comes from the caller, not from the XMP text, and is set even when no element
    // matched.
    exif.SetValue(Orvane::Exif::kMetaDataOrvaneImageWidthKey, Orvane::Value(width));
    exif.SetValue(Orvane::Exif::kMetaDataOrvaneImageHeightKey, Orvane::Value(height));
    if (!iccProfile.isEmpty()) {
        Orvane::ColorSpace *profile = new Orvane::ColorSpace(iccProfile.constData(), size_t(iccProfile.size()));
        exif.SetICCProfile(profile);
        profile->Release();
    }
}

// A relative path would be looked up in this process's working directory, so only an absolute path
// to an existing file is kept; otherwise the result is empty.
QString exifSourcePath(const QString &imgFileName)
{
    const QFileInfo info(imgFileName);
    return !imgFileName.isEmpty() && info.isAbsolute() && info.isFile() ? imgFileName : QString();
}

bool readPhotoshopHostImage(PhotoshopClientDataStructure &record, PhotoshopHostImage &image)
{
    // Reset first, so both failure returns leave an empty image rather than data from an earlier
    // read.
    image = PhotoshopHostImage();
    std::unique_ptr<unsigned char[]> pixels;
    if (!record.deserialize(&pixels)) {
        logError(QStringLiteral("Photoshop exchange: cannot read the exchange record: %1")
                     .arg(QString::fromStdString(record.lastError())));
        return false;
    }
    // Has to follow deserialize, which replaces the record's entries. The code 3 then stays in the
    // record on the missing-picture return and on success alike, until another is set.
    record.setExitCode(3);
    if (!pixels) {
        logError(QStringLiteral("Photoshop exchange: no host picture: %1").arg(QString::fromStdString(record.lastError())));
        return false;
    }

    image.width = record.pictureWidth();
    image.height = record.pictureHeight();
    image.depth = record.pictureDepth();
    const std::string icc = record.iccProfile();
    image.iccProfile = QByteArray(icc.data(), int(icc.size()));
    const std::string xmp = record.exif();
    image.exif = std::make_shared<Orvane::Exif>();

    bool parsed = false;
    if (settingIsYes(CSettings().value(g_parseExifByEngineKey, true)))
        parsed = Orvane::XmpMeta::CreateFakeExifFromBuffer(xmp.data(), xmp.size(), icc.data(), icc.size(), image.width,
                                                           image.height, *image.exif);
    if (!parsed)
        fillExifFromXmpText(QString::fromStdString(xmp), image.width, image.height, image.iccProfile, *image.exif);

    image.sourceFilePath = exifSourcePath(QString::fromStdString(record.imageFileName()));
    // Ownership of the pixel buffer passes to `image` here.
    image.pixels = std::move(pixels);
    return true;
}

} // namespace ORVANE_NAMESPACE
