// Compressed texture bytes as they come from files, decoded on the CPU. Input: format (1 byte, taken
// modulo the table below), width and height (2 bytes each, little-endian, 1 to 256), a rectangle
// (x, y, width, height: 1 byte each), then the level's bytes (at most 256 KiB). The bytes go through
// DecompressToRGBA32 (into a destination of the level's size and into a narrower one), the region
// decompression and the rectangle read; nothing may be read or written outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/textures/TexelAccess.h"
#include "engine/textures/TextureDecompression.h"
#include "engine/textures/TextureFormat.h"
#include "fuzz/QuietLog.h"

namespace
{
constexpr size_t kHeader = 9;
constexpr size_t kMaxPayload = 256 * 1024;
const int32_t kFormats[] = {30, 31, 32, 33, 34, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55,
                            56, 57, 58, 59, 10, 12, 41, 43, 60, 1,  3,  4,  5,  7,  17, 20};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    fuzz::QuietEngineLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader || size - kHeader > kMaxPayload)
        return 0;
    const int32_t format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const int32_t width = 1 + (int32_t)((data[1] | (data[2] << 8)) % 256);
    const int32_t height = 1 + (int32_t)((data[3] | (data[4] << 8)) % 256);
    const int32_t rx = data[5] % (width + 2) - 1, ry = data[6] % (height + 2) - 1;
    const int32_t rw = 1 + data[7] % 16, rh = 1 + data[8] % 16;
    // The payload in a buffer of exactly its size, so a read past it is caught.
    std::vector<uint8_t> payload(data + kHeader, data + size);
    const uint8_t* bytes = payload.empty() ? nullptr : payload.data();

    std::vector<uint8_t> full((size_t)width * height * 4);
    DecompressToRGBA32(format, width, height, bytes, payload.size(), width, height, full.data());
    const int32_t narrowWidth = width > 1 ? width / 2 : 1, shortHeight = height > 1 ? height - 1 : 1;
    std::vector<uint8_t> narrow((size_t)narrowWidth * shortHeight * 4);
    DecompressToRGBA32(format, width, height, bytes, payload.size(), narrowWidth, shortHeight, narrow.data());

    DecompressedRegion region =
        DecompressImageRegion(bytes, payload.size(), width, height, format, rx, ry, rw, rh);
    if (region.pixels != nullptr)
    {
        volatile uint8_t sink = region.pixels[((size_t)region.rows * region.rowLength - 1) * 4];
        (void)sink;
        LabeledFree(region.pixels, kMemTempAlloc);
    }
    std::vector<ColorRGBAf> colours((size_t)rw * rh);
    GetImagePixels(bytes, payload.size(), width, height, format, rx, ry, rw, rh, colours.data());
    std::vector<ColorRGBA32> colours32((size_t)rw * rh);
    GetImagePixels32(bytes, payload.size(), width, height, format, rx, ry, rw, rh, colours32.data());
    SampleImageBilinear(bytes, payload.size(), width, height, format, (data[0] & 0x80) != 0, rx / 7.0f,
                        ry / 5.0f);
    return 0;
}
