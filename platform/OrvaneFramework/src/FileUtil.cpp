#include "FileUtil.h"

#include "TextUtil.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvane {
namespace File {

std::string cacheDir()
{
    const char *xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/')
        return xdg;
    const char *home = std::getenv("HOME");
    if (home && *home == '/' && std::strcmp(home, "/") != 0)
        return std::string(home) + "/.cache";
    // No home: "/tmp/.cache" would be shared with (and plantable by) every user.
    static std::once_flag once;
    static std::string fresh;
    std::call_once(once, [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/lnvo3-cache-XXXXXX";
        if (::mkdtemp(&pattern[0]))
            fresh = pattern;
    });
    return fresh;
}

int openForReading(const std::string &path)
{
    // Non-blocking open: opening a FIFO without a writer would wait for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

static bool readImpl(const std::string &path, std::string &out, size_t maxBytes, bool failWhenLarger)
{
    out.clear();
    const int fd = openForReading(path);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || (failWhenLarger && static_cast<unsigned long long>(st.st_size) > maxBytes)) {
        ::close(fd);
        return false;
    }
    char buf[65536];
    while (out.size() < maxBytes) {
        const size_t want = std::min(sizeof buf, maxBytes - out.size());
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool readAll(const std::string &path, std::string &out, size_t maxBytes) { return readImpl(path, out, maxBytes, true); }
bool readHead(const std::string &path, std::string &out, size_t maxBytes) { return readImpl(path, out, maxBytes, false); }

// A folder another user could plant files in or swap: owned by someone else, or writable by
// others without being a root-owned sticky folder such as /tmp.
static bool isSafeFolder(const struct stat &st, bool leaf)
{
    if (!S_ISDIR(st.st_mode))
        return false;
    const uid_t me = ::geteuid();
    if (leaf)
        return st.st_uid == me && (st.st_mode & 022) == 0;
    if (st.st_uid != me && st.st_uid != 0)
        return false;
    return (st.st_mode & 022) == 0 || (st.st_uid == 0 && (st.st_mode & S_ISVTX));
}

static bool makeDirsImpl(const std::string &dir, unsigned mode, bool leaf)
{
    // stat, not lstat: a link such as ~/.cache -> elsewhere is the user's own choice; the
    // folder it leads to is checked.
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0)
        return isSafeFolder(st, leaf);
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirsImpl(dir.substr(0, slash), mode, false))
        return false;
    if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    return ::stat(dir.c_str(), &st) == 0 && isSafeFolder(st, true);
}

bool makeDirs(const std::string &dir, unsigned mode)
{
    if (dir.empty())
        return false;
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/')
        d.pop_back();
    return makeDirsImpl(d, mode, true);
}

static bool writeFully(int fd, const char *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool createTempFor(const std::string &path, TempFile &temp)
{
    temp = TempFile();
    std::string pattern = dirName(path) + "/." + baseName(path) + "." + std::to_string(::getpid()) + ".XXXXXX";
    // mkostemp: O_CREAT | O_EXCL (so never through a planted link), mode 0600.
    const int fd = ::mkostemp(&pattern[0], O_CLOEXEC);
    if (fd < 0)
        return false;
    temp.fd = fd;
    temp.path = pattern;
    return true;
}

// The pid in a temporary's name for `path`, or 0 when `name` is no such temporary.
static long tempOwner(const std::string &name, const std::string &base)
{
    const std::string prefix = "." + base + ".";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    size_t at = prefix.size();
    long pid = 0;
    for (; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])); ++at) {
        if (pid > 99999999)
            return 0;
        pid = pid * 10 + (name[at] - '0');
    }
    // mkostemp's six letters and digits end the name.
    if (at == prefix.size() || at >= name.size() || name[at] != '.' || name.size() - at - 1 != 6)
        return 0;
    for (size_t i = at + 1; i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return 0;
    }
    return pid;
}

static bool isRunning(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

int removeTempsFor(const std::string &path, long pid)
{
    const std::string folder = dirName(path);
    const std::string base = baseName(path);
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const long owner = tempOwner(name, base);
        if (owner <= 0 || (pid > 0 ? owner != pid : isRunning(owner)))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

static unsigned currentUmask()
{
    // Read from /proc: umask() itself would change it under other threads' feet.
    std::string status;
    if (readHead("/proc/self/status", status, 4096)) {
        const size_t at = status.find("Umask:");
        if (at != std::string::npos)
            return static_cast<unsigned>(std::strtoul(status.c_str() + at + 6, nullptr, 8)) & 0777u;
    }
    return 022;
}

// Renames `from` to `to` unless something stands at `to`: in one step where the file system
// can (renameat2), else through a hard link, else by taking the name with an empty file created
// exclusively and renaming over that one. False with errno EEXIST when `to` is taken.
static bool renameNoReplace(const std::string &from, const std::string &to)
{
#if defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
#endif
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    const int error = errno;
    ::unlink(to.c_str());
    errno = error;
    return false;
}

bool commitTemp(TempFile &temp, const std::string &path, int mode, bool replace)
{
    if (temp.fd < 0)
        return false;
    if (mode < 0) {
        // lstat: the rename replaces a link, not its target, so a link (perhaps planted, to a
        // world-writable file) lends no mode; the new file gets the default one.
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            mode = static_cast<int>(st.st_mode & 0777);
        else
            mode = static_cast<int>(0666u & ~currentUmask());
    }
    bool ok = ::fchmod(temp.fd, static_cast<mode_t>(mode)) == 0;
    ok = ::fsync(temp.fd) == 0 && ok;
    ok = ::close(temp.fd) == 0 && ok;
    temp.fd = -1;
    if (ok)
        ok = replace ? ::rename(temp.path.c_str(), path.c_str()) == 0 : renameNoReplace(temp.path, path);
    if (!ok) {
        const int error = errno;
        ::unlink(temp.path.c_str());
        errno = error;
    }
    temp.path.clear();
    if (!ok)
        return false;
    const int dirFd = ::open(dirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void discardTemp(TempFile &temp)
{
    if (temp.fd >= 0)
        ::close(temp.fd);
    if (!temp.path.empty())
        ::unlink(temp.path.c_str());
    temp = TempFile();
}

bool writeAtomically(const std::string &path, const std::string &bytes, unsigned mode)
{
    TempFile temp;
    if (!createTempFor(path, temp))
        return false;
    if (!writeFully(temp.fd, bytes.data(), bytes.size())) {
        discardTemp(temp);
        return false;
    }
    return commitTemp(temp, path, static_cast<int>(mode & 07777));
}

std::string dirName(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extension(const std::string &path)
{
    const std::string base = baseName(path);
    const size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return std::string();
    return Text::lower(base.substr(dot + 1));
}

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace File
} // namespace Orvane
