/*
 * Keeps an ICC profile as its own copy of the raw bytes and works out what is asked of it at each
 * call. Validity and description come from opening those bytes with lcms2 and closing the handle
 * again, so no parsed state is held. For users that need a file, the bytes go to a cache entry
 * named by their SHA-256, and an entry already there is used once its content has compared equal.
 */
#include "OrvaneFramework/ColorSpace.h"

#include "FileUtil.h"

#include <lcms2.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace Orvane {

ColorSpace::ColorSpace(const void *iccBytes, size_t count)
    : m_bytes(iccBytes && count ? std::string(static_cast<const char *>(iccBytes), count) : std::string())
{
}

ColorSpace::~ColorSpace() = default;

const unsigned char *ColorSpace::GetICCProfileData() const { return reinterpret_cast<const unsigned char *>(m_bytes.data()); }
size_t ColorSpace::GetICCProfileSize() const { return m_bytes.size(); }

bool ColorSpace::IsValidProfile() const
{
    if (m_bytes.empty())
        return false;
    cmsHPROFILE h = cmsOpenProfileFromMemTHR(nullptr, m_bytes.data(), static_cast<cmsUInt32Number>(m_bytes.size()));
    if (!h)
        return false;
    cmsCloseProfile(h);
    return true;
}

std::string ColorSpace::GetDescription() const
{
    if (m_bytes.empty())
        return std::string();
    cmsHPROFILE h = cmsOpenProfileFromMemTHR(nullptr, m_bytes.data(), static_cast<cmsUInt32Number>(m_bytes.size()));
    if (!h)
        return std::string();
    char buf[256] = {0};
    cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", buf, sizeof buf);
    cmsCloseProfile(h);
    return buf;
}

std::string ColorSpace::GetICCProfilePath() const
{
    if (m_bytes.empty())
        return std::string();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(m_bytes.data()), m_bytes.size(), digest);
    std::string hex;
    static const char *kHex = "0123456789abcdef";
    // Two hex digits per byte, high half first: 0x3f adds "3f".
    for (unsigned char c : digest) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    const std::string cache = File::cacheDir();
    if (cache.empty())
        return std::string();
    const std::string dir = cache + "/lnvo3/icc";
    const std::string path = dir + "/" + hex + ".icc";
    std::string existing;
    // The name alone does not count: an entry that was cut short or altered differs from m_bytes
    // and is written anew.
    if (File::readAll(path, existing, m_bytes.size() + 1) && existing == m_bytes)
        return path;
    if (!File::makeDirs(dir, 0700) || !File::writeAtomically(path, m_bytes, 0600))
        return std::string();
    return path;
}

ColorSpace *ColorSpace::CreateFromFile(const char *utf8Path)
{
    std::string bytes;
    // ICC profiles are small; anything above 64 MiB is not one.
    if (!utf8Path || !File::readAll(utf8Path, bytes, 64u << 20) || bytes.empty())
        return nullptr;
    // The caller owns the object. The bytes are not parsed here, so a file that is no profile
    // still gives an object, and IsValidProfile() tells the two apart.
    return new ColorSpace(bytes.data(), bytes.size());
}

} // namespace Orvane
