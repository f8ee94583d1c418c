// Splits arbitrary text as Metal library source, looks up the entry points the device asks for and scans each
// function's bindings: either a refusal with a reason or sections whose names are unique, whose kinds are
// vertex or fragment, and whose bindings lie in their stage's ranges.
#include "platform/metal/Metal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (64u << 10))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<mtl::LibrarySection> sections;
    std::string reason;
    if (!mtl::SplitLibrarySource(text, sections, reason))
    {
        if (reason.empty())
            std::abort();
        return 0;
    }
    for (size_t i = 0; i < sections.size(); ++i)
    {
        const mtl::LibrarySection& s = sections[i];
        if (s.name.empty() || (s.type != 1 && s.type != 2) || s.source.compare(0, 8, "#version") != 0)
            std::abort();
        for (size_t j = i + 1; j < sections.size(); ++j)
            if (sections[j].name == s.name)
                std::abort();
        std::vector<mtl::LibraryBinding> bindings;
        std::string why;
        if (!mtl::ScanLibraryBindings(s, bindings, why))
        {
            if (why.empty())
                std::abort();
            continue;
        }
        for (const mtl::LibraryBinding& b : bindings)
        {
            const uint32_t low = s.type == 1 ? 0 : 16;
            const uint32_t high = s.type == 1 ? 15 : (b.texture ? 31 : 46);
            if (b.binding < low || b.binding > high)
                std::abort();
        }
    }
    // The entry points the device asks for by name.
    for (const char* entry : {"xlatMtlMain", "xlatMtlMain_vert", "xlatMtlMain_frag"})
        for (const mtl::LibrarySection& s : sections)
            if (s.name == entry && s.source.empty())
                std::abort();
    return 0;
}
