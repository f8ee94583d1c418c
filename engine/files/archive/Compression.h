#pragma once
// The codec interfaces of the archive reader and writer, and the factories that map a compression type of
// the archive format to an implementation. Implementations hold no state; stream states are separate
// objects that the caller keeps.
#include "engine/core/memory/MemoryLabels.h"

#include <cstdint>

class ICompressor
{
public:
    virtual ~ICompressor() {}
    virtual uint32_t GetCompressionType() = 0;
    virtual uint64_t GetMaxCompressedSize(uint64_t inputSize) = 0;
    // On entry *outputSize is the output's capacity, on success the bytes written.
    virtual bool Compress(const void* input, uint64_t inputSize, void* output, uint64_t* outputSize,
                          uint32_t level) = 0;
    virtual bool BeginStream(void** state, uint32_t level) = 0;
    virtual void EndStream(void* state) = 0;
    virtual bool CompressStream(void* state, const void* input, uint64_t* inputSize, void* output,
                                uint64_t* outputSize, bool finish) = 0;
};

class IDecompressor
{
public:
    virtual ~IDecompressor() {}
    virtual uint32_t GetCompressionType() = 0;
    virtual bool Decompress(const void* input, uint64_t* inputSize, void* output, uint64_t* outputSize) = 0;
    // Creates a stream state in *state, or resets the one given.
    virtual bool CreateStream(void** state) = 0;
    virtual void DestroyStream(void* state) = 0;
    virtual bool DecompressStream(void* state, const void* input, uint64_t* inputSize, void* output,
                                  uint64_t* outputSize, bool last) = 0;
};

// Type 2 gives an LZ4 compressor; every other type none.
ICompressor* CreateCompressor(uint32_t compressionType, MemoryLabel label);
// 1 gives the LZMA decoder, 2 and 3 the LZ4 decoder; every other type none.
IDecompressor* CreateDecompressor(uint32_t compressionType, MemoryLabel label);
// Frees an object made by one of the factories with the label it was made with.
void DestroyCompressor(ICompressor* compressor, MemoryLabel label);
void DestroyDecompressor(IDecompressor* decompressor, MemoryLabel label);
