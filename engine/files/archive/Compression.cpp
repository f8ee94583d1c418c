/*
 * Puts the LZ4 and LZMA libraries behind the codec interfaces and picks an implementation by
 * compression type. LZ4 handles whole blocks only and answers false to its stream methods. LZMA is
 * decoded only, either in one call or piece by piece. For the latter the caller gets a state from
 * CreateStream, passes it to each DecompressStream and gives it to DestroyStream. Sizes go in as
 * bytes offered and room available; on success LZMA returns the bytes consumed and produced, by
 * which a streaming caller moves on.
 */
#include "engine/files/archive/Compression.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/memory/LabeledNew.h"

#include <lz4.h>
#include <lzma/LzmaDec.h>

#include <cstring>

namespace
{
class Lz4Compressor final : public ICompressor
{
public:
    uint32_t GetCompressionType() override { return 2; }
    // This is LZ4's own worst-case bound, so an output of this size cannot be too small: 131072
    // bytes need 131072 + 514 + 16 = 131602. The answer 0 means the input exceeds what LZ4 takes
    // in one call.
    uint64_t GetMaxCompressedSize(uint64_t n) override { return n > 0x7E000000ull ? 0 : n + n / 255 + 16; }
    bool Compress(const void* input, uint64_t inputSize, void* output, uint64_t* outputSize,
                  uint32_t) override
    {
        // LZ4 takes int sizes; without this check the casts below could turn a large size
        // negative.
        if (inputSize >= 0x7FFFFFFFull || *outputSize >= 0x7FFFFFFFull)
            return false;
        // LZ4 returns 0 when the result doesn't fit the output, which becomes false with
        // *outputSize 0. The level is ignored.
        const int result =
            LZ4_compress_default((const char*)input, (char*)output, (int)inputSize, (int)*outputSize);
        *outputSize = result > 0 ? (uint64_t)result : 0;
        return result > 0;
    }
    bool BeginStream(void**, uint32_t) override { return false; }
    void EndStream(void*) override {}
    bool CompressStream(void*, const void*, uint64_t*, void*, uint64_t*, bool) override { return false; }
};

class Lz4Decompressor final : public IDecompressor
{
public:
    uint32_t GetCompressionType() override { return 2; }
    bool Decompress(const void* input, uint64_t* inputSize, void* output, uint64_t* outputSize) override
    {
        if (*inputSize > 0x7FFFFFFEull || *outputSize > 0x7FFFFFFEull)
            return false;
        // *inputSize must be the exact compressed size. Malformed data gives a negative result,
        // and a block that decodes to nothing counts as failure too.
        const int result =
            LZ4_decompress_safe((const char*)input, (char*)output, (int)*inputSize, (int)*outputSize);
        *outputSize = result > 0 ? (uint64_t)result : 0;
        return result > 0;
    }
    bool CreateStream(void**) override { return false; }
    void DestroyStream(void*) override {}
    bool DecompressStream(void*, const void*, uint64_t*, void*, uint64_t*, bool) override { return false; }
};

void* LzmaAlloc(void*, size_t size)
{
    return LabeledAllocate(size, 16, kMemFile, 0, "", __LINE__);
}
void LzmaFree(void*, void* address)
{
    if (address != nullptr)
        LabeledFree(address, kMemFile);
}
ISzAlloc s_LzmaAllocator = {LzmaAlloc, LzmaFree};

// 256 MiB; a dictionary of exactly this size is still accepted.
constexpr uint32_t kMaxStreamDictionary = 1u << 28;

struct LzmaStreamState
{
    CLzmaDec decoder;
    // True once the property bytes were read and the decoder owns buffers that must be freed.
    bool initialized;
};

class LzmaDecompressor final : public IDecompressor
{
public:
    uint32_t GetCompressionType() override { return 1; }
    bool Decompress(const void* input, uint64_t* inputSize, void* output, uint64_t* outputSize) override
    {
        // The input begins with the five LZMA property bytes, directly followed by the compressed
        // data, with no size field between.
        if (*inputSize < LZMA_PROPS_SIZE)
            return false;
        SizeT destLen = (SizeT)*outputSize;
        SizeT srcLen = (SizeT)(*inputSize - LZMA_PROPS_SIZE);
        ELzmaStatus status;
        const Byte* bytes = (const Byte*)input;
        // LZMA_FINISH_ANY lets decoding end when the output is full, without requiring an end
        // mark.
        const SRes result = LzmaDecode((Byte*)output, &destLen, bytes + LZMA_PROPS_SIZE, &srcLen, bytes,
                                       LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &s_LzmaAllocator);
        if (result != SZ_OK)
            return false;
        *inputSize = srcLen + LZMA_PROPS_SIZE;
        *outputSize = destLen;
        return true;
    }
    bool CreateStream(void** state) override
    {
        // A given state keeps its own memory and loses only the decoder's buffers, so the next
        // DecompressStream expects property bytes again.
        LzmaStreamState* s = (LzmaStreamState*)*state;
        if (s == nullptr)
        {
            s = (LzmaStreamState*)LabeledAllocate(sizeof(LzmaStreamState), 16, kMemFile, 0, "", __LINE__);
            std::memset(s, 0, sizeof(*s));
            LzmaDec_Construct(&s->decoder);
            *state = s;
        }
        else if (s->initialized)
            LzmaDec_Free(&s->decoder, &s_LzmaAllocator);
        s->initialized = false;
        return true;
    }
    void DestroyStream(void* state) override
    {
        LzmaStreamState* s = (LzmaStreamState*)state;
        if (s == nullptr)
            return;
        // The decoder's buffers go first, because the pointers to them live in the state freed
        // below.
        if (s->initialized)
            LzmaDec_Free(&s->decoder, &s_LzmaAllocator);
        LabeledFree(s, kMemFile);
    }
    bool DecompressStream(void* state, const void* input, uint64_t* inputSize, void* output,
                          uint64_t* outputSize, bool last) override
    {
        LzmaStreamState* s = (LzmaStreamState*)state;
        if (s == nullptr)
            return false;
        // No input is handed on as an empty range, never as a null pointer.
        static const Byte kNoInput = 0;
        const Byte* in = input != nullptr ? (const Byte*)input : &kNoInput;
        const uint64_t available = input != nullptr ? *inputSize : 0;
        uint64_t consumed = 0;
        if (!s->initialized)
        {
            // The first call must bring all five property bytes at once, since nothing is kept
            // from a shorter piece.
            if (available < LZMA_PROPS_SIZE)
                return false;
            // The dictionary size comes from outside bytes: a stream asking for more than any archive of
            // ours needs is refused instead of allocated.
            const uint32_t dictionary =
                (uint32_t)in[1] | ((uint32_t)in[2] << 8) | ((uint32_t)in[3] << 16) | ((uint32_t)in[4] << 24);
            if (dictionary > kMaxStreamDictionary)
                return false;
            LzmaDec_Construct(&s->decoder);
            // Fails on invalid property bytes as well as on lack of memory; initialized stays
            // false then.
            if (LzmaDec_Allocate(&s->decoder, in, LZMA_PROPS_SIZE, &s_LzmaAllocator) != SZ_OK)
                return false;
            LzmaDec_Init(&s->decoder);
            s->initialized = true;
            consumed = LZMA_PROPS_SIZE;
        }
        const uint64_t capacity = *outputSize;
        uint64_t produced = 0;
        // One call may stop early at the end of the decoder's circular dictionary, so it is
        // repeated while there is room.
        while (produced < capacity)
        {
            SizeT destLen = (SizeT)(capacity - produced);
            SizeT srcLen = (SizeT)(available - consumed);
            ELzmaStatus status;
            const SRes result =
                LzmaDec_DecodeToBuf(&s->decoder, (Byte*)output + produced, &destLen, in + consumed, &srcLen,
                                    last ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
            if (result != SZ_OK)
                return false;
            consumed += srcLen;
            produced += destLen;
            // Running out of input is a success too; the caller sees from the returned sizes how
            // far it got.
            if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
                break;
            // Without progress in either direction another round would change nothing and the loop
            // would never end.
            if (srcLen == 0 && destLen == 0)
                break;
        }
        *inputSize = consumed;
        *outputSize = produced;
        return true;
    }
};
} // namespace

ICompressor* CreateCompressor(uint32_t compressionType, MemoryLabel label)
{
    if (compressionType == 2)
        return LabeledNew<Lz4Compressor>(label);
    return nullptr;
}

IDecompressor* CreateDecompressor(uint32_t compressionType, MemoryLabel label)
{
    if (compressionType == 1)
        return LabeledNew<LzmaDecompressor>(label);
    // Type 3 is LZ4 HC, which differs only in how it is compressed, so one decoder reads both;
    // GetCompressionType answers 2 for either.
    if (compressionType == 2 || compressionType == 3)
        return LabeledNew<Lz4Decompressor>(label);
    return nullptr;
}

void DestroyCompressor(ICompressor* compressor, MemoryLabel label)
{
    LabeledDelete(compressor, label);
}

// Stream states are not freed here; pass them to DestroyStream while the decompressor still
// exists.
void DestroyDecompressor(IDecompressor* decompressor, MemoryLabel label)
{
    LabeledDelete(decompressor, label);
}
