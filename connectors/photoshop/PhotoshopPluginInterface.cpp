/*
 * Offers a flat set of functions over one current application object, which a global unique_ptr
 * owns. The create function installs it and returns its address; the host passes that pointer to
 * the run, result and delete calls, which forward to the object and accept null. logDebugStr and
 * deletePhotoshopPluginApplication take no pointer and act on the current object. Calls that could
 * throw on their way go through guarded, which swallows the exception and gives a fallback value
 * where one is needed.
 */
#include "PhotoshopPluginInterface.h"

#include "PhotoshopDialogs.h"

#include <atomic>
#include <memory>
#include <new>

namespace {

// The host calls these from its own thread; nothing here is made for two
// threads at once, apart from the two flags.
std::unique_ptr<CPhotoshopPluginApplication> g_PhotoshopPluginApplication;
std::atomic<bool> g_canFilterStart {false};
std::atomic<bool> g_AutomationStarted {false};

// Runs `body`, turning any exception into `fallback`.
template <class T, class Body>
T guarded(T fallback, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

template <class Body>
void guarded(Body body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

} // namespace

CPhotoshopPluginApplication *createPhotoshopPluginApplication(const std::string &hostVersion,
                                                             const std::string &imageFileName,
                                                             const std::string &exif, bool showUI,
                                                             unsigned char *pixels, std::int32_t width,
                                                             std::int32_t height, std::int32_t depth,
                                                             unsigned char *iccProfile, std::uint64_t iccProfileSize,
                                                             unsigned char *pluginData, std::uint64_t pluginDataSize)
{
    // The type is spelled out because a bare nullptr would make T std::nullptr_t, to which the
    // returned pointer does not convert.
    return guarded<CPhotoshopPluginApplication *>(nullptr, [&] {
        std::unique_ptr<CPhotoshopPluginApplication> created(
            new CPhotoshopPluginApplication(hostVersion, imageFileName, exif, showUI, pixels, width, height, depth,
                                            iccProfile, iccProfileSize, pluginData, pluginDataSize));
        // The new object is complete before the swap, so a constructor that throws leaves the
        // current one untouched and the caller gets null.
        g_PhotoshopPluginApplication.swap(created);
        return g_PhotoshopPluginApplication.get(); // `created`, now the previous one, goes here
    });
}

CPhotoshopPluginApplication *getPhotoshopPluginApplication() { return g_PhotoshopPluginApplication.get(); }

void deletePhotoshopPluginApplication()
{
    guarded([] { g_PhotoshopPluginApplication.reset(); });
}

std::int32_t doStart(CPhotoshopPluginApplication *application)
{
    if (!application)
        return kResultUserCanceled;
    // Needs no guard, as start turns its exceptions into codes itself.
    return application->start();
}

bool getSize(CPhotoshopPluginApplication *application, std::int32_t *width, std::int32_t *height)
{
    if (!application)
        return false;
    const std::int32_t w = application->newWidth();
    const std::int32_t h = application->newHeight();
    if (width)
        *width = w;
    if (height)
        *height = h;
    // A 4 x 3 source with a 3 x 2 result gives true. Without a result both pairs come from the
    // source, so the answer is false.
    return w != application->oldWidth() || h != application->oldHeight();
}

unsigned char *getImageData(CPhotoshopPluginApplication *application, std::uint64_t *size)
{
    if (!application) {
        if (size)
            *size = 0;
        return nullptr;
    }
    return guarded<unsigned char *>(nullptr, [&] {
        // Asking for the size also writes a log line, which can throw; hence the guard around a
        // plain getter.
        const std::uint64_t bytes = application->imageDataSize();
        if (size)
            *size = bytes;
        return application->imageData();
    });
}

void getPluginData(CPhotoshopPluginApplication *application, unsigned char **data, std::uint64_t *size)
{
    if (application) {
        application->pluginData(data, size);
        return;
    }
    // Keeps the same contract without an object: the caller's array is freed and both outputs are
    // cleared.
    if (data) {
        delete[] *data;
        *data = nullptr;
    }
    if (size)
        *size = 0;
}

void deleteImageData(CPhotoshopPluginApplication *application)
{
    if (application)
        application->deleteImageData();
}

void deleteICCProfileData(CPhotoshopPluginApplication *application)
{
    if (application)
        application->deleteICCProfileData();
}

void logDebugStr(const std::string &text)
{
    guarded([&] {
        if (g_PhotoshopPluginApplication)
            g_PhotoshopPluginApplication->logString(text);
    });
}

void showAboutDialog()
{
    guarded([] { CPhotoshopAboutDialog().exec(); });
}

void setCanFilterStart(bool value) { g_canFilterStart = value; }
bool canFilterStart() { return g_canFilterStart; }
void setAutomationStarted(bool value) { g_AutomationStarted = value; }
bool isAutomationStarted() { return g_AutomationStarted; }
