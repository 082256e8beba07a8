/*
 * Answers two separate questions about memory: whether one full-size picture fits the machine, and
 * when a thumbnail decode may start. The first is worked out afresh at each call from the system's
 * limits. The second goes through one process-wide counter under a mutex: a Reservation adds its
 * bytes, waiting if need be, and its destructor takes them off and wakes the waiters.
 */
#include "DecodeBudget.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace Orvane {

namespace {

unsigned long long readLimit()
{
    unsigned long long limit = std::numeric_limits<unsigned long long>::max();
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        limit = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
    // A cap on the address space also counts what is mapped already (libraries, stacks, arenas).
    struct rlimit rl;
    unsigned long long mapped = 0;
    {
        std::ifstream status("/proc/self/statm");
        unsigned long long sizePages = 0;
        if (status >> sizePages && pageSize > 0)
            mapped = sizePages * static_cast<unsigned long long>(pageSize);
    }
    if (::getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        limit = std::min<unsigned long long>(limit, rl.rlim_cur > mapped ? rl.rlim_cur - mapped : 0);
    if (::getrlimit(RLIMIT_DATA, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        limit = std::min<unsigned long long>(limit, rl.rlim_cur);
    std::ifstream cgroup("/sys/fs/cgroup/memory.max");
    std::string text;
    // "max" means no limit is set. Text that is no number throws in stoull, and the limit found so
    // far stands.
    if (cgroup >> text && text != "max") {
        try {
            limit = std::min(limit, std::stoull(text));
        } catch (const std::exception &) {
        }
    }
    // Dividing first keeps the product from wrapping while the limit is still the largest value.
    // 16 GiB gives 12 GiB.
    return limit / 4 * 3;
}

} // namespace

unsigned long long decodeMemoryLimit() { return readLimit(); }

bool fitsInMemory(unsigned long long width, unsigned long long height, unsigned bytesPerPixel, std::string &error,
                  unsigned long long decoderBytes)
{
    // Floating point, so that huge sides cannot wrap round to a small product. 6000 x 4000 at 3
    // bytes is 72,000,000 bytes, times 2.5 a peak of 180,000,000.
    const long double peak =
        static_cast<long double>(width) * height * bytesPerPixel * kFullOpenPeakFactor + decoderBytes;
    if (peak > static_cast<long double>(decodeMemoryLimit())) {
        error = "the image is too large";
        return false;
    }
    return true;
}

DecodeBudget &DecodeBudget::instance()
{
    static DecodeBudget budget;
    return budget;
}

size_t DecodeBudget::inUse()
{
    DecodeBudget &b = instance();
    std::lock_guard<std::mutex> l(b.m_lock);
    return b.m_used;
}

DecodeBudget::Reservation::Reservation(size_t bytes)
{
    if (bytes == 0) {
        m_empty = true;
        return;
    }
    // Waiting would never end here. m_bytes stays 0 and m_empty false, which makes ok() false.
    if (bytes > kBytes)
        return;
    DecodeBudget &b = instance();
    std::unique_lock<std::mutex> l(b.m_lock);
    b.m_freed.wait(l, [&] { return b.m_used + bytes <= kBytes; });
    b.m_used += bytes;
    m_bytes = bytes;
}

DecodeBudget::Reservation::~Reservation()
{
    if (m_bytes == 0)
        return;
    DecodeBudget &b = instance();
    {
        std::lock_guard<std::mutex> l(b.m_lock);
        b.m_used -= m_bytes;
    }
    // All of them, because waiters ask for different sizes and the one woken alone might still not
    // fit.
    b.m_freed.notify_all();
}

} // namespace Orvane
