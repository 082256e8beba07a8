#pragma once

#include "Object.h"

#include <cstddef>
#include <string>

namespace Orvane {

// An ICC profile, kept byte for byte. Count 1 from `new`; Release() frees.
class ColorSpace : public Object
{
public:
    ColorSpace(const void *iccBytes, size_t count);

    const unsigned char *GetICCProfileData() const;
    size_t GetICCProfileSize() const;
    // Profile description text (lcms2), "" when the bytes are not a readable profile.
    std::string GetDescription() const;
    bool IsValidProfile() const;
    // Writes the bytes once to $XDG_CACHE_HOME/lnvo3/icc/<sha256>.icc (mode 0600) and gives the
    // path; "" when it cannot be written.
    std::string GetICCProfilePath() const;

    // Reads a profile file; null when unreadable or empty. Count 1.
    static ColorSpace *CreateFromFile(const char *utf8Path);

protected:
    ~ColorSpace() override;

private:
    std::string m_bytes;
};

} // namespace Orvane
