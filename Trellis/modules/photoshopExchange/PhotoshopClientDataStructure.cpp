#include "PhotoshopClientDataStructure.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <signal.h>

namespace ORVANE_NAMESPACE {

namespace {

// A process that has ended but that its parent has not collected yet (a
// zombie, or one being torn down) still answers signal 0: its state in
// /proc tells. Without /proc the probe alone decides.
bool hasEndedUncollected(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char line[512] = {};
    const std::size_t length = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[length] = '\0';
    // "pid (name) state ...": the name may hold anything, so its end is the last ')'.
    const char *end = std::strrchr(line, ')');
    return end && end[1] == ' ' && (end[2] == 'Z' || end[2] == 'X' || end[2] == 'x');
}

} // namespace

PhotoshopClientDataStructure::PhotoshopClientDataStructure() = default;
PhotoshopClientDataStructure::~PhotoshopClientDataStructure() = default;

void PhotoshopClientDataStructure::removeFiles()
{
    m_filesRemoved = true;
    removeInputPictureFile();
    if (m_settingsFileName.empty())
        return;
    std::remove(m_settingsFileName.c_str());
    removeEmptyExchangeFolderOf(m_settingsFileName);
}

bool PhotoshopClientDataStructure::serverSideIsActive() const
{
    bool ok = false;
    std::uint64_t pid = std::uint64_t(toValue<std::int64_t>(g_PS_SERVER_PROCESS_ID, &ok));
    if (!ok)
        pid = toValue<std::uint64_t>(g_PS_SERVER_PROCESS_ID, &ok);
    // 0, negative or oversized ids would make kill() address a process group
    // or every process.
    if (!ok || pid == 0 || pid > std::uint64_t(INT_MAX))
        return false;
    if (::kill(pid_t(pid), 0) != 0)
        return errno != ESRCH;
    return !hasEndedUncollected(pid_t(pid));
}

} // namespace ORVANE_NAMESPACE
