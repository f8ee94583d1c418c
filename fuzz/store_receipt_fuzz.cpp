// Reads arbitrary bytes as a store app receipt: a receipt that reads is written back to the same bytes, and
// a refused one leaves the output untouched.
#include "platform/store/Receipt.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    store::receipt::Receipt read{"untouched", {}};
    if (!store::receipt::Read(bytes, read))
    {
        if (read.bundleIdentifier != "untouched" || !read.purchases.empty())
            std::abort();
        return 0;
    }
    if (store::receipt::Write(read) != bytes)
        std::abort();
    for (const store::receipt::Purchase& p : read.purchases)
        if (store::receipt::Find(read, p.transactionIdentifier) == nullptr)
            std::abort();
    return 0;
}
