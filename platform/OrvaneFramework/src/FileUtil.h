#pragma once
// File helpers: bounded reads that never block on special files, private folders, and writes
// through an unpredictable temporary file + rename.

#include <cstddef>
#include <string>

namespace Orvane {
namespace File {

// $XDG_CACHE_HOME, else $HOME/.cache; with neither usable, a fresh private folder of the process
// (never a shared, predictable one under /tmp).
std::string cacheDir();
// Opens an outside file for reading: a FIFO or device neither blocks nor is read, only a
// regular file is accepted. A descriptor (close-on-exec, blocking reads) or -1.
int openForReading(const std::string &path);
// "/proc/self/fd/<fd>": the already checked file, for libraries that insist on a path.
std::string descriptorPath(int fd);
// False when the file cannot be read or is larger than maxBytes.
bool readAll(const std::string &path, std::string &out, size_t maxBytes);
// Reads up to maxBytes from the start of the file.
bool readHead(const std::string &path, std::string &out, size_t maxBytes);
// Creates missing folders with `mode`; an existing folder (or parent) that another user owns or
// can write to is refused.
bool makeDirs(const std::string &dir, unsigned mode);
bool writeAtomically(const std::string &path, const std::string &bytes, unsigned mode);

// A new file with a unique name next to `path`, created exclusively (never through a link)
// with mode 0600. Write through `fd`, then commit or discard it. The name, ".<name>.<pid>.XXXXXX",
// tells which process made it.
struct TempFile
{
    int fd = -1;
    std::string path;
};
bool createTempFor(const std::string &path, TempFile &temp);
// Removes the temporaries that process `pid` made for `path` and left behind, or with pid 0 those
// of every process no longer running: plain files of this user only. Gives how many.
int removeTempsFor(const std::string &path, long pid);
// fsyncs, gives the file `mode` (or, with mode < 0, the mode of the regular file it replaces,
// else, a link or nothing there, 0666 less the umask), renames it over `path` and fsyncs the folder. Closes the descriptor.
// With `replace` false nothing that stands at `path` (a link too) is replaced, not even at the
// rename: the commit fails with errno EEXIST.
bool commitTemp(TempFile &temp, const std::string &path, int mode = -1, bool replace = true);
// Closes and removes the temporary.
void discardTemp(TempFile &temp);

std::string dirName(const std::string &path);
std::string baseName(const std::string &path);
std::string extension(const std::string &path); // lower-case, without the dot; "" when none
bool exists(const std::string &path);

} // namespace File
} // namespace Orvane
