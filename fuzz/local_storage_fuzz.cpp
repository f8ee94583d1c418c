// Reads arbitrary bytes as a local storage file: either refused or a text that enciphers back to a file
// of the same length.
#include "Nimbrel/source/session/LocalStorage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    const auto text = hxn::LocalStorage::decipher(bytes);
    if (!text)
        return 0;
    if (text->size() >= size || size - text->size() > 16)
        std::abort();
    if (!text->empty() && hxn::LocalStorage::encipher(*text).size() != size)
        std::abort();
    return 0;
}
