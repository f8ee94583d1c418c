// Runs a script of seeks and reads through TorvoGeoStream over a file and checks each answer against the
// file's bytes. The file lives in the temporary folder for the length of one input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/files/FileAccessor.h"
#include "engine/files/FileSystem.h"
#include "engine/gi/TorvoGeoStream.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;
// Sixteen script words of four bytes each; the rest of the input is the file's body.
constexpr size_t kScriptBytes = 64;

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

const std::string& FilePath()
{
    // The process id keeps fuzzers running side by side off each other's file; within one process
    // each input overwrites the same path.
    static const std::string path = "/tmp/fuzz_gi_geostream_" + std::to_string(::getpid()) + ".bin";
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kScriptBytes || size > kMaxInput)
        return 0;
    static bool created = [] {
        FileSystem::Create();
        return true;
    }();
    (void)created;
    const uint8_t* script = data;
    const uint8_t* body = data + kScriptBytes;
    const size_t bodySize = size - kScriptBytes;
    FILE* f = std::fopen(FilePath().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(body, 1, bodySize, f);
    // Closing flushes the buffered bytes, which must happen before the accessor opens the file.
    std::fclose(f);

    {
        FileAccessor file;
        if (!file.OpenPath(FilePath().c_str(), kFileOpenRead, 3))
            Fail("the file just written does not open");
        gi::TorvoGeoStream stream(file);
        if (stream.GetSize() != int64_t(bodySize))
            Fail("GetSize is not the file's length");
        // The expected offset, kept apart from the stream's own and compared with Tell after each
        // read.
        int64_t position = 0;
        bool ok = true;
        std::vector<uint8_t> buffer;
        for (size_t op = 0; op + 4 <= kScriptBytes; op += 4)
        {
            const uint32_t word = uint32_t(script[op]) | uint32_t(script[op + 1]) << 8 |
                                  uint32_t(script[op + 2]) << 16 | uint32_t(script[op + 3]) << 24;
            if ((word & 3) == 0)
            {
                // Seek anywhere up to two pages past the end.
                position = int64_t((word >> 2) % uint32_t(bodySize + 8193));
                stream.Seek(position);
                continue;
            }
            const size_t elementSize = size_t(1) << ((word & 3) - 1); // 1, 2 or 4
            // Word 43 has low bits 3, so 4-byte elements; 43 >> 2 is 10, 10 / 4 is 2, so count is
            // 3 and n is 12. n stays within 1 to 12000.
            const size_t count = 1 + ((word >> 2) % 12000) / elementSize;
            const size_t n = count * elementSize;
            // Zeroed so that bytes left by an earlier read cannot pass the comparison.
            buffer.assign(n, 0);
            const size_t got = stream.Read(buffer.data(), elementSize, count);
            // A seek may have put position beyond the body, where bodySize - position would wrap;
            // the sum does not.
            const bool fits = uint64_t(position) + n <= bodySize;
            if (got == count)
            {
                // Must come before the memcmp, which would otherwise run past the end of body.
                if (!fits)
                    Fail("a read past the end reported every element");
                if (std::memcmp(buffer.data(), body + position, n) != 0)
                    Fail("a read delivered bytes that are not the file's");
                position += int64_t(n);
            }
            else
            {
                if (fits)
                    Fail("a read inside the file reported fewer elements");
                if (got > count)
                    Fail("a read reported more elements than asked");
                // position stays put, so Tell must not move even if some elements arrived. ok is
                // never set back: the stream must still report failure after later reads,
                // including complete ones that follow a seek.
                ok = false;
            }
            if (stream.Tell() != position)
                Fail("Tell does not follow the reads");
            if (!ok && stream.IsOk())
                Fail("the stream stayed ok after a failed read");
        }
        file.Close();
    }
    std::remove(FilePath().c_str());
    return 0;
}
