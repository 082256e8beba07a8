#pragma once
// File helpers: bounded reads, folder creation and writes through a temporary file + rename.

#include <cstddef>
#include <string>

namespace Orvane {
namespace File {

// $XDG_CACHE_HOME, else $HOME/.cache.
std::string cacheDir();
// False when the file cannot be read or is larger than maxBytes.
bool readAll(const std::string &path, std::string &out, size_t maxBytes);
// Reads up to maxBytes from the start of the file.
bool readHead(const std::string &path, std::string &out, size_t maxBytes);
bool makeDirs(const std::string &dir, unsigned mode);
bool writeAtomically(const std::string &path, const std::string &bytes, unsigned mode);
// "<path>.<pid>.tmp" next to the target.
std::string tempPathFor(const std::string &path);
std::string dirName(const std::string &path);
std::string baseName(const std::string &path);
std::string extension(const std::string &path); // lower-case, without the dot; "" when none
bool exists(const std::string &path);

} // namespace File
} // namespace Orvane
