/*
 * Moves metadata between Exiv2's containers and the Dictionary that callers see, whose keys are a
 * group prefix and a tag number, such as "E:36867". Exif::Load reads a file into a fresh Private:
 * the Exiv2 data itself, the values drawn from it by toValues, and a snapshot of those values.
 * Callers then edit the values. buildForSave compares them with the snapshot and applies just the
 * differences to the Exiv2 data, so untouched tags keep their exact bytes. ExifIo::initialize has
 * to run before Exiv2 is used, and both Load and CreateFakeExifFromBuffer call it.
 */
#include "ExifPrivate.h"

#include "OrvaneFramework/Calibration.h"
#include "OrvaneFramework/ColorSpace.h"
#include "OrvaneFramework/Image.h"
#include "OrvaneFramework/Logging.h"
#include "OrvaneFramework/Progress.h"

#include "Codecs.h"
#include "FileUtil.h"
#include "FormatDetect.h"
#include "TextUtil.h"

#include <cmath>
#include <unistd.h>
#include <mutex>
#include <set>

namespace Orvane {

namespace ExifIo {

namespace {

// Handed to Exiv2's XMP parser through xmpLock, so that threads which parse at the same time take
// turns.
std::mutex g_xmpLock;

void xmpLock(void *, bool lock)
{
    if (lock)
        g_xmpLock.lock();
    else
        g_xmpLock.unlock();
}

// The innermost WarningCapture of this thread, null when there is none. It is per thread because
// the log handler serves the whole process: a shared pointer would mix the warnings of files
// loaded side by side.
thread_local WarningCapture *t_capture = nullptr;

void exivLog(int level, const char *text)
{
    if (t_capture && level >= Exiv2::LogMsg::warn)
        t_capture->add(text ? text : "");
    Log("Exiv2", level >= Exiv2::LogMsg::error ? kLogLevelWarning : kLogLevelDebug, "%s", text ? text : "");
}

// Null means the group has no prefix, as with "Iop"; toValues leaves such tags out. All maker
// groups share "M", so tags of different groups can end up with the same key.
const char *prefixOfGroup(const std::string &group, bool &maker)
{
    maker = false;
    if (group == "Image")
        return "0";
    if (group == "Photo")
        return "E";
    if (group == "GPSInfo")
        return "G";
    if (group == "Thumbnail")
        return "1";
    if (Exiv2::ExifTags::isMakerGroup(group)) {
        maker = true;
        return "M";
    }
    return nullptr;
}

enum class NumberClass { kNone, kUnsigned, kSigned, kRational, kFloat };

// Decides for both directions, numberAt when reading and toExiv2Value when writing, how a type's
// numbers are handled. Text, undefined bytes and other types give kNone and are treated as
// non-numeric.
NumberClass numberClass(Exiv2::TypeId t)
{
    switch (t) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::tiffIfd:
    case Exiv2::unsignedLongLong:
    case Exiv2::tiffIfd8:
        return NumberClass::kUnsigned;
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::signedLongLong:
        return NumberClass::kSigned;
    case Exiv2::unsignedRational:
    case Exiv2::signedRational:
        return NumberClass::kRational;
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        return NumberClass::kFloat;
    default:
        return NumberClass::kNone;
    }
}

bool isNumeric(Exiv2::TypeId t) { return numberClass(t) != NumberClass::kNone; }

Value numberAt(const Exiv2::Exifdatum &d, long i)
{
    switch (numberClass(d.typeId())) {
    case NumberClass::kUnsigned:
        // A negative result is taken as 0, since the cast would turn it into a huge unsigned
        // number.
        return Value(static_cast<unsigned long long>(d.toLong(i) < 0 ? 0 : d.toLong(i)));
    case NumberClass::kSigned:
        return Value(static_cast<long long>(d.toLong(i)));
    case NumberClass::kRational: {
        const Exiv2::Rational r = d.toRational(i);
        // 1/125 gives 0.008. A zero denominator gives 0 in place of a division by zero.
        return Value(r.second == 0 ? 0.0 : static_cast<double>(r.first) / r.second);
    }
    case NumberClass::kFloat:
        return Value(static_cast<double>(d.toFloat(i)));
    default:
        return Value();
    }
}

} // namespace

// Captures can nest: the new one takes over the thread's warnings, and its destructor gives them
// back to the outer one. They have to be destroyed in reverse order on the thread that made them,
// as local variables are.
WarningCapture::WarningCapture() : m_outer(t_capture) { t_capture = this; }
WarningCapture::~WarningCapture() { t_capture = m_outer; }
void WarningCapture::add(const std::string &text) { m_messages.push_back(text); }

bool WarningCapture::mentions(const char *word) const
{
    for (const std::string &m : m_messages) {
        if (m.find(word) != std::string::npos)
            return true;
    }
    return false;
}

// The handler and the XMP parser are global to the process, so they are set up once. A thread that
// arrives during the setup waits in call_once until it is complete.
void initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setHandler(&exivLog);
        Exiv2::XmpParser::initialize(&xmpLock, nullptr);
    });
}

void dropOversized(Exiv2::ExifData &data, const std::string &file)
{
    long total = 0;
    for (auto it = data.begin(); it != data.end();) {
        const long size = it->size();
        // `total` counts the tags that stay, so one huge tag does not use up the allowance and
        // smaller ones after it can still be kept.
        if (size > kMaxTagBytes || total + size > kMaxMetadataBytes) {
            Log("OrvaneFramework", kLogLevelWarning, "EXIF tag %s of %ld bytes dropped: %s", it->key().c_str(), size,
                file.c_str());
            it = data.erase(it);
            continue;
        }
        total += size;
        ++it;
    }
}

// Adds to `out` without replacing keys that are there. hasMakerNote reports maker notes even when
// `makerNotes` is false and their tags are left out, which lets IsOriginalFromCamera work without
// them.
void toValues(const Exiv2::ExifData &data, bool makerNotes, Dictionary &out, bool &hasMakerNote)
{
    hasMakerNote = false;
    for (const Exiv2::Exifdatum &d : data) {
        // Load has dropped such tags by now, but data made from an XMP packet comes here without
        // passing through dropOversized.
        if (d.size() > kMaxTagBytes)
            continue;
        bool maker = false;
        const char *prefix = prefixOfGroup(d.groupName(), maker);
        if (maker || d.tag() == 37500)
            hasMakerNote = true;
        if (!prefix || (maker && !makerNotes))
            continue;
        // The ICC profile and the XMP packet travel separately.
        if (!maker && (d.tag() == 34675 || d.tag() == 700))
            continue;
        const std::string key = std::string(prefix) + ":" + std::to_string(d.tag());
        if (out.HasValueForKey(key))
            continue; // maker-note groups may repeat a tag number: the first wins
        const Exiv2::TypeId type = d.typeId();
        const long count = d.count();
        Value v;
        if (type == Exiv2::asciiString) {
            std::string s = d.toString();
            // EXIF text is stored with a closing NUL, sometimes padded with more; left in, they
            // would make equal texts compare as different.
            while (!s.empty() && s.back() == '\0')
                s.pop_back();
            v = Value(s);
        } else if (isNumeric(type)) {
            if (count <= 0)
                continue;
            const uint16_t dc = maker ? 1 : Exiv2::ExifTags::defaultCount(Exiv2::ExifKey(d.key()));
            // A tag whose standard count is not 1 becomes an array even when the file holds a
            // single number, so its kind does not depend on the file. Maker tags have no standard
            // count to look up: one number stays a plain value, more become an array.
            if (count > 1 || (dc != 1 && !maker)) {
                ValueArray a;
                for (long i = 0; i < count; ++i)
                    a.Append(numberAt(d, i));
                v = Value(a);
            } else {
                v = numberAt(d, 0);
            }
        } else {
            std::string bytes(static_cast<size_t>(d.size()), '\0');
            // The byte order is fixed here and toExiv2Value reads bytes back with the same one, so
            // both must change together.
            if (!bytes.empty())
                d.copy(reinterpret_cast<Exiv2::byte *>(&bytes[0]), Exiv2::littleEndian);
            v = Value(ByteArray(std::move(bytes)));
        }
        if (v.IsValid())
            out.SetValueForKey(key, v);
    }
    // Lens range: E:42034 LensSpecification (min f, max f, F at min f, F at max f).
    const Value lensRange = out.GetValueForKey(Exif::kMetaDataLensSpecificationKey);
    const ValueArray a = lensRange.AsValueArray();
    if (a.Count() == 4)
        out.SetValueForKey(Exif::kMetaDataOrvaneLensInfoKey, Value(a));
}

// The reverse of the keys toValues builds: "E:33434" gives tag 33434 of group Photo. False for
// "M:" keys, for keys without a known prefix, and for a tag that is empty, not all digits or above
// 65535.
bool toExiv2Key(const std::string &key, std::unique_ptr<Exiv2::ExifKey> &out)
{
    const size_t colon = key.find(':');
    if (colon == std::string::npos || colon + 1 >= key.size())
        return false;
    const std::string prefix = key.substr(0, colon);
    const char *group = prefix == "0" ? "Image" : prefix == "E" ? "Photo" : prefix == "G" ? "GPSInfo" : prefix == "1" ? "Thumbnail" : nullptr;
    if (!group)
        return false;
    unsigned long tag = 0;
    for (size_t i = colon + 1; i < key.size(); ++i) {
        // The size is tested before each digit is added, so `tag` reaches at most 65535 * 10 + 9 =
        // 655359 and a long run of digits cannot wrap. The test after the loop covers the last
        // digit.
        if (key[i] < '0' || key[i] > '9' || tag > 65535)
            return false;
        tag = tag * 10 + static_cast<unsigned long>(key[i] - '0');
    }
    if (tag > 65535)
        return false;
    try {
        out = std::make_unique<Exiv2::ExifKey>(static_cast<uint16_t>(tag), group);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

namespace {

// Tags that describe the pixel layout of the source file: the writer sets its own.
bool isStructureTag(uint16_t tag)
{
    static const std::set<uint16_t> tags = {254, 255, 256, 257, 258, 259, 262, 263, 266, 273, 277, 278, 279, 280,
                                            281, 284, 317, 320, 322, 323, 324, 325, 330, 338, 339, 340, 341, 513,
                                            514, 530, 531, 532, 700, 33723, 34377, 34675, 37724};
    return tags.count(tag) != 0;
}

bool isPointerTag(uint16_t tag) { return tag == 34665 || tag == 34853 || tag == 40965 || tag == 330 || tag == 50740; }

// The kind of the value can overrule the requested type: text becomes ASCII and bytes become
// undefined where the type does not suit them. A null result means that the value cannot be
// expressed, and buildForSave then sets nothing for that key.
Exiv2::Value::AutoPtr toExiv2Value(const Value &v, Exiv2::TypeId type)
{
    Exiv2::Value::AutoPtr out = Exiv2::Value::create(type);
    if (v.GetKind() == kValueKindText) {
        if (type != Exiv2::asciiString)
            out = Exiv2::Value::create(Exiv2::asciiString);
        out->read(v.AsString());
        return out;
    }
    if (v.GetKind() == kValueKindBytes) {
        const ByteArray b = v.AsByteArray();
        if (type == Exiv2::asciiString || isNumeric(type))
            out = Exiv2::Value::create(Exiv2::undefined);
        out->read(b.Bytes(), static_cast<long>(b.Count()), Exiv2::littleEndian);
        return out;
    }
    ValueArray items;
    if (v.GetKind() == kValueKindArray)
        items = v.AsValueArray();
    else
        items.Append(v);
    // A number given for a tag of non-numeric type still needs a numeric type to be written with.
    if (!isNumeric(type))
        type = Exiv2::unsignedLong;
    // Numbers go through Exiv2's text form, items parted by spaces and rationals as "n/d": the
    // array 24, 70 for a rational tag becomes "24/1 70/1".
    std::string text;
    for (const Value &e : items) {
        // One item that is no number refuses the whole array; skipping it would shift the items
        // after it.
        if (!e.IsNumber())
            return Exiv2::Value::AutoPtr();
        if (!text.empty())
            text += ' ';
        const NumberClass cls = numberClass(type);
        if (cls == NumberClass::kRational) {
            const double d = e.AsDouble();
            // Infinity and NaN have no numerator and denominator.
            if (!std::isfinite(d))
                return Exiv2::Value::AutoPtr();
            const Exiv2::Rational r = Exiv2::floatToRationalCast(static_cast<float>(d));
            // Exact integers and simple fractions keep their value; floatToRationalCast covers the rest.
            if (d == std::trunc(d) && std::fabs(d) < 2e9)
                text += std::to_string(static_cast<long long>(d)) + "/1";
            else
                text += std::to_string(r.first) + "/" + std::to_string(r.second);
        } else if (cls == NumberClass::kFloat) {
            text += Text::formatDouble(e.AsDouble(), false);
        } else if (cls == NumberClass::kSigned) {
            text += std::to_string(e.AsInt64());
        } else {
            text += std::to_string(e.AsUnsignedInt64());
        }
    }
    out = Exiv2::Value::create(type);
    // A non-zero return means that Exiv2 could not parse the text.
    if (out->read(text) != 0)
        return Exiv2::Value::AutoPtr();
    return out;
}

} // namespace

// Works on a copy, so the Exif is unchanged and can be saved again. The order matters: stale tags
// are removed first, new and changed values are set next, and the filter runs over the result, so
// that it also catches structure tags and thumbnail keys a caller has set. The dimensions come
// last. `width` and `height` are those of the picture being written.
Exiv2::ExifData buildForSave(const Exif &exif, int width, int height)
{
    const Exif::Private &p = ExifAccess::d(exif);
    Exiv2::ExifData data;
    // Without an original, as after CreateFakeExifFromBuffer, the data starts empty and is built
    // from the values alone.
    if (p.original)
        data = *p.original;

    // Keys the caller removed or changed since the load.
    for (const auto &e : p.loadedValues) {
        std::unique_ptr<Exiv2::ExifKey> key;
        if (!toExiv2Key(e.first, key))
            continue;
        // A changed key is removed here as well and set again below. If its new value cannot be
        // expressed, the tag is then missing from the result, not left with its old value.
        if (!p.values.HasValueForKey(e.first) || p.values.GetValueForKey(e.first) != e.second) {
            auto it = data.findKey(*key);
            // A key may occur more than once, and erasing invalidates the iterator, so the search
            // starts again until nothing is found.
            while (it != data.end()) {
                data.erase(it);
                it = data.findKey(*key);
            }
        }
    }
    for (const auto &e : p.values) {
        std::unique_ptr<Exiv2::ExifKey> key;
        if (!toExiv2Key(e.first, key))
            continue; // pseudo and maker-note keys are never written from values
        if (isPointerTag(key->tag()))
            continue; // offsets of the source file: the writer lays out its own IFDs
        // Being equal to the snapshot is not enough: values from an XMP sidecar are in
        // loadedValues too, but have no datum in `data`, and would be lost without the findKey
        // test.
        if (p.loadedValues.HasValueForKey(e.first) && p.loadedValues.GetValueForKey(e.first) == e.second &&
            data.findKey(*key) != data.end())
            continue; // unchanged: the original datum keeps its exact type and bytes
        Exiv2::TypeId type = key->defaultTypeId();
        Exiv2::Value::AutoPtr value = toExiv2Value(e.second, type);
        // Indexing by key adds the datum when it is missing, so new and changed tags take the same
        // path.
        if (value.get())
            data[key->key()].setValue(value.get());
    }

    // Drop the thumbnail, sub-images and the source's structure tags.
    for (auto it = data.begin(); it != data.end();) {
        const std::string group = it->groupName();
        // Lists what stays; groups of thumbnails and sub-images are not in it and go. "Iop" and
        // the maker groups cannot be written from values, so they reach the output through the
        // original data alone.
        const bool known = group == "Image" || group == "Photo" || group == "GPSInfo" || group == "Iop" ||
                           group == "MakerNote" || Exiv2::ExifTags::isMakerGroup(group);
        if (!known || (group == "Image" && isStructureTag(it->tag())))
            it = data.erase(it);
        else
            ++it;
    }
    // Set after the filter and regardless of earlier values, as the picture may have been resized
    // or cropped since the load.
    data["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(width);
    data["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(height);
    return data;
}

} // namespace ExifIo

// ---- Exif ----

Exif::Exif() : d(std::make_unique<Private>()) {}
Exif::Exif(const Exif &other) : d(std::make_unique<Private>(*other.d)) {}
// The copy is complete before the old Private is released, so an exception while copying leaves
// this object as it was.
Exif &Exif::operator=(const Exif &other)
{
    if (this != &other)
        d = std::make_unique<Private>(*other.d);
    return *this;
}
Exif::~Exif() = default;

static bool optionOn(const Dictionary &options, const char *key) { return options.GetValueForKey(key).AsBool(); }

// For "/p/a.tif" the candidates are "/p/a.tif.xmp" and "/p/a.xmp". The first one that can be read
// and parsed is used and the other is not looked at; one that fails in either way gives way to the
// next. With none usable, `values` stays as it is.
static void mergeSidecar(const std::string &path, Dictionary &values)
{
    // "<file>.xmp" first, then "<basename>.xmp".
    std::vector<std::string> candidates = {path + ".xmp"};
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // In "/p.old/a" the last dot belongs to a directory, so there is no extension to replace.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        candidates.push_back(path.substr(0, dot) + ".xmp");
    for (const std::string &c : candidates) {
        std::string packet;
        if (!File::readAll(c, packet, 16u << 20))
            continue;
        try {
            Exiv2::XmpData xmp;
            if (Exiv2::XmpParser::decode(xmp, packet) != 0)
                continue;
            Exiv2::ExifData fromXmp;
            Exiv2::copyXmpToExif(xmp, fromXmp);
            Dictionary sidecar;
            bool unused = false;
            ExifIo::toValues(fromXmp, false, sidecar, unused);
            for (const auto &e : sidecar) {
                if (!values.HasValueForKey(e.first)) // EXIF takes precedence
                    values.SetValueForKey(e.first, e.second);
            }
        } catch (const std::exception &) {
            continue;
        }
        return;
    }
}

// Everything is gathered in `fresh` and takes the place of `d` at the very end, so a failed or
// cancelled load leaves the earlier contents intact. The status codes are 1 for no path, 2 for a
// file that cannot be read or recognised, 3 for cancelled and 5 for metadata that does not parse.
bool Exif::Load(const char *utf8Path, FileFormat format, const Dictionary &options, Status &status, Progress *progress)
{
    status = Status();
    ExifIo::initialize();
    if (!utf8Path || !*utf8Path) {
        status.set(1, "Exif::Load", "no file path");
        return false;
    }
    if (progress && progress->TestCancel()) {
        status.set(3, "Exif::Load", "cancelled");
        return false;
    }
    const std::string path(utf8Path);
    // A negative format asks for detection; if it is still negative afterwards, the file was not
    // recognised.
    if (format < 0)
        format = GetFileFormat(utf8Path);
    if (format < 0) {
        status.set(2, "Exif::Load", "unreadable or unknown file: " + path);
        return false;
    }
    auto fresh = std::make_unique<Private>();
    // Without this option no metadata is read: the load succeeds and leaves the Exif empty, even
    // if it held values before.
    if (optionOn(options, kImageLoadOptionEXIFData)) {
        const int fd = File::openForReading(path);
        if (fd < 0) {
            status.set(2, "Exif::Load", "cannot read the metadata of " + path);
            return false;
        }
        // Closes the descriptor on each way out of this block, exceptions included. It has to stay
        // open while `image` is in use, because the path given to Exiv2 refers to it.
        struct CloseFd
        {
            int fd;
            ~CloseFd() { ::close(fd); }
        } closeFd{fd};
        try {
            // The checked descriptor, so a FIFO or device put in the file's place is never opened.
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(File::descriptorPath(fd));
            if (!image.get()) {
                status.set(2, "Exif::Load", "cannot read the metadata of " + path);
                return false;
            }
            // Has to exist before readMetadata(): Exiv2 reports a damaged block as a log message,
            // and without a capture that message would go to the log alone.
            ExifIo::WarningCapture warnings;
            image->readMetadata();
            // Comes before both toValues and the copy into `original`, so that an oversized tag is
            // neither shown to callers nor written back by a save.
            ExifIo::dropOversized(image->exifData(), path);
            // A block Exiv2 could not decode, even in part, is left out whole.
            if (warnings.mentions("IPTC"))
                Log("OrvaneFramework", kLogLevelWarning, "the IPTC block is damaged and is not kept: %s", path.c_str());
            else if (image->iptcData().size() > ExifIo::kMaxMetadataBytes)
                Log("OrvaneFramework", kLogLevelWarning, "the IPTC block of %ld bytes is not kept: %s",
                    image->iptcData().size(), path.c_str());
            else if (!image->iptcData().empty())
                fresh->iptc = std::make_unique<Exiv2::IptcData>(image->iptcData());
            ExifIo::toValues(image->exifData(), optionOn(options, kImageLoadOptionEXIFMakerNote), fresh->values,
                             fresh->hasMakerNote);
            // Keeps the maker notes even when the options left them out of the values, so a save
            // does not lose them.
            fresh->original = std::make_unique<Exiv2::ExifData>(image->exifData());
            fresh->xmpPacket = image->xmpPacket();
            // TIFF keeps the packet only in its XMP data, also when it does not parse.
            if (fresh->xmpPacket.empty())
                fresh->xmpPacket = image->xmpData().xmpPacket();
            // The last resort: no packet text was found but properties were parsed, so a packet is
            // made from them.
            if (fresh->xmpPacket.empty() && !image->xmpData().empty()) {
                Exiv2::XmpParser::encode(fresh->xmpPacket, image->xmpData(), Exiv2::XmpParser::useCompactFormat);
            }
            // Like the IPTC block, a packet or profile above the metadata limit is not kept.
            if (fresh->xmpPacket.size() > static_cast<size_t>(ExifIo::kMaxMetadataBytes)) {
                Log("OrvaneFramework", kLogLevelWarning, "the XMP packet of %zu bytes is not kept: %s",
                    fresh->xmpPacket.size(), path.c_str());
                fresh->xmpPacket.clear();
            }
            if (image->iccProfileDefined()) {
                const Exiv2::DataBuf *icc = image->iccProfile();
                if (icc->size_ > ExifIo::kMaxMetadataBytes)
                    Log("OrvaneFramework", kLogLevelWarning, "the ICC profile of %ld bytes is not kept: %s",
                        icc->size_, path.c_str());
                else
                    fresh->icc.assign(reinterpret_cast<const char *>(icc->pData_), static_cast<size_t>(icc->size_));
            }
            // Just enough for a JFIF header with its density: start marker 2, segment marker 2,
            // length 2, identifier 5, version 2, unit 1 and two densities of 2 bytes each, 18 in
            // all. pread takes its own offset and leaves the descriptor's position alone.
            unsigned char head[18];
            if (format == kFileFormatJPEG && ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head))
                Jpeg::jfifResolution(head, sizeof head, fresh->jfif);
            // The keys are left unset when Exiv2 does not know the size, so a reader finds no
            // value in place of a zero.
            if (image->pixelWidth() > 0 && image->pixelHeight() > 0) {
                fresh->values.SetValueForKey(kMetaDataOrvaneImageWidthKey, Value(image->pixelWidth()));
                fresh->values.SetValueForKey(kMetaDataOrvaneImageHeightKey, Value(image->pixelHeight()));
            }
        } catch (const std::exception &e) {
            status.set(5, "Exif::Load", std::string("the metadata does not parse: ") + e.what());
            return false;
        }
        // After the file's own tags, which mergeSidecar does not overwrite, and before the
        // snapshot below, so that sidecar values count as loaded and not as edits.
        if (optionOn(options, kImageLoadOptionXMPSidecar))
            mergeSidecar(path, fresh->values);
        fresh->values.SetValueForKey(kMetaDataOrvaneIsRawKey, Value(isRawFormat(format)));
        fresh->values.SetValueForKey(kMetaDataHasExtraFramesKey,
                                     Value(format == kFileFormatTIFF && Tiff::hasExtraFrames(path)));
        // The state buildForSave compares with. It has to be the last step on the values: anything
        // added later would look like a caller's change.
        fresh->loadedValues = fresh->values;
    }
    d = std::move(fresh);
    return true;
}

int Exif::GetCount() const { return static_cast<int>(d->values.Count()); }
Value Exif::GetValue(const std::string &key) const { return d->values.GetValueForKey(key); }

// An invalid Value removes the key, so GetCount() and GetKeys() do not count entries that hold
// nothing.
void Exif::SetValue(const std::string &key, const Value &value)
{
    if (value.IsValid())
        d->values.SetValueForKey(key, value);
    else
        d->values.RemoveValueForKey(key);
}

void Exif::RemoveValue(const std::string &key) { d->values.RemoveValueForKey(key); }

std::vector<std::string> Exif::GetKeys() const
{
    std::vector<std::string> keys;
    for (const auto &e : d->values)
        keys.push_back(e.first);
    return keys;
}

// The reference points into the current Private, which a successful Load() or an assignment
// replaces; it must not be kept across either. The same holds for GetICCProfileBytes() and
// GetXmpPacket().
const Dictionary &Exif::GetValues() const { return d->values; }

// The bytes are copied, so `profile` may be destroyed afterwards. Null removes the profile.
void Exif::SetICCProfile(const ColorSpace *profile)
{
    if (profile)
        d->icc.assign(reinterpret_cast<const char *>(profile->GetICCProfileData()), profile->GetICCProfileSize());
    else
        d->icc.clear();
}

void Exif::SetICCProfileBytes(const std::string &bytes) { d->icc = bytes; }

// The caller owns the result, which is null when there is no profile.
ColorSpace *Exif::GetICCProfileCopy() const
{
    return d->icc.empty() ? nullptr : new ColorSpace(d->icc.data(), d->icc.size());
}

const std::string &Exif::GetICCProfileBytes() const { return d->icc; }
const std::string &Exif::GetXmpPacket() const { return d->xmpPacket; }
void Exif::SetXmpPacket(const std::string &packet) { d->xmpPacket = packet; }

// ---- raw tests, camera body, XMP ----

bool ORVANEExif_IsRaw(const Exif *exif) { return exif && exif->GetValue(Exif::kMetaDataOrvaneIsRawKey).AsBool(); }
bool ORVANEExif_IsSRaw(const Exif *exif) { return exif && exif->GetValue(Exif::kMetaDataOrvaneIsSRawKey).AsBool(); }
bool ORVANEExif_IsCRaw(const Exif *exif) { return exif && exif->GetValue(Exif::kMetaDataOrvaneIsCRawKey).AsBool(); }

// A tag that is present but holds nothing other than white space counts as missing.
static bool hasText(const Exif &exif, const char *key)
{
    const char *s = exif.GetValue(key).AsCStr();
    return s && !Text::trim(s).empty();
}

// Asks for signs that a camera wrote the file and that no editor did: maker, model and capture
// time must all be filled in, there must be a maker note or a raw format, and the Software tag
// must not name a known editor. A missing Software tag is no objection.
bool CameraBody::IsOriginalFromCamera(const Exif &exif)
{
    if (!hasText(exif, Exif::kMetaDataMakerKey) || !hasText(exif, Exif::kMetaDataModelKey) ||
        !hasText(exif, Exif::kMetaDataDateTimeOriginalKey))
        return false;
    // The flag covers files loaded without the maker-note option, where no "M:" key exists. The
    // key searches cover values that were set by a caller.
    bool makerNote = ExifAccess::d(exif).hasMakerNote || exif.GetValue("E:37500").IsValid();
    if (!makerNote) {
        for (const auto &e : exif.GetValues()) {
            if (e.first.compare(0, 2, "M:") == 0) {
                makerNote = true;
                break;
            }
        }
    }
    if (!makerNote && !ORVANEExif_IsRaw(&exif))
        return false;
    // Entries must be lower case, because the Software text is lowered before the search. They
    // match anywhere in it, so a version or maker's name around them does no harm, but a short
    // entry also matches inside longer words.
    static const char *const kEditors[] = {"photoshop", "lightroom", "gimp", "darktable", "rawtherapee",
                                           "capture one", "digikam", "affinity", "luminar", "aperture",
                                           "paint.net", "pixelmator", "acdsee", "lineavo", "imagemagick",
                                           "snapseed", "picasa", "iphoto", "photos"};
    const char *software = exif.GetValue(Exif::kMetaDataSoftwareKey).AsCStr();
    if (software) {
        const std::string s = Text::lower(software);
        for (const char *editor : kEditors) {
            if (s.find(editor) != std::string::npos)
                return false;
        }
    }
    return true;
}

// Any one of three sources will do: the 35 mm equivalent focal length, the real focal length
// together with the sensor's pixel density, or a crop factor for this body in the loaded list.
bool CameraBody::IsFieldOfViewWellEstimated(const Exif &exif)
{
    if (exif.GetValue(Exif::kMetaDataExifFocalLengthIn35mmFilmKey).AsDouble() > 0)
        return true;
    // The density gives the sensor's size: 6000 pixels at 2500 per centimetre are 2.4 cm. Without
    // the unit the density has no meaning, so all four values are needed.
    if (exif.GetValue(Exif::kMetaDataFocalLengthKey).AsDouble() > 0 &&
        exif.GetValue(Exif::kMetaDataExifFocalPlaneXResolutionKey).AsDouble() > 0 &&
        exif.GetValue(Exif::kMetaDataExifFocalPlaneYResolutionKey).AsDouble() > 0 &&
        exif.GetValue(Exif::kMetaDataExifFocalPlaneResolutionUnitKey).AsInt() > 0)
        return true;
    const char *make = exif.GetValue(Exif::kMetaDataMakerKey).AsCStr();
    const char *model = exif.GetValue(Exif::kMetaDataModelKey).AsCStr();
    return make && model && CAFList::GetBodyCropFactorInLoadedList(make, model) > 0;
}

// Builds an Exif for a picture that comes with an XMP packet and no EXIF block. `exif` is left
// alone until the packet has parsed, so on false the caller's object is unchanged. A packet
// without any property is refused as well.
bool XmpMeta::CreateFakeExifFromBuffer(const char *xmp, size_t xmpLength, const void *icc, size_t iccLength, int width,
                                       int height, Exif &exif)
{
    if (!xmp || xmpLength == 0)
        return false;
    ExifIo::initialize();
    const std::string packet(xmp, xmpLength);
    Dictionary values;
    try {
        Exiv2::XmpData data;
        if (Exiv2::XmpParser::decode(data, packet) != 0 || data.empty())
            return false;
        Exiv2::ExifData fromXmp;
        Exiv2::copyXmpToExif(data, fromXmp);
        bool unused = false;
        ExifIo::toValues(fromXmp, false, values, unused);
    } catch (const std::exception &) {
        return false;
    }
    exif = Exif();
    // Taken after the assignment above, which replaces the Private; a reference from before it
    // would dangle.
    Exif::Private &p = ExifAccess::d(exif);
    p.values = values;
    // The size is stored only when both sides are positive, the same rule as in Load.
    if (width > 0 && height > 0) {
        p.values.SetValueForKey(Exif::kMetaDataOrvaneImageWidthKey, Value(width));
        p.values.SetValueForKey(Exif::kMetaDataOrvaneImageHeightKey, Value(height));
    }
    p.values.SetValueForKey(Exif::kMetaDataOrvaneIsRawKey, Value(false));
    // The packet is kept as received, so properties that have no EXIF counterpart are not lost.
    p.xmpPacket = packet;
    if (icc && iccLength)
        p.icc.assign(static_cast<const char *>(icc), iccLength);
    return true;
}

} // namespace Orvane
