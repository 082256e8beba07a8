/*
 * Carries one picture out of the host process to a separate program and back again. start wraps
 * run and turns exceptions into result codes; run writes the source picture and its blocks as a
 * record in a temporary folder, has launchStandalone run the program on a worker thread, and then
 * reads the same record back. Two ImageHolder objects hold the state: the source borrows the
 * host's buffers, the result owns what came back. The getters choose between them through
 * actualImage, so they answer with the source until a run has stored a result, and again once the
 * result's pixels are freed.
 */
#include "PhotoshopPluginApplication.h"

#include "ConnectorPlatform.h"
#include "PhotoshopDialogs.h"
#include "PhotoshopLogger.h"
#include "PhotoshopServerDataStructure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

extern char **environ;

using namespace ORVANE_NAMESPACE;

namespace {

// Room the settings file and the main program need beside the picture.
constexpr std::uint64_t kFreeSpaceMargin = 30000;

// The caller owns the returned block and frees it with delete[]. `size` must not be null. Empty
// input gives null and 0, so pointer and length agree.
unsigned char *copyBlock(const std::string &bytes, std::uint64_t *size)
{
    *size = bytes.size();
    if (bytes.empty())
        return nullptr;
    auto *block = new unsigned char[bytes.size()];
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

std::string temporaryFolder()
{
    const char *tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. The text is used for the log line about a failed folder;
    // the folder itself comes from createPrivateExchangeFolder.
    return tmp && *tmp ? tmp : "/tmp";
}

// The run's private exchange folder, removed with everything in it.
class ExchangeFolder
{
public:
    ExchangeFolder() : m_path(createPrivateExchangeFolder(&m_error)) {}
    ~ExchangeFolder() { removePrivateExchangeFolder(m_path); }
    ExchangeFolder(const ExchangeFolder &) = delete;
    ExchangeFolder &operator=(const ExchangeFolder &) = delete;
    const std::string &path() const { return m_path; }
    const std::string &error() const { return m_error; }

private:
    // Must stay declared before m_path: members are constructed in this order, and m_path's
    // initialiser passes the address of m_error to a function that may write to it.
    std::string m_error;
    std::string m_path;
};

} // namespace

// `owned` keeps its default of false, so the destructor leaves these blocks alone. The size is
// worked out, not passed in: 4 x 3 pixels at 8 bits give 4 x 3 x 3 x 8 / 8 = 36 bytes.
CPhotoshopPluginApplication::ImageHolder::ImageHolder(unsigned char *pixels_, std::int32_t width_,
                                                      std::int32_t height_, std::int32_t depth_,
                                                      unsigned char *iccProfile_, std::uint64_t iccProfileSize_,
                                                      unsigned char *pluginData_, std::uint64_t pluginDataSize_)
    : pixels(pixels_)
    , size(photoshopPictureSize(width_, height_, depth_))
    , width(width_)
    , height(height_)
    , depth(depth_)
    , iccProfile(iccProfile_)
    , iccProfileSize(iccProfileSize_)
    , pluginData(pluginData_)
    , pluginDataSize(pluginDataSize_)
{
}

CPhotoshopPluginApplication::ImageHolder::ImageHolder(std::unique_ptr<unsigned char[]> pixels_,
                                                      const PhotoshopDataStructure &record)
    : size(record.pictureSize())
    , width(record.toValue<std::int32_t>(g_PS_KEY_IMG_WIDTH))
    , height(record.toValue<std::int32_t>(g_PS_KEY_IMG_HEIGHT))
    , depth(record.toValue<std::int32_t>(g_PS_KEY_IMG_DEPTH))
    , owned(true)
{
    // The second copy can throw, and the destructor does not run for a half-built object. Until
    // both copies exist, the profile and the pixels therefore stay with unique_ptrs; the raw
    // members take over at the end, where nothing throws any more.
    std::unique_ptr<unsigned char[]> profile(copyBlock(record.iccProfile(), &iccProfileSize));
    pluginData = copyBlock(record.toValue<PhotoshopByteArray>(g_PS_KEY_PLUGIN_DATA).bytes, &pluginDataSize);
    iccProfile = profile.release();
    pixels = pixels_.release();
}

CPhotoshopPluginApplication::ImageHolder::~ImageHolder()
{
    if (!owned)
        return;
    delete[] pixels;
    delete[] iccProfile;
    delete[] pluginData;
}

void CPhotoshopPluginApplication::ImageHolder::freePixels()
{
    // For an owned holder only, since this would otherwise delete the host's block. Clearing the
    // pointer and the size makes actualImage turn to the source and keeps the destructor from
    // freeing the block twice.
    delete[] pixels;
    pixels = nullptr;
    size = 0;
    width = height = depth = 0;
}

void CPhotoshopPluginApplication::ImageHolder::freeIccProfile()
{
    delete[] iccProfile;
    iccProfile = nullptr;
    iccProfileSize = 0;
}

CPhotoshopPluginApplication::CPhotoshopPluginApplication(const std::string &hostVersion,
                                                         const std::string &imageFileName, const std::string &exif,
                                                         bool showUI, unsigned char *pixels, std::int32_t width,
                                                         std::int32_t height, std::int32_t depth,
                                                         unsigned char *iccProfile, std::uint64_t iccProfileSize,
                                                         unsigned char *pluginData, std::uint64_t pluginDataSize)
    : m_hostVersion(hostVersion)
    , m_imageFileName(imageFileName)
    , m_exif(exif)
    , m_showUI(showUI)
    , m_log(new PhotoshopLogger("OrvanePhotoshop"))
    , m_source(new ImageHolder(pixels, width, height, depth, iccProfile, iccProfileSize, pluginData, pluginDataSize))
{
}

// Defaulted here because the header only declares PhotoshopLogger, and unique_ptr needs the
// complete type to delete it.
CPhotoshopPluginApplication::~CPhotoshopPluginApplication() = default;

std::int32_t CPhotoshopPluginApplication::start()
{
    try {
        return run();
    } catch (const std::bad_alloc &) {
        // Nothing is logged on this path, as building the text could need the memory that has just
        // run out.
        return kResultOutOfMemory;
    } catch (...) {
        // Logging allocates and can throw as well; without the inner try that second exception
        // would leave start.
        try {
            logString("Unhandled exception.");
        } catch (...) {
        }
        return kResultUserCanceled;
    }
}

std::int32_t CPhotoshopPluginApplication::run()
{
    // The files go into a private folder of this run, which the free-space
    // test measures and which is removed, whatever is in it, when we return.
    const ExchangeFolder folder;
    if (folder.path().empty()) {
        logString("Cannot create the exchange folder in " + temporaryFolder() + ": " + folder.error());
        return kResultIOError;
    }
    struct statvfs fs {};
    // Available blocks times the fragment size gives bytes, multiplied in 64 bits. A picture of 36
    // bytes needs 30036, and exactly that much is enough. When statvfs itself fails the run goes
    // on, and a failed write is then reported by serialize.
    if (::statvfs(folder.path().c_str(), &fs) == 0
        && m_source->size + kFreeSpaceMargin > std::uint64_t(fs.f_bavail) * std::uint64_t(fs.f_frsize)) {
        logString("Too small free space!");
        CPhotoshopFreeSpaceErrorDialog().exec();
        return kResultDiskFull;
    }

    const std::string hostName = MacOSCurrentProcessName();
    logString("Image data size: " + std::to_string(m_source->size));
    logString("Source image size: " + std::to_string(m_source->width) + ", " + std::to_string(m_source->height));
    logString("Source image depth: " + std::to_string(m_source->depth));
    logString("Image file name: " + m_imageFileName);
    logString("Host app name: " + hostName);
    logString("Host app version: " + m_hostVersion);

    std::int32_t result = kResultIOError;
    {
        PhotoshopServerDataStructure data(folder.path());
        if (!m_imageFileName.empty())
            data.setValue<std::string>(g_PS_KEY_IMG_FILENAME, m_imageFileName);
        if (!m_exif.empty())
            data.setValue<std::string>(g_PS_KEY_EXIF, m_exif);
        // The length is given explicitly because the block may hold zero bytes, at which a C
        // string would end.
        if (m_source->pluginData && m_source->pluginDataSize != 0)
            data.setValue(g_PS_KEY_PLUGIN_DATA,
                          PhotoshopByteArray {std::string(reinterpret_cast<const char *>(m_source->pluginData),
                                                          std::size_t(m_source->pluginDataSize))});
        data.setValue(g_PS_KEY_SHOWUI, m_showUI);
        data.setValue<std::string>(g_PS_KEY_HOST_APP_NAME, hostName);
        data.setValue<std::string>(g_PS_KEY_HOST_APP_VERSION, m_hostVersion);
        // Stands in the record until the program writes its own code. If the program does not
        // start, crashes or ends without writing, 3 is read back below and the run ends as
        // kResultUserCanceled, not as a success.
        data.setExitCode(3);
        if (m_source->iccProfile && m_source->iccProfileSize != 0)
            data.setValue(g_PS_KEY_ICC_PROFILE,
                          PhotoshopByteArray {std::string(reinterpret_cast<const char *>(m_source->iccProfile),
                                                          std::size_t(m_source->iccProfileSize))});

        if (!data.serialize(m_source->pixels, m_source->width, m_source->height, m_source->depth)) {
            logString("Writing the exchange files failed: " + data.lastError());
            return kResultIOError;
        }
        const bool showUI = data.showUI();
        logString(std::string("data.showUI()") + (showUI ? "true" : "false"));

        const std::string settingsPath = data.settingsFileName();
        PhotoshopLogger *log = m_log.get();
        // The thread gets its own copy of the path but only pointers to the logger and the dialog.
        // Both branches therefore join before those can go away, and before the record is read
        // back.
        if (showUI) {
            CPhotoshopProcessingProgressDialog dialog;
            std::thread worker(&CPhotoshopPluginApplication::launchStandalone, settingsPath, log, &dialog);
            dialog.exec();
            // The worker ends right after ending the dialog; joining keeps
            // the dialog alive until it has let go of it.
            worker.join();
        } else {
            std::thread(&CPhotoshopPluginApplication::launchStandalone, settingsPath, log, nullptr).join();
        }

        std::unique_ptr<unsigned char[]> pixels;
        if (!data.deserialize(&pixels)) {
            logString("deserialization of output data was failed");
            result = kResultIOError;
        } else {
            const int exitCode = data.exitCode();
            logString("exitCode = " + std::to_string(exitCode));
            if (exitCode == -1) {
                logString("result = controlErr;");
                result = kResultControlError;
            } else if (exitCode == 0) {
                if (pixels) {
                    // The holder copies its blocks out of `data`, which must still be alive. It is
                    // complete before reset frees an earlier result, so an exception here leaves
                    // the earlier one in place.
                    m_result.reset(new ImageHolder(std::move(pixels), data));
                    result = kResultNoError;
                } else {
                    if (!data.lastError().empty())
                        logString("No picture came back: " + data.lastError());
                    result = kResultOutOfMemory;
                }
            } else {
                logString("result = userCanceledErr;");
                result = kResultUserCanceled;
            }
        }
    } // the record removes its picture file, the folder the rest
    return result;
}

void CPhotoshopPluginApplication::launchStandalone(const std::string &settingsPath, PhotoshopLogger *log,
                                                   CPhotoshopProcessingProgressDialog *dialog)
{
    // An exception that leaves a thread's function ends the whole process, here the host's, so it
    // has to stop inside.
    try {
        const std::string bundle = MacOSGetMainBundlePath();
        if (!bundle.empty()) {
            std::string program = bundle + kMainProgramRelativePath;
            std::vector<std::string> arguments = {program, "--plugin-name", "photoshop"};
            if (!settingsPath.empty()) {
                arguments.push_back("--process-image");
                arguments.push_back(settingsPath);
            }
            // Filled only once `arguments` has its final size: a growing vector moves its strings,
            // and pointers taken earlier could dangle.
            std::vector<char *> argv;
            for (std::string &argument : arguments)
                argv.push_back(&argument[0]);
            argv.push_back(nullptr);

            pid_t pid = 0;
            // posix_spawn returns the error number instead of setting errno. No shell is involved,
            // so spaces in the paths need no quoting, and the program inherits the host's
            // environment.
            const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
            if (spawned != 0) {
                if (log)
                    log->put("Standalone process - failed to start, error code: " + std::to_string(spawned));
            } else {
                int status = 0;
                pid_t waited = 0;
                do
                    waited = ::waitpid(pid, &status, 0);
                while (waited < 0 && errno == EINTR);
                // Only an abnormal end is logged; an ordinary non-zero exit is not, since the
                // outcome is taken from the record. The number is the raw wait status: death by
                // signal 11 gives 11, or 139 with a core dump.
                if ((waited != pid || !WIFEXITED(status)) && log)
                    log->put("Standalone process - failed to wait of complete, error code: " + std::to_string(status));
            }
        }
    } catch (...) {
        if (log)
            log->put("unhandled exception in standalone launcher");
    }
    // Outside the try, so that it is reached after a failed start or an exception too; otherwise
    // exec would keep the host thread waiting.
    if (dialog)
        dialog->close();
}

const CPhotoshopPluginApplication::ImageHolder &CPhotoshopPluginApplication::actualImage() const
{
    // A result whose pixels were freed no longer counts, though its plug-in data can still be
    // fetched through pluginData.
    if (m_result && m_result->size != 0 && m_result->pixels)
        return *m_result;
    return *m_source;
}

unsigned char *CPhotoshopPluginApplication::imageData() const { return actualImage().pixels; }

std::uint64_t CPhotoshopPluginApplication::imageDataSize() const
{
    const std::uint64_t size = actualImage().size;
    m_log->put("Image data size: " + std::to_string(size));
    return size;
}

std::int32_t CPhotoshopPluginApplication::depth() const { return actualImage().depth; }
std::int32_t CPhotoshopPluginApplication::newWidth() const { return actualImage().width; }
std::int32_t CPhotoshopPluginApplication::newHeight() const { return actualImage().height; }
std::int32_t CPhotoshopPluginApplication::oldWidth() const { return m_source->width; }
std::int32_t CPhotoshopPluginApplication::oldHeight() const { return m_source->height; }

void CPhotoshopPluginApplication::pluginData(unsigned char **data, std::uint64_t *size)
{
    // The caller's old array goes first, and both outputs are cleared before the test for a
    // result, so no stale pointer or length remains. Either argument may be null.
    if (data) {
        delete[] *data;
        *data = nullptr;
    }
    if (size)
        *size = 0;
    if (!m_result)
        return;
    if (data)
        *data = m_result->pluginData;
    if (size)
        *size = m_result->pluginDataSize;
}

void CPhotoshopPluginApplication::deleteImageData()
{
    if (m_result && m_result->owned)
        m_result->freePixels();
}

void CPhotoshopPluginApplication::deleteICCProfileData()
{
    if (m_result && m_result->owned)
        m_result->freeIccProfile();
}

void CPhotoshopPluginApplication::logString(const std::string &text) { m_log->put(text); }
