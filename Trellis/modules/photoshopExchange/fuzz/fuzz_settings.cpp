// Any bytes as a settings file: the reader never reads past them, never
// allocates more than they hold, and what it keeps survives a round trip.
#include "PhotoshopDataStructure.h"

#include <cstdlib>

using namespace ORVANE_NAMESPACE;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    std::map<std::string, DataVariant> settings;
    PhotoshopDataStructure::decode(bytes, settings);
    std::map<std::string, DataVariant> again;
    if (!PhotoshopDataStructure::decode(PhotoshopDataStructure::encode(settings), again) || again != settings)
        std::abort();
    return 0;
}
