#pragma once
// Colour profiles for tests run under Xvfb: an Adobe RGB (1998)-compatible
// profile built with lcms2, the display's profile set on the X server's root
// window as a colour manager does, a JPEG tagged with a profile, and the
// colours a picture takes through a conversion. Link lcms2 and xcb.

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <lcms2.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace DisplayProfile {

// The bytes of `profile`, which is closed.
inline QByteArray savedProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    QByteArray bytes;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(int(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    if (profile)
        cmsCloseProfile(profile);
    return bytes;
}

// Adobe RGB (1998) primaries, D65, gamma 563/256.
inline QByteArray wideGamutProfile()
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve *curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    return savedProfile(profile);
}

inline QByteArray sRgbProfile()
{
    return savedProfile(cmsCreate_sRGBProfile());
}

// Sets the X server's display profile; empty bytes remove it.
inline bool setDisplayProfile(const QByteArray &bytes)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const char name[] = "_ICC_PROFILE";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(name) - 1, name), nullptr);
    const bool ok = atom && screens.rem;
    if (ok && bytes.isEmpty())
        xcb_delete_property(c, screens.data->root, atom->atom);
    else if (ok)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screens.data->root, atom->atom, XCB_ATOM_CARDINAL, 8,
                            uint32_t(bytes.size()), bytes.constData());
    free(atom);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return ok;
}

// `jpeg` with `icc` as its embedded profile: one APP2 "ICC_PROFILE" segment
// right after the start marker (profiles up to 65519 bytes).
inline QByteArray withEmbeddedProfile(const QByteArray &jpeg, const QByteArray &icc)
{
    if (jpeg.size() < 2 || icc.size() > 65519)
        return QByteArray();
    QByteArray segment("\xFF\xE2", 2);
    const int length = 2 + 14 + icc.size();
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append("ICC_PROFILE", 12).append(char(1)).append(char(1)).append(icc);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Writes a 64 x 48 JPEG of one colour to `path`, with `icc` embedded unless
// it is empty, and gives its pixels as a reader decodes them; null on failure.
inline QImage writeFlatJpeg(const QString &path, QRgb colour, const QByteArray &icc)
{
    QImage flat(64, 48, QImage::Format_RGB32);
    flat.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !flat.save(&buffer, "JPG", 100))
        return QImage();
    QFile file(path);
    const QByteArray bytes = icc.isEmpty() ? jpeg : withEmbeddedProfile(jpeg, icc);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QImage();
    return QImage::fromData(jpeg).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The largest difference of a colour channel between the centre pixels of
// two pictures.
inline int centreDifference(const QImage &a, const QImage &b)
{
    const QColor p = a.pixelColor(a.rect().center()), q = b.pixelColor(b.rect().center());
    return std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
}

// "(r, g, b)" of the centre pixel, for messages.
inline QString centreColour(const QImage &image)
{
    const QColor c = image.pixelColor(image.rect().center());
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The colours of `image`, taken in the profile `from` (sRGB when empty), as
// they read in the profile `to`; null when a profile cannot serve.
inline QImage throughProfile(const QImage &image, const QByteArray &to, const QByteArray &from = QByteArray())
{
    QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cmsHPROFILE source = from.isEmpty() ? cmsCreate_sRGBProfile()
                                        : cmsOpenProfileFromMem(from.constData(), cmsUInt32Number(from.size()));
    cmsHPROFILE display = cmsOpenProfileFromMem(to.constData(), cmsUInt32Number(to.size()));
    cmsHTRANSFORM transform = source && display
        ? cmsCreateTransform(source, TYPE_BGRA_8_PREMUL, display, TYPE_BGRA_8_PREMUL, INTENT_RELATIVE_COLORIMETRIC,
                             cmsFLAGS_COPY_ALPHA)
        : nullptr;
    if (transform) {
        for (int y = 0; y < converted.height(); ++y)
            cmsDoTransform(transform, converted.scanLine(y), converted.scanLine(y), cmsUInt32Number(converted.width()));
        cmsDeleteTransform(transform);
    } else {
        converted = QImage();
    }
    if (display)
        cmsCloseProfile(display);
    if (source)
        cmsCloseProfile(source);
    return converted;
}

// The largest difference of a colour channel between two pictures of one
// size; 256 when the sizes differ.
inline int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

} // namespace DisplayProfile
