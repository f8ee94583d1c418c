// Reads arbitrary bytes as a product: either refused with a JSON error (a required member missing or of
// another kind) or a product whose own JSON form reads back to the same form.
#include "Nimbrel/source/catalog/Product.h"
#include "Vortel/modules/util/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    try
    {
        const hxn::Payment::Product product(std::string(reinterpret_cast<const char*>(data), size));
        const std::string json = product.toJson();
        if (hxn::Payment::Product(json).toJson() != json)
            std::abort();
    }
    catch (const util::JSON::JSONException&)
    {
    }
    return 0;
}
