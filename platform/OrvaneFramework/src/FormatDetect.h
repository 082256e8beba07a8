#pragma once

#include "OrvaneFramework/OrvaneTypes.h"

#include <string>

namespace Orvane {

// The content answer for a file whose first bytes (<= 64 KiB) are `head`.
FileFormat detectFormatFromHead(const std::string &path, const std::string &head);
// Formats whose EXIF is that of a raw file (3, 5-15, 18-21, 24, 25).
bool isRawFormat(FileFormat format);

} // namespace Orvane
