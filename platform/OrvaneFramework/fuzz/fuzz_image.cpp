// The browser opens whatever files a folder holds, on scanner threads: no file may crash the
// sniffers, the loaders or the EXIF reader. The first byte picks the file name's extension.
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *const kExtensions[] = {".jpg", ".tif", ".dng", ".nef"};
    const char *tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-image-" + std::to_string(::getpid()) +
                             kExtensions[data[0] % 4];
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    const Orvane::Dictionary options{{Orvane::kImageLoadOptionEXIFData, true},
                                     {Orvane::kImageLoadOptionEXIFMakerNote, true}};
    Orvane::Status st;
    Orvane::GetFileFormat(path.c_str());
    if (Orvane::Image *info = Orvane::LoadInfoImage(path.c_str(), -1, options, st))
        info->Release();
    if (Orvane::Image *full = Orvane::LoadFullImage(path.c_str(), -1, options, st)) {
        // Bounded so that a header's claim of a giant picture does not count as a finding.
        if (static_cast<long long>(full->GetWidth()) * full->GetHeight() <= 4000000)
            full->GetPixelData();
        full->Release();
    }
    Orvane::Exif exif;
    exif.Load(path.c_str(), -1, options, st);
    std::remove(path.c_str());
    return 0;
}
