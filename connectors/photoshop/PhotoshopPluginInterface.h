#pragma once

// The functions the Photoshop filter plug-in calls. Plain unmangled symbols;
// the text parameters are std::string, so the plug-in must be built against
// the same C++ standard library. No exception leaves them. The codes doStart
// returns are PhotoshopResultCode's.
//
// Order: create an object before handing it to the others; doStart before
// the result getters (which answer with the source image until a run
// succeeded); the delete functions once the host has copied the result;
// the object last (deletePhotoshopPluginApplication, the next create, or the
// library's unload).

#include "ConnectorExport.h"
#include "PhotoshopPluginApplication.h"

#include <cstdint>
#include <string>

extern "C" {

// Makes the new object the current one; the previous one is destroyed after.
LNVO3_CONNECTOR_EXPORT CPhotoshopPluginApplication *
createPhotoshopPluginApplication(const std::string &hostVersion, const std::string &imageFileName,
                                 const std::string &exif, bool showUI, unsigned char *pixels, std::int32_t width,
                                 std::int32_t height, std::int32_t depth, unsigned char *iccProfile,
                                 std::uint64_t iccProfileSize, unsigned char *pluginData, std::uint64_t pluginDataSize);
LNVO3_CONNECTOR_EXPORT CPhotoshopPluginApplication *getPhotoshopPluginApplication();
LNVO3_CONNECTOR_EXPORT void deletePhotoshopPluginApplication();

LNVO3_CONNECTOR_EXPORT std::int32_t doStart(CPhotoshopPluginApplication *application);
// The actual image's size; true when it differs from the source's.
LNVO3_CONNECTOR_EXPORT bool getSize(CPhotoshopPluginApplication *application, std::int32_t *width,
                                    std::int32_t *height);
// The actual image's pixels, which stay the object's.
LNVO3_CONNECTOR_EXPORT unsigned char *getImageData(CPhotoshopPluginApplication *application, std::uint64_t *size);
// Frees `*data` when not null (a new[] block of the caller's, never one
// handed out before), then hands out the result's plug-in data.
LNVO3_CONNECTOR_EXPORT void getPluginData(CPhotoshopPluginApplication *application, unsigned char **data,
                                          std::uint64_t *size);
LNVO3_CONNECTOR_EXPORT void deleteImageData(CPhotoshopPluginApplication *application);
LNVO3_CONNECTOR_EXPORT void deleteICCProfileData(CPhotoshopPluginApplication *application);

// One line in the current object's log; nothing without one.
LNVO3_CONNECTOR_EXPORT void logDebugStr(const std::string &text);
LNVO3_CONNECTOR_EXPORT void showAboutDialog();

// Stored for the host plug-in; the library does not read them.
LNVO3_CONNECTOR_EXPORT void setCanFilterStart(bool value);
LNVO3_CONNECTOR_EXPORT bool canFilterStart();
LNVO3_CONNECTOR_EXPORT void setAutomationStarted(bool value);
LNVO3_CONNECTOR_EXPORT bool isAutomationStarted();
}
