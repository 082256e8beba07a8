// Module files and module ids come from downloads.
#include <OrvaneFramework/Calibration.h>

#include <cmath>
#include <cstdlib>
#include <string>

// Runs the same bytes through the module parser and then the id normaliser, aborting when an
// accepted module yields a wild k1 or a non-empty id breaks the path rules.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    Orvane::CalibrationModule *m = new Orvane::CalibrationModule("");
    if (m->LoadFromText(text, std::string())) {
        // A range of 6 to 30 samples 0, 6, 18 and 1e9, so both clamped ends are reached.
        for (double f : {0.0, m->GetFocalMin(), (m->GetFocalMin() + m->GetFocalMax()) / 2, 1e9}) {
            const auto s = m->GetDistortionAt(f);
            if (!std::isfinite(s.k1) || std::fabs(s.k1) > 2)
                std::abort();
        }
    }
    m->Release();
    const std::string id = Orvane::CAFList::NormalizeCAFId(text);
    if (!id.empty() && (id.find('/') != std::string::npos || id.find("..") != std::string::npos ||
                        !Orvane::CAFList::IsValidModuleId(id)))
        std::abort();
    return 0;
}
