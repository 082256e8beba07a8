#pragma once
// libtiff handles that report errors to a string instead of stderr.

#include <string>
#include <tiffio.h>

namespace Orvane {

class TiffFile
{
public:
    TiffFile() = default;
    TiffFile(const TiffFile &) = delete;
    TiffFile &operator=(const TiffFile &) = delete;
    ~TiffFile() { close(); }

    // mode "r..." (a regular file only, see File::openForReading) or "w"/"w8" (BigTIFF).
    bool open(const std::string &path, const char *mode);
    // Takes over `fd` (closed with the handle, or at once when the open fails).
    bool openDescriptor(int fd, const std::string &name, const char *mode);
    void close();
    TIFF *get() const { return m_tif; }
    const std::string &lastError() const { return m_error; }
    void clearError() { m_error.clear(); }

    static int onError(TIFF *, void *user, const char *module, const char *fmt, va_list ap);
    static int onWarning(TIFF *, void *, const char *, const char *, va_list);

private:
    TIFF *m_tif = nullptr;
    std::string m_error;
};

} // namespace Orvane
