/*
 * Opens libtiff handles on file descriptors and gathers libtiff's errors in a string. Opening by
 * path obtains a descriptor and hands it to openDescriptor, which registers the object itself as
 * the handlers' user data, so errors raised later through the handle land in the same string. Each
 * open first closes the handle held before it and clears the old error.
 */
#include "TiffUtil.h"

#include "FileUtil.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Orvane {

int TiffFile::onError(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *self = static_cast<TiffFile *>(user);
    // The first message is kept until the string is cleared; its text is cut at 511 bytes.
    if (self && self->m_error.empty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        self->m_error = std::string(module ? module : "libtiff") + ": " + buf;
    }
    return 1; // handled: keep it off stderr
}

int TiffFile::onWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

bool TiffFile::open(const std::string &path, const char *mode)
{
    close();
    m_error.clear();
    const int fd = mode[0] == 'r' ? File::openForReading(path)
                                  : ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_error = "cannot open the TIFF file";
        return false;
    }
    return openDescriptor(fd, path, mode);
}

bool TiffFile::openDescriptor(int fd, const std::string &name, const char *mode)
{
    close();
    m_error.clear();
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, &TiffFile::onError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, &TiffFile::onWarning, this);
    // Hostile files must not make libtiff allocate gigabytes for one tag or strip.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, 1024 * 1024 * 1024);
    m_tif = TIFFFdOpenExt(fd, name.c_str(), mode, opts);
    // libtiff copies the options while opening, so they are freed on success and failure alike.
    TIFFOpenOptionsFree(opts);
    if (!m_tif) {
        ::close(fd);
        if (m_error.empty())
            m_error = "cannot open the TIFF file";
    }
    return m_tif != nullptr;
}

void TiffFile::close()
{
    if (m_tif) {
        TIFFClose(m_tif);
        m_tif = nullptr;
    }
}

} // namespace Orvane
