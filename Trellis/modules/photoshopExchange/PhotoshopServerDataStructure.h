#pragma once

// The connector's side of the Photoshop exchange record.

#include "PhotoshopDataStructure.h"

namespace ORVANE_NAMESPACE {

class PhotoshopServerDataStructure : public PhotoshopDataStructure
{
public:
    // A new settings file name in `folder` and "serverPID" = this process.
    explicit PhotoshopServerDataStructure(const std::string &folder);
    // Deletes the picture file; the settings file is the caller's to remove.
    ~PhotoshopServerDataStructure() override;

    // As the base, and "exitCode" = -1 when the settings cannot be read.
    bool deserialize(std::unique_ptr<unsigned char[]> *pixels = nullptr) override;
    // The picture comes back only with "exitCode" 0 (an int32).
    bool canLoadSerializedImage() const override;

    // "" for an empty folder, else the folder, one "/" and a new UUID.
    static std::string createSettingsFileName(const std::string &folder);
    // A random (version 4) UUID, 36 characters with hyphens.
    static std::string newUUID();
};

} // namespace ORVANE_NAMESPACE
