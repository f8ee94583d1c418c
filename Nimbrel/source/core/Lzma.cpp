#include "Nimbrel/source/core/Lzma.h"

#include "Vortel/modules/lang/Exception.h"

#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace hxn
{

namespace
{

std::atomic<uint64_t> g_lengthCap{uint64_t(256) << 20};
constexpr size_t kHeaderSize = 13;

void* lzmaAlloc(void*, size_t size)
{
    return std::malloc(size);
}
void lzmaFree(void*, void* address)
{
    std::free(address);
}
ISzAlloc g_lzmaAllocator = {&lzmaAlloc, &lzmaFree};

} // namespace

void setLzmaLengthCap(uint64_t bytes)
{
    g_lengthCap.store(bytes);
}

uint64_t getLzmaLengthCap()
{
    return g_lengthCap.load();
}

std::string compressLzma(const std::string& input)
{
    const size_t n = input.size();
    std::string output(n + n / 3 + 128, '\0');
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = 16384;
    SizeT propsSize = 5;
    SizeT destLen = output.size() - kHeaderSize;
    LzmaEncode(reinterpret_cast<Byte*>(&output[kHeaderSize]), &destLen,
               reinterpret_cast<const Byte*>(input.data()), input.size(), &props,
               reinterpret_cast<Byte*>(&output[0]), &propsSize, 1, nullptr, &g_lzmaAllocator,
               &g_lzmaAllocator);
    uint64_t length = n;
    for (int i = 0; i < 8; ++i)
        output[size_t(5 + i)] = char((length >> (8 * i)) & 0xFF);
    output.resize(kHeaderSize + destLen);
    return output;
}

std::string decompressLzma(const std::string& compressed)
{
    if (compressed.size() < kHeaderSize)
        throw lang::Exception(
            lang::Format("LZMA data too short: {0} bytes", std::to_string(compressed.size())));
    uint64_t length = 0;
    for (int i = 0; i < 8; ++i)
        length |= uint64_t(uint8_t(compressed[size_t(5 + i)])) << (8 * i);
    if (length > g_lengthCap.load())
        throw lang::Exception(
            lang::Format("LZMA stated length {0} is above the limit", std::to_string(length)));
    std::string output(size_t(length), '\0');
    SizeT destLen = output.size();
    SizeT srcLen = compressed.size() - kHeaderSize;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const SRes result = LzmaDecode(reinterpret_cast<Byte*>(output.data()), &destLen,
                                   reinterpret_cast<const Byte*>(compressed.data() + kHeaderSize), &srcLen,
                                   reinterpret_cast<const Byte*>(compressed.data()), 5, LZMA_FINISH_END,
                                   &status, &g_lzmaAllocator);
    if (result != SZ_OK || status != LZMA_STATUS_FINISHED_WITH_MARK || destLen != output.size())
        throw lang::Exception(lang::Format("LZMA data damaged (result {0}, status {1})",
                                           std::to_string(result), std::to_string(int(status))));
    return output;
}

} // namespace hxn
