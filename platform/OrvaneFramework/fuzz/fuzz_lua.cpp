// The dictionary text arrives over local TCP from another process: any bytes must give a value
// or an error, and what reads must write and read back the same.
#include <OrvaneFramework/LuaSerializer.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    Orvane::LuaSerializer lua;
    const Orvane::Value v = lua.Read(Orvane::LuaName("x"), text);
    if (!v.IsValid())
        return 0;
    std::string again;
    if (!lua.Write("x", v, again))
        std::abort();
    const Orvane::Value back = lua.Read(Orvane::LuaName("x"), again);
    if (!back.IsValid() || back.StringRepr() != v.StringRepr())
        std::abort();
    return 0;
}
