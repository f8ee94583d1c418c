// Reads arbitrary bytes as a catalog answer: a list of products, or a JSON error; the offline catalog
// takes text that is not JSON as an empty list.
#include "Nimbrel/source/catalog/Catalogs.h"
#include "Vortel/modules/util/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t parsed = 0;
    bool isJson = true;
    try
    {
        parsed = hxn::catalog::parseProducts(util::JSON::parse(text)).size();
    }
    catch (const util::JSON::ParseError&)
    {
        isJson = false;
    }
    catch (const util::JSON::JSONException&)
    {
        parsed = SIZE_MAX;
    }
    try
    {
        const hxn::Catalog offline(text, nullptr);
        const size_t held = offline.getProducts().size();
        if ((!isJson && held != 0) || (isJson && held != parsed))
            std::abort();
    }
    catch (const util::JSON::JSONException&)
    {
        if (!isJson || parsed != SIZE_MAX)
            std::abort();
    }
    return 0;
}
