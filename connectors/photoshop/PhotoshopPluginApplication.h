#pragma once

// One filter run of the Photoshop connector: checks the free space, writes
// the exchange files into a private folder, runs the main program in
// Photoshop mode on them, waits for it (behind the progress window when the
// user interface is shown), reads the result back and maps the outcome to a
// classic Mac OS error code for the host plug-in. Lives in the host's
// process: no Qt, and no exception leaves the exported functions.

#include "ConnectorExport.h"

#include <cstdint>
#include <memory>
#include <string>

class CPhotoshopProcessingProgressDialog;
class PhotoshopLogger;

namespace ORVANE_NAMESPACE {
class PhotoshopDataStructure;
}

// The codes doStart returns.
enum PhotoshopResultCode : std::int32_t {
    kResultNoError = 0,
    kResultControlError = -17,   // the main program reported failure, or gave no code
    kResultDiskFull = -34,       // not enough free space for the exchange files
    kResultIOError = -36,        // the exchange files could not be written or read back
    kResultOutOfMemory = -108,   // code 0 without a picture, or an allocation failure
    kResultUserCanceled = -128,  // cancelled, not finished, not started, or unexpected
};

class LNVO3_CONNECTOR_EXPORT CPhotoshopPluginApplication
{
public:
    // An image and the blocks that travel with it.
    struct ImageHolder
    {
        // The host's blocks, not copied and not owned.
        ImageHolder(unsigned char *pixels, std::int32_t width, std::int32_t height, std::int32_t depth,
                    unsigned char *iccProfile, std::uint64_t iccProfileSize, unsigned char *pluginData,
                    std::uint64_t pluginDataSize);
        // A result: takes the pixels over and copies the profile and the
        // plug-in data out of the record.
        ImageHolder(std::unique_ptr<unsigned char[]> pixels, const ORVANE_NAMESPACE::PhotoshopDataStructure &record);
        ~ImageHolder();
        ImageHolder(const ImageHolder &) = delete;
        ImageHolder &operator=(const ImageHolder &) = delete;

        void freePixels();
        void freeIccProfile();

        unsigned char *pixels = nullptr;
        std::uint64_t size = 0; // width x 3 x height x depth / 8, factors below 1 as 0
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t depth = 0;
        unsigned char *iccProfile = nullptr;
        std::uint64_t iccProfileSize = 0;
        unsigned char *pluginData = nullptr;
        std::uint64_t pluginDataSize = 0;
        bool owned = false; // the three blocks are ours (array allocations)
    };

    // The host's buffers must stay valid for the object's whole life.
    CPhotoshopPluginApplication(const std::string &hostVersion, const std::string &imageFileName,
                                const std::string &exif, bool showUI, unsigned char *pixels, std::int32_t width,
                                std::int32_t height, std::int32_t depth, unsigned char *iccProfile,
                                std::uint64_t iccProfileSize, unsigned char *pluginData, std::uint64_t pluginDataSize);
    ~CPhotoshopPluginApplication();
    CPhotoshopPluginApplication(const CPhotoshopPluginApplication &) = delete;
    CPhotoshopPluginApplication &operator=(const CPhotoshopPluginApplication &) = delete;

    // One filter run (host thread); 0 or a PhotoshopResultCode. Never throws.
    std::int32_t start();

    // Runs the main program on the settings file and waits for it (worker
    // thread), then ends `dialog` when one is given. `log` may be null.
    static void launchStandalone(const std::string &settingsPath, PhotoshopLogger *log,
                                 CPhotoshopProcessingProgressDialog *dialog);

    // The result when there is one with pixels, else the source.
    const ImageHolder &actualImage() const;
    unsigned char *imageData() const;
    std::uint64_t imageDataSize() const; // also written to the log
    std::int32_t depth() const;
    std::int32_t newWidth() const;
    std::int32_t newHeight() const;
    std::int32_t oldWidth() const;
    std::int32_t oldHeight() const;
    // Frees `*data` when not null (an array the caller owns), then hands out
    // the result's plug-in data, which stays ours; null and 0 without a result.
    void pluginData(unsigned char **data, std::uint64_t *size);
    void deleteImageData();
    void deleteICCProfileData();
    void logString(const std::string &text);

private:
    std::int32_t run();

    std::string m_hostVersion;
    std::string m_imageFileName;
    std::string m_exif;
    bool m_showUI;
    std::unique_ptr<PhotoshopLogger> m_log;
    std::unique_ptr<ImageHolder> m_source;
    std::unique_ptr<ImageHolder> m_result;
};
