/*
 * Turns each message into a UTC-stamped record and appends it to a log file. A write first passes
 * the level filter, is then formatted outside the lock, and goes out under the mutex that also
 * covers switching and syncing the descriptor. While no file is open, records are dropped. Trace
 * objects send their entry and exit lines through the same write path.
 */
#include "FileLogger.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <chrono>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace ORVANE_NAMESPACE {

namespace {

// The order is the ranking: a character's index is its severity, so 'T' is 0 and 'F' is 5.
constexpr char s_levels[] = "TDIWEF";

// Continuation lines of a multi-line text start with this, so every line that
// does not is the start of a record.
constexpr char s_continuation = '\t';

void appendTimeAndThread(std::string &out)
{
    using namespace std::chrono;
    // Seconds and milliseconds come from this one clock reading, so they cannot disagree across a
    // second boundary.
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ [%ld] ",
                                utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                                utc.tm_min, utc.tm_sec, int(millis), long(::gettid()));
    out.append(buffer, std::size_t(n));
}

std::string formatLine(char level, const char *text)
{
    std::string line;
    line.reserve(48 + std::strlen(text));
    appendTimeAndThread(line);
    line += level ? level : '?';
    line += ' ';
    // Trailing line breaks are cut so they don't leave empty continuation lines.
    std::size_t end = std::strlen(text);
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        // The '\r' of a "\r\n" pair is skipped so the pair makes one break: "a\r\nb\n" is stored
        // as "a\n\tb\n".
        if (c == '\r' && i + 1 < end && text[i + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r') {
            line += '\n';
            line += s_continuation;
        } else {
            line += c;
        }
    }
    line += '\n';
    return line;
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        // The kernel may take fewer bytes than asked, so the loop resumes after the part already
        // written.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

class CTrace final : public ILoggerTrace
{
public:
    CTrace(ILoggerInterface *logger, const char *file, const char *function, int line)
        : m_logger(logger)
        , m_function(function ? function : "?")
    {
        const std::string text = "> " + m_function + " (" + (file ? file : "?") + ":" + std::to_string(line) + ")";
        m_logger->write('T', text.c_str());
    }
    ~CTrace() override { m_logger->write('T', ("< " + m_function).c_str()); }

private:
    // Not owned; the logger must outlive the trace, whose destructor still writes through it.
    ILoggerInterface *m_logger;
    std::string m_function;
};

} // namespace

int levelRank(char level)
{
    const char upper = (level >= 'a' && level <= 'z') ? char(level - 'a' + 'A') : level;
    // strchr also matches the terminator, so without the check '\0' would rank 6, above 'F',
    // instead of 1.
    const char *found = upper ? std::strchr(s_levels, upper) : nullptr;
    return found ? int(found - s_levels) : 1; // unknown: like 'D'
}

CFileLogger::CFileLogger()
    : m_minRank(levelRank('D'))
{
}

CFileLogger::~CFileLogger()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CFileLogger::flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        ::fdatasync(m_fd);
}

void CFileLogger::init(const std::string &folder, const std::string &name, char level)
{
    // With an error code the call reports failure without throwing; an unusable folder then shows
    // up when the open fails.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name + ".log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        std::fprintf(stderr, "LoggerDlllnvo3: cannot open %s: %s\n", path.c_str(), std::strerror(errno));

    // A failed open also replaces the previous descriptor, so lines are dropped until a later init
    // succeeds.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_filePath = fd >= 0 ? path : std::string();
    m_minRank = levelRank(level);
}

void CFileLogger::write(char level, const char *text)
{
    if (!text || levelRank(level) < m_minRank)
        return;
    const std::string line = formatLine(level, text);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        writeAll(m_fd, line.data(), line.size());
}

QSharedPointer<ILoggerTrace> CFileLogger::trace(const char *file, const char *function, int line)
{
    return QSharedPointer<ILoggerTrace>(new CTrace(this, file, function, line));
}

std::string CFileLogger::filePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_filePath;
}

} // namespace ORVANE_NAMESPACE
