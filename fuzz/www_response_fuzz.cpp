// Reads arbitrary bytes as the header text of a response: the request keeps the text and a header map whose
// names are non-empty and hold no line break or colon, whose values hold no line break, and whose text
// (values joined by commas) is no longer than the header text.
#include "engine/player/web/WWWRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    WWWRequest request;
    WWWRequest::OnResponse(&request, 200, uint64_t(size), text.c_str());
    if (request.GetStatus() != 200)
        std::abort();
    size_t total = 0;
    for (const auto& [name, value] : request.GetResponseHeaders())
    {
        if (name.empty() || name.find_first_of("\r\n:") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            std::abort();
        total += name.size() + value.size();
    }
    if (total > text.size())
        std::abort();
    if (request.GetResponseHeaderText().size() > text.size())
        std::abort();
    return 0;
}
