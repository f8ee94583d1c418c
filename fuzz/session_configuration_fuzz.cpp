// Reads arbitrary bytes as a configuration response: values, or hxn::Exception for a member it cannot
// hold, or the JSON reader's exception; a value set that reads must read again from its own JSON.
#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/core/Exception.h"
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
        const auto values =
            hxn::Configuration::parseBody(std::string(reinterpret_cast<const char*>(data), size));
        util::JSON config(util::JSON::Type::Object);
        for (const auto& [name, value] : values)
            config[name] = value;
        util::JSON wrapper(util::JSON::Type::Object);
        wrapper["config"] = config;
        if (hxn::Configuration::parseBody(wrapper.toString(false)) != values)
            std::abort();
    }
    catch (const hxn::Exception&)
    {
    }
    catch (const util::JSON::JSONException&)
    {
    }
    return 0;
}
