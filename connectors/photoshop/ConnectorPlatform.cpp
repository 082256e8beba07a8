/*
 * Works out where the connector is installed from the library's own location on disk, then accepts
 * that folder only if the main program is in it. The path comes from the dynamic linker, with
 * links resolved, and is climbed two levels. Nothing is cached, so each lookup checks the disk
 * again, and each failure comes back as an empty string.
 */
#include "ConnectorPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

const char *const kMainBundleIdentifier = "com.orvane.lnvo3.standalone";
const char *const kMainProgramRelativePath = "/bin/OrvaneLineavo3";

namespace {

std::string parentFolder(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::string connectorInstallationFolder()
{
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void *>(&connectorInstallationFolder), &info) == 0 || !info.dli_fname
        || !*info.dli_fname)
        return std::string();
    char *resolved = ::realpath(info.dli_fname, nullptr);
    if (!resolved)
        return std::string();
    const std::string library = resolved;
    std::free(resolved);
    // With /opt/app/lib/x.so the inner call gives /opt/app/lib and the outer one /opt/app.
    return parentFolder(parentFolder(library));
}

std::string MacOSGetBundlePath(const std::string &identifier)
{
    if (identifier != kMainBundleIdentifier)
        return std::string();
    const std::string folder = connectorInstallationFolder();
    if (folder.empty())
        return std::string();
    struct stat st {};
    const std::string program = folder + kMainProgramRelativePath;
    // The regular-file test is needed because a folder can pass X_OK too.
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0)
        return std::string();
    return folder;
}

std::string MacOSGetMainBundlePath() { return MacOSGetBundlePath(kMainBundleIdentifier); }

std::string MacOSCurrentProcessName()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    if (!std::getline(comm, name))
        return std::string();
    return name;
}
