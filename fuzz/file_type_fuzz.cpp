// Types arbitrary bytes under a name taken from the input: the first byte (mod 32) is the name's length,
// the name follows, the rest are the stream's bytes. The type must be one of the table and the stream must
// read from where it was before.
#include "Vortel/modules/io/ByteArrayInputStream.h"
#include "Vortel/modules/io/FileType.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1024 * 1024)
        return 0;
    const size_t nameLength = std::min<size_t>(data[0] % 32, size - 1);
    const std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
    const size_t start = 1 + nameLength;
    std::vector<uint8_t> bytes(data + start, data + size);
    const int64_t position = bytes.empty() ? 0 : int64_t(data[0]) % int64_t(bytes.size());
    lang::Ptr<io::InputStream> s(new io::ByteArrayInputStream(std::move(bytes), name));
    s->seek(position, io::InputStream::SEEK_FROM_START);
    const io::FileType type = io::detectFileType(s);
    if (type < 0 || type > io::FILE_TYPE_OGG || s->tell() != position)
        std::abort();
    return 0;
}
