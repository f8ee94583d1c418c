/*
 * Tests the compressor and decompressor factories and the codecs behind them, for whole buffers
 * and for LZMA streams. Sizes are passed by pointer and work both ways: the caller sets the
 * available input and output, and the call replaces them with what was consumed and produced. They
 * are therefore set again before a call that depends on them. The stream tests keep unconsumed
 * input in a pending buffer and offer it again with the next bytes. Stream states are separate
 * from the decompressor and are destroyed through it while it still exists.
 */
#include "engine/files/archive/Compression.h"
#include "engine/files/archive/tests/ArchiveTestSupport.h"

#include <gtest/gtest.h>

using namespace archivetest;

namespace
{
// Objects go back through the matching destroy function with the same kMemFile label they were
// created with. unique_ptr skips the deleter for null, so a refused type needs no special care.
struct DecompressorDeleter
{
    void operator()(IDecompressor* d) const { DestroyDecompressor(d, kMemFile); }
};
struct CompressorDeleter
{
    void operator()(ICompressor* c) const { DestroyCompressor(c, kMemFile); }
};
typedef std::unique_ptr<IDecompressor, DecompressorDeleter> DecompressorPtr;
typedef std::unique_ptr<ICompressor, CompressorDeleter> CompressorPtr;
} // namespace

TEST(ArchiveCompression, FactoriesMapTypes)
{
    // Type 3 is refused here but accepted by CreateDecompressor below: HC output is ordinary LZ4
    // block data, so it can be read as type 2, which is also the type its decompressor reports.
    for (uint32_t type : {0u, 1u, 3u, 4u, 63u})
        EXPECT_EQ(CreateCompressor(type, kMemFile), nullptr) << type;
    CompressorPtr lz4(CreateCompressor(2, kMemFile));
    ASSERT_NE(lz4, nullptr);
    EXPECT_EQ(lz4->GetCompressionType(), 2u);

    EXPECT_EQ(CreateDecompressor(0, kMemFile), nullptr);
    EXPECT_EQ(CreateDecompressor(4, kMemFile), nullptr);
    DecompressorPtr lzma(CreateDecompressor(1, kMemFile));
    DecompressorPtr hc(CreateDecompressor(3, kMemFile));
    ASSERT_NE(lzma, nullptr);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(lzma->GetCompressionType(), 1u);
    EXPECT_EQ(hc->GetCompressionType(), 2u);
}

TEST(ArchiveCompression, Lz4BoundAndSmallCapacity)
{
    CompressorPtr lz4(CreateCompressor(2, kMemFile));
    EXPECT_EQ(lz4->GetMaxCompressedSize(0), 16u);
    // The bound is size + size / 255 + 16, so 255 gives 255 + 1 + 16 = 272.
    EXPECT_EQ(lz4->GetMaxCompressedSize(255), 272u);
    EXPECT_EQ(lz4->GetMaxCompressedSize(0x7E000000), 0x7E000000u + 0x7E000000u / 255 + 16);
    // 0x7E000000 is the largest input LZ4 accepts; one byte more yields 0 instead of a bound.
    EXPECT_EQ(lz4->GetMaxCompressedSize(0x7E000001), 0u);
    void* state = nullptr;
    EXPECT_FALSE(lz4->BeginStream(&state, 5));

    const Bytes data = RandomData(4096);
    // The buffer is larger than the capacity passed in, and its fill value shows any write at or
    // behind offset 100 without leaving the allocation.
    Bytes out(4200, 0xAB);
    uint64_t size = 100; // far too small for random bytes
    EXPECT_FALSE(lz4->Compress(data.data(), data.size(), out.data(), &size, 5));
    for (size_t i = 100; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xAB) << "wrote past the capacity at " << i;
}

TEST(ArchiveCompression, Lz4RoundTripAndHCReadAsLz4)
{
    const Bytes data = CompressibleData(100000);
    CompressorPtr lz4(CreateCompressor(2, kMemFile));
    // Keeps its worst-case length after compression. Only the first packedSize bytes are the
    // block, so that count, not packed.size(), goes to the decompressor.
    Bytes packed(lz4->GetMaxCompressedSize(data.size()));
    uint64_t packedSize = packed.size();
    ASSERT_TRUE(lz4->Compress(data.data(), data.size(), packed.data(), &packedSize, 5));
    ASSERT_LT(packedSize, data.size());

    DecompressorPtr d(CreateDecompressor(2, kMemFile));
    Bytes out(data.size());
    uint64_t inSize = packedSize, outSize = out.size();
    ASSERT_TRUE(d->Decompress(packed.data(), &inSize, out.data(), &outSize));
    EXPECT_EQ(outSize, data.size());
    EXPECT_EQ(out, data);

    const Bytes hc = Lz4HCCompress(data);
    DecompressorPtr hcd(CreateDecompressor(3, kMemFile));
    inSize = hc.size();
    outSize = out.size();
    // Clears the result of the first round trip, which would otherwise satisfy the comparison even
    // if nothing were written.
    std::fill(out.begin(), out.end(), 0);
    ASSERT_TRUE(hcd->Decompress(hc.data(), &inSize, out.data(), &outSize));
    EXPECT_EQ(out, data);

    // Corrupt input fails instead of writing outside the output.
    Bytes bad = packed;
    bad.resize(packedSize / 2);
    inSize = bad.size();
    outSize = out.size();
    // Either a false return or a shorter output passes; only a success that claims the full length
    // does not.
    EXPECT_FALSE(d->Decompress(bad.data(), &inSize, out.data(), &outSize) && outSize == data.size());
}

TEST(ArchiveCompression, LzmaOneCall)
{
    const Bytes data = CompressibleData(50000);
    const Bytes packed = LzmaCompress(data);
    DecompressorPtr d(CreateDecompressor(1, kMemFile));
    // The stream has no end mark, so the output size, exactly that of the data, tells where
    // decoding ends.
    Bytes out(data.size());
    uint64_t inSize = packed.size(), outSize = out.size();
    ASSERT_TRUE(d->Decompress(packed.data(), &inSize, out.data(), &outSize));
    EXPECT_EQ(outSize, data.size());
    EXPECT_EQ(inSize, packed.size());
    EXPECT_EQ(out, data);

    // One byte short of the 5 property bytes, so the call must fail before any decoding.
    inSize = 4;
    EXPECT_FALSE(d->Decompress(packed.data(), &inSize, out.data(), &outSize));
    Bytes bad = packed;
    // A valid first property byte is below 9 * 5 * 5 = 225; 0xFF is 255.
    bad[0] = 0xFF; // invalid properties
    inSize = bad.size();
    outSize = out.size();
    EXPECT_FALSE(d->Decompress(bad.data(), &inSize, out.data(), &outSize));
}

TEST(ArchiveCompression, LzmaStreamFedOneByteAtATime)
{
    const Bytes data = CompressibleData(20000, 3);
    const Bytes packed = LzmaCompress(data, true);
    DecompressorPtr d(CreateDecompressor(1, kMemFile));
    void* state = nullptr;
    ASSERT_TRUE(d->CreateStream(&state));
    ASSERT_NE(state, nullptr);

    Bytes out(data.size());
    uint64_t produced = 0;
    Bytes pending;
    size_t fed = 0;
    bool sawEarlyFailure = false;
    while (fed < packed.size())
    {
        pending.push_back(packed[fed++]);
        uint64_t inSize = pending.size();
        // May reach 0 while bytes of the end mark are still to be fed; such calls must succeed
        // too.
        uint64_t outSize = out.size() - produced;
        const bool last = fed == packed.size();
        if (!d->DecompressStream(state, pending.data(), &inSize, out.data() + produced, &outSize, last))
        {
            // Only the calls before the 5 property bytes are there may fail.
            ASSERT_LT(fed, 5u);
            // A refused call leaves pending as it is, so the property bytes pile up until the
            // fifth arrives. The flag proves that the short calls were really refused.
            sawEarlyFailure = true;
            continue;
        }
        // Only the consumed bytes go; whatever the decoder left is offered again in front of the
        // next byte.
        pending.erase(pending.begin(), pending.begin() + (ptrdiff_t)inSize);
        produced += outSize;
    }
    EXPECT_TRUE(sawEarlyFailure);
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(out, data);

    // A reset state starts over.
    ASSERT_TRUE(d->CreateStream(&state));
    uint64_t inSize = packed.size(), outSize = out.size();
    ASSERT_TRUE(d->DecompressStream(state, packed.data(), &inSize, out.data(), &outSize, true));
    EXPECT_EQ(outSize, data.size());
    d->DestroyStream(state);
    d->DestroyStream(nullptr);
}

// A damaged stream, fed in the uneven steps that found it, once made the decoder count more input as
// consumed than it had been given and read far outside the input.
TEST(ArchiveCompression, DamagedLzmaStreamFailsInsideItsInput)
{
    // ReadFile returns an empty buffer when the file is missing, so the size check below also
    // catches a wrong data path.
    const Bytes input = ReadFile(TORVO_ARCHIVE_TEST_DATA "/lzma_stream_lookahead.bin");
    ASSERT_GT(input.size(), 1u);
    const uint8_t* data = input.data() + 1; // the first byte chose the target when it was found
    const size_t size = input.size() - 1;
    DecompressorPtr d(CreateDecompressor(1, kMemFile));
    void* state = nullptr;
    ASSERT_TRUE(d->CreateStream(&state));
    Bytes out(1 << 18);
    Bytes pending;
    uint64_t produced = 0;
    size_t fed = 0;
    bool failed = false;
    while (fed < size && produced < out.size())
    {
        // The input sets its own step sizes, from 1 to 64 bytes and capped at what is left: a byte
        // of 0x41 gives 1 + 65 % 64 = 2. This keeps the run repeatable.
        const size_t step = std::min<size_t>(size - fed, 1 + data[fed] % 64);
        pending.insert(pending.end(), data + fed, data + fed + step);
        fed += step;
        uint64_t inSize = pending.size(), outSize = out.size() - produced;
        if (!d->DecompressStream(state, pending.data(), &inSize, out.data() + produced, &outSize,
                                 fed == size))
        {
            // With fewer than 5 bytes pending, a refusal is taken as incomplete properties and
            // more input is fed. From 5 on it is the failure the test waits for.
            if (pending.size() >= 5)
            {
                failed = true;
                break;
            }
            continue;
        }
        // Must come before the erase, which would be undefined with a count beyond the end of
        // pending.
        ASSERT_LE(inSize, pending.size());
        pending.erase(pending.begin(), pending.begin() + (ptrdiff_t)inSize);
        produced += outSize;
    }
    EXPECT_TRUE(failed);
    d->DestroyStream(state);
}

TEST(ArchiveCompression, LzmaStreamRefusesHugeDictionary)
{
    Bytes packed = LzmaCompress(CompressibleData(1000));
    // Bytes 1 to 4 hold the dictionary size, low byte first, so 00 00 00 80 reads as 0x80000000.
    // Byte 0 and the stream stay valid, which leaves the size as the only reason to refuse.
    packed[1] = 0;
    packed[2] = 0;
    packed[3] = 0;
    packed[4] = 0x80; // 2 GiB
    DecompressorPtr d(CreateDecompressor(1, kMemFile));
    void* state = nullptr;
    // Creating the state succeeds because the properties are not known yet; the refusal can come
    // only with the first input.
    ASSERT_TRUE(d->CreateStream(&state));
    Bytes out(2000);
    uint64_t inSize = packed.size(), outSize = out.size();
    EXPECT_FALSE(d->DecompressStream(state, packed.data(), &inSize, out.data(), &outSize, true));
    d->DestroyStream(state);
}
