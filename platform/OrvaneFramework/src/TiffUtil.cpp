#include "TiffUtil.h"

#include <cstdio>

namespace Orvane {

int TiffFile::onError(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *self = static_cast<TiffFile *>(user);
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
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, &TiffFile::onError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, &TiffFile::onWarning, this);
    // Hostile files must not make libtiff allocate gigabytes for one tag or strip.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, 1024 * 1024 * 1024);
    m_tif = TIFFOpenExt(path.c_str(), mode, opts);
    TIFFOpenOptionsFree(opts);
    if (!m_tif && m_error.empty())
        m_error = "cannot open the TIFF file";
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
