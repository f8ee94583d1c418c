// Reads arbitrary bytes as a configmaster answer under the sample secret; the reader never throws.
#include "Nimbrel/source/appconfiguration/AppConfiguration.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string document;
    hxn::AppConfiguration::ErrorCode code = hxn::AppConfiguration::RequestFailed;
    std::string message;
    (void)hxn::AppConfiguration::readAnswer("secret", body, document, code, message);
    return 0;
}
