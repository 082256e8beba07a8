/*
 * Names a new settings file for one exchange, marks the record with this process's id and decides
 * whether the returned picture may be loaded. Construction sets the path, from which the picture
 * file's path follows, and destruction deletes that picture. A failed read becomes exit code -1,
 * which makes canLoadSerializedImage answer false.
 */
#include "PhotoshopServerDataStructure.h"

#include <cstdio>
#include <random>

#include <sys/random.h>
#include <unistd.h>

namespace ORVANE_NAMESPACE {

PhotoshopServerDataStructure::PhotoshopServerDataStructure(const std::string &folder)
{
    setSettingsFileName(createSettingsFileName(folder));
    setValue<std::uint64_t>(g_PS_SERVER_PROCESS_ID, std::uint64_t(::getpid()));
}

PhotoshopServerDataStructure::~PhotoshopServerDataStructure() { removeInputPictureFile(); }

bool PhotoshopServerDataStructure::deserialize(std::unique_ptr<unsigned char[]> *pixels)
{
    if (PhotoshopDataStructure::deserialize(pixels))
        return true;
    // A malformed file keeps the entries before the fault, perhaps an exit code of 0, so the value
    // is overwritten here.
    setExitCode(-1);
    return false;
}

bool PhotoshopServerDataStructure::canLoadSerializedImage() const
{
    bool isInt = false;
    return exitCode(&isInt) == 0 && isInt;
}

std::string PhotoshopServerDataStructure::createSettingsFileName(const std::string &folder)
{
    if (folder.empty())
        return std::string();
    return folder + (folder.back() == '/' ? "" : "/") + newUUID();
}

std::string PhotoshopServerDataStructure::newUUID()
{
    unsigned char bytes[16];
    std::size_t done = 0;
    while (done < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + done, sizeof bytes - done, 0);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    if (done < sizeof bytes) { // no kernel randomness: still a unique-enough name
        std::random_device device;
        for (unsigned char &b : bytes)
            b = static_cast<unsigned char>(device());
    }
    // Byte 6 gets the version in its high half and byte 8 the variant in its top two bits: 0xa7
    // becomes 0x47, and 0xff becomes 0xbf.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

} // namespace ORVANE_NAMESPACE
