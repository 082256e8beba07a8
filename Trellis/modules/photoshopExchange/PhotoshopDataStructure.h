#pragma once

// The record that the Photoshop connector and the main program exchange: a
// settings file (typed key/value entries) and a picture file beside it (the
// settings file's path + "-image": interleaved RGB rows without padding,
// 8 or 16 bits per channel). Plain C++ so that the connector, which lives in
// the host's process, can use it without Qt.
//
// Settings file layout, little-endian: the entry count as a uint64 value
// (tag 4, then 8 bytes); per entry a key as a string value and a value. A
// value is its u32 tag followed by: 1 int32, 2 uint32, 3 int64, 4 uint64
// (4 or 8 bytes), 6 bool (1 byte), 5 byte array and 7 string (a uint64
// value with the byte length, then the bytes).
//
// Reading is lenient where the writer of either side may differ: a first
// tag other than 4 is an empty record; a length tag other than 4 means
// length 0 without length bytes (an empty key's entry is skipped); bytes
// after the last entry are ignored. A malformed entry ends the read as a
// failure but keeps the entries before it. No count or length is trusted
// beyond the bytes the file holds.
//
// Not thread-safe: one thread uses a record at a time.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace ORVANE_NAMESPACE {

// Raw bytes, kept apart from text so the two tags survive a round trip.
struct PhotoshopByteArray
{
    std::string bytes;
    bool operator==(const PhotoshopByteArray &other) const { return bytes == other.bytes; }
};

// The variant's index is the value's tag in the file (0: none).
using DataVariant = std::variant<std::monostate, std::int32_t, std::uint32_t, std::int64_t, std::uint64_t,
                                 PhotoshopByteArray, bool, std::string>;

// Keys of the record; the values are the key bytes in the file.
extern const char *const g_PS_KEY_HOST_APP_NAME;    // string
extern const char *const g_PS_KEY_HOST_APP_VERSION; // string
extern const char *const g_PS_KEY_IMG_WIDTH;        // int32
extern const char *const g_PS_KEY_IMG_HEIGHT;       // int32
extern const char *const g_PS_KEY_IMG_DEPTH;        // int32, bits per channel
extern const char *const g_PS_KEY_PLUGIN_DATA;      // byte array
extern const char *const g_PS_KEY_EXITCODE;         // int32
extern const char *const g_PS_KEY_EXIF;             // string, the host's XMP packet
extern const char *const g_PS_KEY_ICC_PROFILE;      // byte array
extern const char *const g_PS_KEY_SHOWUI;           // bool
extern const char *const g_PS_KEY_IMG_FILENAME;     // string
extern const char *const g_PS_SERVER_PROCESS_ID;    // uint64 (int64 accepted)
extern const char *const g_PS_KEY_BATCH_MODE;       // defined, used by neither side

// Suffix of the picture file's path after the settings file's path.
extern const char *const g_PS_PICTURE_SUFFIX;

class PhotoshopDataStructure
{
public:
    PhotoshopDataStructure();
    virtual ~PhotoshopDataStructure();

    // UTF-8 path of the settings file; the picture file is this + "-image".
    void setSettingsFileName(const std::string &path);
    const std::string &settingsFileName() const { return m_settingsFileName; }
    std::string pictureFileName() const;

    // Reads the settings file (replacing every entry once it is open) and,
    // when `pixels` is given, the picture file. True when the settings were read;
    // the picture never changes the result. `*pixels` gets the picture only
    // when "depth" is 8 or 16 and the file holds exactly pictureSize() bytes,
    // else null; lastError() then says why.
    virtual bool deserialize(std::unique_ptr<unsigned char[]> *pixels = nullptr);

    // Stores the sizes (below 1 as 0) and writes the settings file and, when
    // pixels are given and the size is not 0, the picture file, each through
    // a private temporary file renamed over the old one. `pixels` holds
    // `height` rows of `rowBytes` bytes (0: packed), of which the first
    // width x 3 x depth / 8 are written; depth must be 8 or 16. True when
    // everything that was to be written was written.
    virtual bool serialize(const void *pixels, int width, int height, int depth, std::size_t rowBytes = 0);

    virtual bool canLoadSerializedImage() const;

    // (width x 3) x height x depth / 8 from the entries, each factor below 1
    // (or missing) as 0; 0 as well when the product overflows.
    std::uint64_t pictureSize() const;
    // Why the last deserialize or serialize refused or failed; "" when it did not.
    const std::string &lastError() const { return m_lastError; }

    template <class T>
    void setValue(const std::string &key, const T &value)
    {
        m_settings[key] = DataVariant(value);
    }
    // The entry when it holds a T, else `defaultValue` (and *ok false).
    template <class T>
    T toValue(const std::string &key, bool *ok = nullptr, const T &defaultValue = T()) const
    {
        const auto it = m_settings.find(key);
        const bool found = it != m_settings.end() && std::holds_alternative<T>(it->second);
        if (ok)
            *ok = found;
        return found ? std::get<T>(it->second) : defaultValue;
    }
    bool contains(const std::string &key) const { return m_settings.count(key) != 0; }
    const std::map<std::string, DataVariant> &settings() const { return m_settings; }
    void clear() { m_settings.clear(); }

    std::vector<unsigned char> pluginData() const;
    int pictureWidth() const;
    int pictureHeight() const;
    int pictureDepth() const;
    // -1 when "exitCode" is missing or no int32.
    int exitCode(bool *ok = nullptr) const;
    void setExitCode(int code);
    bool showUI() const; // a boolean true; false when missing or of another type
    std::string exif() const;
    std::string iccProfile() const;
    std::string imageFileName() const;
    std::string hostAppName() const;
    std::string hostAppVersion() const;

    // Deletes the picture file; a missing one is not an error.
    void removeInputPictureFile();

    // The record's file forms, for the codec's users and tests.
    static std::string encode(const std::map<std::string, DataVariant> &settings);
    // False (and `error` set) when an entry is malformed or cut short; the
    // entries before it are in `settings`.
    static bool decode(const std::string &bytes, std::map<std::string, DataVariant> &settings,
                       std::string *error = nullptr);

protected:
    std::string m_settingsFileName;
    std::map<std::string, DataVariant> m_settings;
    std::string m_lastError;
};

// (width x 3) x height x depth / 8, each factor below 1 as 0; 0 as well when
// the product overflows.
std::uint64_t photoshopPictureSize(int width, int height, int depth);

// Makes a private folder (mode 0700, mkdtemp) for one run's exchange files
// inside $TMPDIR (or /tmp), "<folder>/lnvo3-ps-XXXXXX"; "" and `error` set
// when it cannot be made.
std::string createPrivateExchangeFolder(std::string *error = nullptr);
// Removes such a folder with everything in it; links inside are removed,
// never followed, and a link in place of the folder is left alone. True when
// nothing is left (also when there was no folder).
bool removePrivateExchangeFolder(const std::string &folder);
// Removes the folder that holds `file` when it is such a folder of this user
// (directly in $TMPDIR or /tmp, not a link, mode 0700) and nothing is left in it.
void removeEmptyExchangeFolderOf(const std::string &file);

// Writes `bytes` to `path` through a temporary file in the same folder
// (created exclusively, mode 0600, never through a symbolic link) renamed
// over `path`. False and `error` set on failure; no temporary file is left.
bool writeFileReplacing(const std::string &path, const std::string &bytes, std::string *error = nullptr);

} // namespace ORVANE_NAMESPACE
