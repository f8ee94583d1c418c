// Reads arbitrary bytes as a JSON object of variants: never throws, and every entry converts back to JSON.
#include "Nimbrel/source/core/Variant.h"
#include "Vortel/modules/util/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const hxn::VariantMap map =
        hxn::Utils::jsonToMapOfVariant(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& [key, value] : map)
        if (value.getType() == hxn::Variant::NONE)
            std::abort();
    const std::string text = hxn::Utils::variantMapToJson(map).toString(false);
    if (hxn::Utils::jsonToMapOfVariant(text).size() != map.size())
        std::abort();
    return 0;
}
