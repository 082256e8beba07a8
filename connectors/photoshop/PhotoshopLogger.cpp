/*
 * Writes time-stamped lines to a log file in the user's data folder. The constructor opens the
 * file and the destructor closes it, each adding a line of its own through put, where all output
 * ends up. If the file cannot be opened, the handle stays null and put does nothing.
 */
#include "PhotoshopLogger.h"

#include "UserSettings.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <cwchar>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string userDataFolder()
{
    const char *data = std::getenv("XDG_DATA_HOME");
    // A relative value is passed over in favour of HOME: /home/u gives /home/u/.local/share.
    if (data && *data == '/')
        return data;
    const char *home = std::getenv("HOME");
    if (!home || !*home)
        return std::string();
    return std::string(home) + "/.local/share";
}

} // namespace

std::string getLogFilePath(const std::string &name)
{
    const std::string folder = userDataFolder();
    if (folder.empty())
        return std::string();
    return folder + "/Orvane_Labs/Orvane Lineavo 3/Logs/PhotoshopPluginLog-" + name + ".log";
}

bool isPhotoshopLoggerEnabled()
{
    std::string value;
    return readUserSetting("OrvanePSPlugInLogEnabled", &value) && value == "1";
}

PhotoshopLogger *PhotoshopLogger::create(const std::string &name, bool force)
{
    if (!force && !isPhotoshopLoggerEnabled())
        return nullptr;
    return new PhotoshopLogger(name);
}

PhotoshopLogger::PhotoshopLogger(const std::string &name)
    : m_name(name)
{
    const std::string path = getLogFilePath(name);
    if (!path.empty()) {
        // Appending after the truncation: a logger of the same name that is
        // still open (the previous run's, closed after the next one opened)
        // then adds its closing line at the end instead of over our lines.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_file = ::fdopen(fd, "a");
            // When fdopen fails the descriptor is still ours to close; after success fclose closes
            // it.
            if (!m_file)
                ::close(fd);
        }
    }
    put("---Photoshop " + m_name + " Logger started---");
}

PhotoshopLogger::~PhotoshopLogger()
{
    put("---Photoshop " + m_name + " Logger stopped---");
    if (m_file)
        std::fclose(m_file);
}

void PhotoshopLogger::put(const std::string &text)
{
    // Held from the time stamp to the flush, so lines from two threads cannot mix.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_file)
        return;
    std::fprintf(m_file, "%lld: ", static_cast<long long>(std::time(nullptr)));
    // Written by length, so percent signs and null characters in the text go out unchanged.
    std::fwrite(text.data(), 1, text.size(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

void PhotoshopLogger::put(const std::wstring &text)
{
    // By the process locale; a character it cannot hold becomes "?".
    std::string bytes;
    std::mbstate_t state {};
    char buffer[MB_LEN_MAX];
    for (const wchar_t c : text) {
        const std::size_t n = std::wcrtomb(buffer, c, &state);
        if (n == static_cast<std::size_t>(-1)) {
            bytes.push_back('?');
            // After a failed conversion the state is unspecified, so it is reset before the next
            // character.
            state = std::mbstate_t {};
        } else {
            bytes.append(buffer, n);
        }
    }
    put(bytes);
}
