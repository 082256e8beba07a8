/*
 * Stores a map of named, typed values in a binary settings file and, beside it, a packed RGB
 * picture whose size must agree with those values. Saving encodes the map and puts each file in
 * place through a temporary file and a rename, settings first and picture second. Loading reads
 * the settings under a size limit, decodes them with a bounds-checked reader and only then opens
 * the picture, since width, height and depth come from the decoded map. The rest creates and
 * removes the private folder for such files, taking care not to follow links.
 */
#include "PhotoshopDataStructure.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ORVANE_NAMESPACE {

// These strings are written into the record as keys. Both sides of the exchange have to use the
// same spelling, or a value is not found under its name.
const char *const g_PS_KEY_HOST_APP_NAME = "HostAppName";
const char *const g_PS_KEY_HOST_APP_VERSION = "HostAppVersion";
const char *const g_PS_KEY_IMG_WIDTH = "width";
const char *const g_PS_KEY_IMG_HEIGHT = "height";
const char *const g_PS_KEY_IMG_DEPTH = "depth";
const char *const g_PS_KEY_PLUGIN_DATA = "pPluginData";
const char *const g_PS_KEY_EXITCODE = "exitCode";
const char *const g_PS_KEY_EXIF = "exif";
const char *const g_PS_KEY_ICC_PROFILE = "IccProfile";
const char *const g_PS_KEY_SHOWUI = "showUI";
const char *const g_PS_KEY_IMG_FILENAME = "imgFileName";
const char *const g_PS_SERVER_PROCESS_ID = "serverPID";
const char *const g_PS_KEY_BATCH_MODE = "batchMode";
// Not a key: it is appended to the settings path to form the picture path.
const char *const g_PS_PICTURE_SUFFIX = "-image";

namespace {

// The numbers serve twice: as tags in the file and, in encode(), as the index of the DataVariant
// alternative. The order of the alternatives must therefore match them, with index 0 left for an
// empty value.
enum Tag : std::uint32_t { TagInt32 = 1, TagUInt32 = 2, TagInt64 = 3, TagUInt64 = 4, TagBytes = 5, TagBool = 6, TagString = 7 };

// Writes the lowest byte first whatever the machine's own byte order: 0x0102 as a 32-bit value
// becomes 02 01 00 00.
template <class T>
void putLE(std::string &out, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(char((std::uint64_t(value) >> (8 * i)) & 0xff));
}

// Layout: value tag, length tag, 8-byte length, then the bytes without a terminator. The key
// "width" thus takes 4 + 4 + 8 + 5 = 21 bytes.
void putBytes(std::string &out, Tag tag, const std::string &bytes)
{
    putLE<std::uint32_t>(out, tag);
    putLE<std::uint32_t>(out, TagUInt64);
    putLE<std::uint64_t>(out, bytes.size());
    out += bytes;
}

// Reads from a buffer; every length is checked against what is left, so a
// damaged or hostile file can neither over-read nor make us allocate more
// than the file holds.
class Reader
{
public:
    explicit Reader(const std::string &bytes) : m_bytes(bytes) {}
    // Cannot wrap below zero, because m_pos advances only after a check against this very value.
    std::size_t left() const { return m_bytes.size() - m_pos; }
    bool failed() const { return !m_error.empty(); }
    const std::string &error() const { return m_error; }

    template <class T>
    bool get(T &value)
    {
        // A value that does not fit is refused whole: nothing is consumed and `value` keeps what
        // it had.
        if (left() < sizeof(T))
            return fail("the record ends inside a value");
        std::uint64_t v = 0;
        // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and set
        // all the higher bits of the result.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v |= std::uint64_t(static_cast<unsigned char>(m_bytes[m_pos + i])) << (8 * i);
        m_pos += sizeof(T);
        value = static_cast<T>(v);
        return true;
    }
    bool expectTag(std::uint32_t expected)
    {
        std::uint32_t tag = 0;
        if (!get(tag))
            return false;
        if (tag != expected)
            return fail("unexpected value tag " + std::to_string(tag));
        return true;
    }
    // The length and bytes of a key or of a tag 5 or 7 value. A length tag
    // other than 4 means length 0, with no length bytes.
    bool getPayload(std::string &bytes)
    {
        std::uint32_t lengthTag = 0;
        if (!get(lengthTag))
            return false;
        std::uint64_t length = 0;
        if (lengthTag == TagUInt64 && !get(length))
            return false;
        // Compares with what is left and does not add the length to m_pos, a sum that a huge
        // length could wrap around. Past this check the length also fits std::size_t.
        if (length > left())
            return fail("a length of " + std::to_string(length) + " bytes runs past the end of the record");
        bytes.assign(m_bytes, m_pos, std::size_t(length));
        m_pos += std::size_t(length);
        return true;
    }
    // The next byte, not consumed; -1 at the end.
    int peek() const { return left() == 0 ? -1 : static_cast<unsigned char>(m_bytes[m_pos]); }
    bool fail(const std::string &why)
    {
        // Keeps the first reason, which is the one nearest to the damage.
        if (m_error.empty())
            m_error = why;
        return false;
    }

private:
    // Only a reference: the string must outlive the reader and stay unchanged while it is in use.
    const std::string &m_bytes;
    std::size_t m_pos = 0;
    std::string m_error;
};

bool readValue(Reader &in, DataVariant &value)
{
    // The tag's first byte decides before anything is consumed: 0, the end
    // of the record or a byte outside 1-7 is no value.
    const int first = in.peek();
    // peek() gives -1 at the end of the record, so the lower bound catches that case as well.
    if (first < TagInt32 || first > TagString)
        return in.fail(first < 0 ? "the record ends before a value" : "unknown value tag byte " + std::to_string(first));
    std::uint32_t tag = 0;
    if (!in.get(tag))
        return false;
    switch (tag) {
    case TagInt32: { std::int32_t v; if (!in.get(v)) return false; value = v; return true; }
    case TagUInt32: { std::uint32_t v; if (!in.get(v)) return false; value = v; return true; }
    case TagInt64: { std::int64_t v; if (!in.get(v)) return false; value = v; return true; }
    case TagUInt64: { std::uint64_t v; if (!in.get(v)) return false; value = v; return true; }
    // A bool takes one byte after its tag, and any non-zero byte reads as true; writing it again
    // gives 1.
    case TagBool: { std::uint8_t v; if (!in.get(v)) return false; value = v != 0; return true; }
    case TagBytes: { PhotoshopByteArray v; if (!in.getPayload(v.bytes)) return false; value = std::move(v); return true; }
    case TagString: { std::string v; if (!in.getPayload(v)) return false; value = std::move(v); return true; }
    // Reached when the first byte looks right but the full tag does not: the bytes 01 01 00 00
    // pass the check above and then read as 257.
    default:
        return in.fail("unknown value tag " + std::to_string(tag));
    }
}

// Reads errno, so it has to be called before any other call can overwrite it.
std::string errnoText(const std::string &what, const std::string &path)
{
    return what + " \"" + path + "\": " + std::strerror(errno);
}

// The settings record holds sizes, names, the host's XMP and ICC profile: a few MB at most.
const std::size_t kMaxSettingsBytes = 64u << 20;

// Opens a regular file for blocking reads; -1 with `error` for anything else. The open itself
// does not block: a FIFO planted in place of an exchange file would wait for a writer for ever.
int openRegularFile(const std::string &path, struct stat &st, std::string &error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = errnoText("cannot open", path);
        return -1;
    }
    // Examines the open descriptor and not the path, so the file that was checked is the one that
    // gets read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "\"" + path + "\" is not a regular file";
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // The message is built before close(), which may change errno.
        error = errnoText("cannot read", path);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readWholeFile(const std::string &path, std::string &bytes, std::string &error)
{
    struct stat st {};
    const int fd = openRegularFile(path, st, error);
    if (fd < 0)
        return false;
    // The limit is 67108864 bytes, and a file of exactly that size is still accepted. The check
    // comes before the buffer is sized, so an oversized file costs no memory.
    bool ok = std::uint64_t(st.st_size) <= kMaxSettingsBytes;
    if (!ok)
        error = "\"" + path + "\" holds " + std::to_string(std::uint64_t(st.st_size)) + " bytes, more than "
                + std::to_string(kMaxSettingsBytes) + " for a settings record";
    if (ok) {
        bytes.resize(std::size_t(st.st_size));
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            // read() may return fewer bytes than asked for, so the loop goes on from where it
            // stopped.
            const ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // 0 means the file has become shorter since its size was taken; that is an error here,
            // not a shorter record.
            if (n <= 0) {
                error = "cannot read \"" + path + "\"";
                ok = false;
            } else {
                done += std::size_t(n);
            }
        }
    }
    ::close(fd);
    return ok;
}

// write() may take only part of the data. The loop passes on the rest and repeats a call
// interrupted by a signal.
bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// `produce` writes the content through the given sink; false from either
// leaves `path` as it was.
bool replaceFile(const std::string &path, const std::function<bool(const std::function<bool(const char *, std::size_t)> &)> &produce,
                 std::string *error)
{
    // The temporary file is made next to the target, so both are on one file system and rename()
    // can swap them in a single step.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC); // O_EXCL and mode 0600: never follows a planted link
    if (fd < 0) {
        if (error)
            *error = errnoText("cannot create a temporary file for", path);
        return false;
    }
    const auto sink = [fd](const char *data, std::size_t size) { return writeAll(fd, data, size); };
    // The data is flushed to disk before the rename; otherwise a crash could leave the new name on
    // a file whose content never arrived.
    bool ok = produce(sink) && ::fsync(fd) == 0;
    // close() stands first so that it runs even after a failure; with the operands swapped, a
    // failed write would leak the descriptor.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        if (error)
            *error = errnoText("cannot write", path);
        ::unlink(temp.c_str());
    }
    return ok;
}

// A negative value would turn into a huge unsigned factor; as 0 it makes the whole size 0.
std::uint64_t sizeFactor(int value) { return value < 1 ? 0 : std::uint64_t(value); }

// (width x 3) x height x depth / 8, 0 on overflow.
std::uint64_t packedPictureSize(int width, int height, int depth)
{
    // The division by 8 comes last, on the total in bits. 4000 x 3000 at 16 bits gives 12000 x
    // 3000 x 16 = 576000000 bits, or 72000000 bytes. A result of 0 can thus mean an empty picture
    // or an overflow.
    std::uint64_t size = sizeFactor(width);
    if (__builtin_mul_overflow(size, std::uint64_t(3), &size) || __builtin_mul_overflow(size, sizeFactor(height), &size)
        || __builtin_mul_overflow(size, sizeFactor(depth), &size))
        return 0;
    return size / 8;
}

bool isSupportedDepth(int depth) { return depth == 8 || depth == 16; }

} // namespace

PhotoshopDataStructure::PhotoshopDataStructure() = default;
PhotoshopDataStructure::~PhotoshopDataStructure() = default;

void PhotoshopDataStructure::setSettingsFileName(const std::string &path) { m_settingsFileName = path; }

std::string PhotoshopDataStructure::pictureFileName() const
{
    return m_settingsFileName.empty() ? std::string() : m_settingsFileName + g_PS_PICTURE_SUFFIX;
}

// The record starts with a tag of 4 and an 8-byte count, so an empty map gives 12 bytes. Keys
// follow in the map's sorted order, so equal settings give equal bytes.
std::string PhotoshopDataStructure::encode(const std::map<std::string, DataVariant> &settings)
{
    std::string out;
    putLE<std::uint32_t>(out, TagUInt64);
    std::uint64_t count = 0;
    // Must leave out the same entries as the loop below. A count that is too high would make
    // decode() report a record that ends early.
    for (const auto &entry : settings)
        count += entry.second.index() != 0 ? 1 : 0;
    putLE<std::uint64_t>(out, count);
    for (const auto &entry : settings) {
        if (entry.second.index() == 0) // an empty entry has no file form
            continue;
        putBytes(out, TagString, entry.first);
        const DataVariant &v = entry.second;
        switch (v.index()) {
        // Signed numbers go out as their unsigned bit pattern, so -1 becomes ff ff ff ff and get()
        // turns it back.
        case TagInt32: putLE<std::uint32_t>(out, TagInt32); putLE(out, std::uint32_t(std::get<std::int32_t>(v))); break;
        case TagUInt32: putLE<std::uint32_t>(out, TagUInt32); putLE(out, std::get<std::uint32_t>(v)); break;
        case TagInt64: putLE<std::uint32_t>(out, TagInt64); putLE(out, std::uint64_t(std::get<std::int64_t>(v))); break;
        case TagUInt64: putLE<std::uint32_t>(out, TagUInt64); putLE(out, std::get<std::uint64_t>(v)); break;
        case TagBytes: putBytes(out, TagBytes, std::get<PhotoshopByteArray>(v).bytes); break;
        case TagBool: putLE<std::uint32_t>(out, TagBool); putLE<std::uint8_t>(out, std::get<bool>(v) ? 1 : 0); break;
        case TagString: putBytes(out, TagString, std::get<std::string>(v)); break;
        default: break;
        }
    }
    return out;
}

// Replaces what `settings` held, even when it fails. Problems gather in the reader, and the single
// check at the end turns them into the result.
bool PhotoshopDataStructure::decode(const std::string &bytes, std::map<std::string, DataVariant> &settings, std::string *error)
{
    settings.clear();
    Reader in(bytes);
    // Fewer than four bytes, so also an empty file, make this read fail and the function return
    // false. That differs from a complete tag of another number, which counts as an empty record.
    std::uint32_t firstTag = 0;
    // Any other first tag is an empty record, read successfully.
    if (in.get(firstTag) && firstTag == TagUInt64) {
        std::uint64_t count = 0;
        // The result needs no check here: on failure the count stays 0, the loop does not run, and
        // failed() is seen below.
        in.get(count);
        // Nothing is reserved for the count: every entry takes at least its
        // key's two tags, so the loop ends once the bytes run out, whatever
        // the count says. Entries read before a malformed one are kept.
        for (std::uint64_t i = 0; i < count && !in.failed(); ++i) {
            // Gives a clearer message for a record that stops between two entries than the tag
            // read below would.
            if (in.left() == 0) {
                in.fail("the record ends after " + std::to_string(i) + " of " + std::to_string(count) + " entries");
                break;
            }
            std::string key;
            if (!in.expectTag(TagString) || !in.getPayload(key))
                break;
            if (key.empty()) // skipped, and its value is not read
                continue;
            DataVariant value;
            // A key that occurs twice keeps its later value. A value that cannot be read adds no
            // entry and ends the loop through failed().
            if (readValue(in, value))
                settings[key] = std::move(value);
        }
    }
    // Bytes after the last entry are not read.
    if (in.failed()) {
        if (error)
            *error = in.error();
        return false;
    }
    return true;
}

// The result speaks for the settings only. A problem with the picture still returns true, with
// `pixels` left null and the reason in m_lastError, so a caller that needs the picture has to
// check the pointer.
bool PhotoshopDataStructure::deserialize(std::unique_ptr<unsigned char[]> *pixels)
{
    m_lastError.clear();
    if (pixels)
        pixels->reset();
    if (m_settingsFileName.empty()) {
        m_lastError = "no settings file name";
        return false;
    }
    std::string bytes;
    std::string error;
    // If the file cannot be read, decode() is not called and the values of an earlier load stay in
    // m_settings.
    if (!readWholeFile(m_settingsFileName, bytes, error) || !decode(bytes, m_settings, &error)) {
        // The entries read before a malformed one stay.
        m_lastError = "settings file \"" + m_settingsFileName + "\": " + error;
        return false;
    }
    if (!pixels)
        return true;
    if (!canLoadSerializedImage())
        return true;

    const int depth = pictureDepth();
    if (!isSupportedDepth(depth)) {
        m_lastError = "unsupported depth " + std::to_string(depth) + " (8 or 16 bits per channel)";
        return true;
    }
    // Computed from the settings just read. For a width or height of 0 this is 0, an empty picture
    // file matches it, and the caller gets a non-null buffer of no bytes.
    const std::uint64_t expected = pictureSize();
    const std::string picturePath = pictureFileName();
    struct stat st {};
    std::string openError;
    const int fd = openRegularFile(picturePath, st, openError);
    if (fd < 0) {
        m_lastError = "the picture file: " + openError;
        return true;
    }
    // Demands the exact size before anything is allocated, so dimensions in the settings that do
    // not fit the file cannot ask for a large buffer.
    if (std::uint64_t(st.st_size) != expected) {
        m_lastError = "picture file \"" + picturePath + "\" holds " + std::to_string(std::uint64_t(st.st_size))
            + " bytes, expected " + std::to_string(expected) + " for " + std::to_string(pictureWidth()) + " x "
            + std::to_string(pictureHeight()) + " RGB at " + std::to_string(depth) + " bits";
        ::close(fd);
        return true;
    }
    // Yields null instead of throwing when memory is short. The loop tests for that, so the
    // descriptor is still closed and the message set below.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[std::size_t(expected)]);
    std::size_t done = 0;
    while (buffer && done < expected) {
        const ssize_t n = ::read(fd, buffer.get() + done, std::size_t(expected) - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(fd);
    if (!buffer)
        m_lastError = "no memory for a picture of " + std::to_string(expected) + " bytes";
    else if (done != expected)
        m_lastError = "picture file \"" + picturePath + "\" could not be read whole";
    else
        *pixels = std::move(buffer);
    return true;
}

// Writes the settings with the given dimensions and, if there are pixels, the picture row by row.
// A rowBytes of 0 means that the rows follow each other without padding.
bool PhotoshopDataStructure::serialize(const void *pixels, int width, int height, int depth, std::size_t rowBytes)
{
    m_lastError.clear();
    // Stored before any check, so the map holds the new dimensions even when the call fails later.
    // Negative numbers are kept as 0.
    setValue<std::int32_t>(g_PS_KEY_IMG_HEIGHT, height < 1 ? 0 : height);
    setValue<std::int32_t>(g_PS_KEY_IMG_WIDTH, width < 1 ? 0 : width);
    setValue<std::int32_t>(g_PS_KEY_IMG_DEPTH, depth < 1 ? 0 : depth);
    if (m_settingsFileName.empty()) {
        m_lastError = "no settings file name";
        return false;
    }
    const std::uint64_t size = packedPictureSize(width, height, depth);
    // Checked only when a picture would be written; a call without pixels may record another
    // depth.
    if (pixels && size != 0 && !isSupportedDepth(depth)) {
        m_lastError = "refusing to write a picture of depth " + std::to_string(depth);
        return false;
    }
    // The share of one row, free of padding: 100 x 50 at 16 bits is 30000 bytes, so 600 a row. The
    // fallback to 1 avoids a division by zero when the height is 0.
    const std::size_t packedRow = std::size_t(size / std::uint64_t(height > 0 ? height : 1));
    if (pixels && size != 0 && rowBytes != 0 && rowBytes < packedRow) {
        m_lastError = "rows of " + std::to_string(rowBytes) + " bytes are shorter than a picture row";
        return false;
    }
    const std::string bytes = encode(m_settings);
    // The settings are replaced first. If the picture then fails, the new settings file is already
    // in place beside the old picture, if there was one.
    if (!writeFileReplacing(m_settingsFileName, bytes, &m_lastError))
        return false;
    // A settings-only call succeeds here and leaves an existing picture file untouched.
    if (!pixels || size == 0)
        return true;

    const auto *rows = static_cast<const char *>(pixels);
    const std::size_t stride = rowBytes == 0 ? packedRow : rowBytes;
    return replaceFile(pictureFileName(),
                       [&](const std::function<bool(const char *, std::size_t)> &sink) {
                           for (int y = 0; y < height; ++y) {
                               // Steps by the stride but writes only the packed row. At 10 pixels
                               // of 8 bits with a stride of 32, 30 bytes go out and 2 are skipped,
                               // which gives the size that deserialize() expects.
                               if (!sink(rows + std::size_t(y) * stride, packedRow))
                                   return false;
                           }
                           return true;
                       },
                       &m_lastError);
}

bool PhotoshopDataStructure::canLoadSerializedImage() const { return true; }

std::uint64_t photoshopPictureSize(int width, int height, int depth) { return packedPictureSize(width, height, depth); }

std::uint64_t PhotoshopDataStructure::pictureSize() const
{
    return packedPictureSize(pictureWidth(), pictureHeight(), pictureDepth());
}

std::vector<unsigned char> PhotoshopDataStructure::pluginData() const
{
    const std::string bytes = toValue<PhotoshopByteArray>(g_PS_KEY_PLUGIN_DATA).bytes;
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

int PhotoshopDataStructure::pictureWidth() const { return toValue<std::int32_t>(g_PS_KEY_IMG_WIDTH); }
int PhotoshopDataStructure::pictureHeight() const { return toValue<std::int32_t>(g_PS_KEY_IMG_HEIGHT); }
int PhotoshopDataStructure::pictureDepth() const { return toValue<std::int32_t>(g_PS_KEY_IMG_DEPTH); }
int PhotoshopDataStructure::exitCode(bool *ok) const { return toValue<std::int32_t>(g_PS_KEY_EXITCODE, ok, -1); }
void PhotoshopDataStructure::setExitCode(int code) { setValue<std::int32_t>(g_PS_KEY_EXITCODE, code); }
bool PhotoshopDataStructure::showUI() const { return toValue<bool>(g_PS_KEY_SHOWUI); }
std::string PhotoshopDataStructure::exif() const { return toValue<std::string>(g_PS_KEY_EXIF); }
std::string PhotoshopDataStructure::iccProfile() const { return toValue<PhotoshopByteArray>(g_PS_KEY_ICC_PROFILE).bytes; }
std::string PhotoshopDataStructure::imageFileName() const { return toValue<std::string>(g_PS_KEY_IMG_FILENAME); }
std::string PhotoshopDataStructure::hostAppName() const { return toValue<std::string>(g_PS_KEY_HOST_APP_NAME); }
std::string PhotoshopDataStructure::hostAppVersion() const { return toValue<std::string>(g_PS_KEY_HOST_APP_VERSION); }

void PhotoshopDataStructure::removeInputPictureFile()
{
    // The result of unlink() is ignored, so a picture that is already gone is no error.
    const std::string path = pictureFileName();
    if (!path.empty())
        ::unlink(path.c_str());
}

namespace {

// Used both to create a folder and to recognise one for removal, so the two stay in step.
const char kExchangeFolderPrefix[] = "lnvo3-ps-";

// $TMPDIR (or /tmp) without a trailing separator; "" for the root.
std::string exchangeFolderParent()
{
    // Read anew on each call: a folder made under one TMPDIR is not recognised for removal under
    // another. "/var/tmp//" becomes "/var/tmp", and "/" becomes "" so that the "/" added by the
    // callers is not doubled.
    const char *tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base == "/" ? std::string() : base;
}

} // namespace

std::string createPrivateExchangeFolder(std::string *error)
{
    // mkdtemp() overwrites the six X in place, so the same string is afterwards the path to
    // return.
    std::string pattern = exchangeFolderParent() + "/" + kExchangeFolderPrefix + "XXXXXX";
    if (!::mkdtemp(&pattern[0])) { // mode 0700
        if (error)
            *error = errnoText("cannot create a private folder from", pattern);
        return std::string();
    }
    return pattern;
}

namespace {

// Removes what the folder `dirFd` holds, links as links, never what they
// point to. Closes `dirFd`.
bool removeFolderContents(int dirFd)
{
    // On success the stream owns dirFd, and closedir() below closes it; only after a failure does
    // it have to be closed by hand.
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    bool ok = true;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Tries a plain unlink first, which removes files and links alike without asking for the
        // type.
        if (::unlinkat(dirFd, name.c_str(), 0) == 0)
            continue;
        // These two codes are how unlinkat() refuses a directory, EISDIR on Linux and EPERM
        // elsewhere. Another error is remembered, and the loop goes on with the remaining entries.
        if (errno != EISDIR && errno != EPERM) {
            ok = false;
            continue;
        }
        // O_NOFOLLOW makes the open fail if a link has taken the directory's place since the
        // unlink attempt.
        const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The subfolder has to be emptied before it can be removed. `ok` stands last so that an
        // earlier failure does not keep this one from being tried.
        ok = sub >= 0 && removeFolderContents(sub) && ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 && ok;
    }
    ::closedir(dir);
    return ok;
}

} // namespace

// True means that the folder is gone, including when it was not there to begin with. A link in its
// place is not followed and gives false.
bool removePrivateExchangeFolder(const std::string &folder)
{
    if (folder.empty())
        return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    return removeFolderContents(fd) && ::rmdir(folder.c_str()) == 0;
}

void removeEmptyExchangeFolderOf(const std::string &file)
{
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = file.substr(0, slash);
    // Accepts only a direct child of the temporary directory with the known prefix:
    // "/tmp/lnvo3-ps-Ab12Cd" passes, "/tmp/lnvo3-ps-Ab12Cd/sub" does not. The parent must be
    // compared first, because the second compare() would throw for a folder shorter than the
    // parent.
    const std::string parent = exchangeFolderParent() + "/";
    if (folder.compare(0, parent.size(), parent) != 0
        || folder.compare(parent.size(), std::strlen(kExchangeFolderPrefix), kExchangeFolderPrefix) != 0
        || folder.find('/', parent.size()) != std::string::npos)
        return;
    struct stat st{};
    // lstat() looks at a link itself, so a link fails the directory test. The owner and the exact
    // mode 0700 are those that mkdtemp() gives a folder this user made.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 0777) != 0700)
        return;
    // Only an empty folder goes.
    ::rmdir(folder.c_str());
}

// Hands the whole content to replaceFile() in one piece, so the old file stays if anything goes
// wrong before the rename.
bool writeFileReplacing(const std::string &path, const std::string &bytes, std::string *error)
{
    return replaceFile(path, [&](const std::function<bool(const char *, std::size_t)> &sink) { return sink(bytes.data(), bytes.size()); },
                       error);
}

} // namespace ORVANE_NAMESPACE
