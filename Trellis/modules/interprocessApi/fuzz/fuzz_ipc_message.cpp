// One received message: decoded, then every value read back.

#include "JSonProtocolData.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Wraps the input without copying it, which works because data outlives every use of bytes in
    // this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const std::unique_ptr<IPC::CProtocolData> decoded(IPC::CJSonProtocolData::fromByteArray(bytes));
    if (!decoded)
        return 0;
    for (const QString &key : decoded->keys()) {
        bool ok = false;
        decoded->value(key, &ok);
    }
    // Encoding again runs the writing side on values that came from the input.
    decoded->toByteArray();
    return 0;
}
