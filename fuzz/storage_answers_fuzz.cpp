// Reads arbitrary bytes as storage answers and their values; every failure is an hxn::Exception with code
// -2, and no stated length makes the decoder allocate more than the cap.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/storage/StorageFormats.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
template <class Call> void expectInvalidResponse(Call call)
{
    try
    {
        call();
    }
    catch (const hxn::Exception& e)
    {
        if (e.getErrorCode() != -2)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string body(reinterpret_cast<const char*>(data), size);
    expectInvalidResponse([&] { (void)hxn::StorageJsonParser::parseSetResponse(body); });
    expectInvalidResponse(
        [&]
        {
            const auto [hash, value] = hxn::StorageJsonParser::parseGetResponse(body);
            (void)hxn::storage::decodeValue(value, hxn::StorageJsonParser::parseEncoding(body));
        });
    expectInvalidResponse(
        [&]
        {
            for (const auto& [account, state] : hxn::StorageJsonParser::parseQueryResponse(body))
                (void)hxn::storage::decodeValue(state.value, state.encoding);
        });
    // The bytes themselves as a stored value.
    expectInvalidResponse([&] { (void)hxn::storage::decodeValue(body, "SDKv2"); });
    return 0;
}
