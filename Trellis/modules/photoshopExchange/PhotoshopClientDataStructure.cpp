#include "PhotoshopClientDataStructure.h"

#include <cerrno>
#include <climits>
#include <cstdio>

#include <signal.h>

namespace ORVANE_NAMESPACE {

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
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

} // namespace ORVANE_NAMESPACE
