/*
 * Writes archives with ArchiveStorageWriter or the test builders, reads them back with
 * ArchiveStorageReader and compares the bytes. The writer must be called in order: Initialize,
 * BeginBlock, AddData and AddNode, then Finalize. Offsets passed to Read count in the uncompressed
 * data of all blocks joined together, not in the file. Later tests also watch the fill counter and
 * the number of cached blocks to see which path a read took, run several threads on one reader,
 * and patch stored files to see how damage is contained. A Read that returns true may still
 * deliver fewer bytes than asked, so the returned count is checked as well.
 */
#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/files/archive/tests/ArchiveTestSupport.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/files/tests/FilesTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

using namespace archivetest;
using namespace filestest;

namespace
{
class ArchiveReaderWriterTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Folder = MakeScratchFolder("archive");
    }
    std::string PathOf(const char* name) const { return m_Folder + "/" + name; }

    // Writes data as chunked blocks with one node per entry of sizes.
    bool WriteArchive(const std::string& path, bool atStart, uint32_t type, const Bytes& data, uint64_t chunk,
                      uint32_t* checksum = nullptr, bool web = false)
    {
        // The condition stops at the first failing step, so no later call reaches a writer in a
        // bad state. A single node named data/all covers the entire data, whatever the chunk size.
        ArchiveStorageWriter writer;
        if (!writer.Initialize(path.c_str(), atStart, web) || !writer.BeginBlock(false, type, 5, chunk) ||
            !writer.AddData(data.data(), data.size()) || !writer.AddNode("data/all", 4, 0, data.size()))
            return false;
        return writer.Finalize(checksum);
    }

    // Owns the one reference made by LabeledNew and releases it on every way out, including an
    // ASSERT that leaves the test early. It must not be copied, as both copies would release the
    // same reader. It does not close the file; the tests do that themselves.
    struct ReaderPtr
    {
        ArchiveStorageReader* reader = LabeledNew<ArchiveStorageReader>(kMemFile);
        ~ReaderPtr() { reader->Release(); }
        ArchiveStorageReader* operator->() { return reader; }
    };

    Bytes ReadAll(ArchiveStorageReader* reader, uint64_t offset, uint64_t size)
    {
        Bytes out(size);
        uint64_t got = 0;
        EXPECT_TRUE(reader->Read(offset, size, out.data(), &got));
        // Cutting the result to the delivered count turns a short read into a size mismatch in the
        // caller's comparison instead of leaving trailing zeros.
        out.resize(got);
        return out;
    }

    std::string m_Folder;
};
} // namespace

TEST_F(ArchiveReaderWriterTest, EmptyArchiveIs70Bytes)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Initialize(PathOf("empty.torvo3d").c_str(), false));
    ASSERT_TRUE(writer.BeginBlock(false, 2, 5, 0x20000));
    ASSERT_TRUE(writer.Finalize(nullptr));
    const Bytes file = ReadFile(PathOf("empty.torvo3d"));
    // 46 header bytes plus a 24-byte table: 16 leading zeros, a block count of 0 and a node count
    // of 0. BeginBlock alone, without data, leaves no block record.
    ASSERT_EQ(file.size(), 70u);
    Bytes expected;
    PutString(expected, "TorvoFS");
    PutU32(expected, 6);
    PutString(expected, "5.x.x");
    PutString(expected, "7.3.9w1");
    PutU64(expected, 70);
    PutU32(expected, 24);
    PutU32(expected, 24);
    // 0xC0 is the directory flag 0x40 together with 0x80 for a table at the end. Both table sizes
    // are 24 because the table is stored uncompressed.
    PutU32(expected, 0xC0);
    expected.insert(expected.end(), 16, 0);
    PutU32(expected, 0);
    PutU32(expected, 0);
    EXPECT_EQ(file, expected);
}

TEST_F(ArchiveReaderWriterTest, WriterErrorsAreReported)
{
    {
        LogCapture log;
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Initialize(PathOf("none.torvo3d").c_str(), false));
        // Without BeginBlock, Finalize has no block to finish and fails. Two messages result, the
        // cause first and then the failed final step.
        EXPECT_FALSE(writer.Finalize(nullptr));
        const std::string path = PathOf("none.torvo3d");
        EXPECT_TRUE(
            log.Contains("BeginBlock must be called before adding any data to the archive '" + path + "'!"));
        EXPECT_TRUE(log.Contains("Unable to process final block of to archive file: '" + path + "'"));
    }
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Initialize(PathOf("s.torvo3d").c_str(), false));
    // With the first argument true, compression type 2 is refused while type 0 is accepted on the
    // same writer, so a refused BeginBlock does not spoil the next one.
    EXPECT_FALSE(writer.BeginBlock(true, 2, 5, UINT64_MAX));
    EXPECT_TRUE(writer.BeginBlock(true, 0, 5, UINT64_MAX));

    LogCapture log;
    struct NodeCase
    {
        const char* path;
        uint64_t offset, size;
        bool accepted;
    };
    // Nodes a and b cover 0 to 10 and 10 to 15; touching is allowed. The first c starts at 9, on
    // a's last byte, and is refused, yet its name stays taken, so the second c at 30 fails as a
    // duplicate. An empty node is refused inside b at 12 but accepted at 15, where b ends.
    const NodeCase cases[] = {
        {"a", 0, 10, true},   {"b", 10, 5, true},  {"c", 9, 5, false},  {"c", 30, 5, false},
        {"z0", 12, 0, false}, {"z1", 15, 0, true}, {"a", 40, 1, false},
    };
    for (const NodeCase& c : cases)
        EXPECT_EQ(writer.AddNode(c.path, 0, c.offset, c.size), c.accepted) << c.path << " " << c.offset;
    EXPECT_TRUE(log.Contains("Node 'c' overlaps with existing node 'a' in the archive"));
    EXPECT_TRUE(log.Contains("Node 'c' already exists in the archive"));
}

TEST_F(ArchiveReaderWriterTest, ChunkedLz4BlocksAndIncompressibleBlock)
{
    Bytes data = CompressibleData(300000);
    const Bytes noise = RandomData(0x20000);
    std::copy(noise.begin(), noise.end(), data.begin() + 0x20000); // the second block does not shrink
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Initialize(PathOf("c.torvo3d").c_str(), false));
    ASSERT_TRUE(writer.BeginBlock(false, 2, 5, 0x20000));
    // The data arrives in uneven pieces of 1000 and 299000 bytes, yet blocks are cut at multiples
    // of 0x20000: 131072, 131072 and the remaining 37856. Block borders do not depend on how
    // AddData was called.
    ASSERT_TRUE(writer.AddData(data.data(), 1000));
    ASSERT_TRUE(writer.AddData(data.data() + 1000, data.size() - 1000));
    ASSERT_TRUE(writer.AddNode("n", 4, 0, data.size()));
    ASSERT_TRUE(writer.Finalize(nullptr));
    const auto& blocks = writer.GetBlockTable().blocks;
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].uncompressedSize, 131072u);
    EXPECT_EQ(blocks[1].uncompressedSize, 131072u);
    EXPECT_EQ(blocks[2].uncompressedSize, 37856u);
    EXPECT_EQ(blocks[0].flags, 2);
    EXPECT_LT(blocks[0].compressedSize, blocks[0].uncompressedSize);
    // Random bytes do not get smaller, so the writer keeps this block as it is and sets type 0 for
    // it alone; its neighbours remain type 2.
    EXPECT_EQ(blocks[1].flags, 0);
    EXPECT_EQ(blocks[1].compressedSize, 131072u);
    EXPECT_EQ(ReadFile(PathOf("c.torvo3d")).size(), writer.GetHeader().archiveSize);
}

TEST_F(ArchiveReaderWriterTest, RoundTripsBothLayoutsAndTypes)
{
    const Bytes data = CompressibleData(400000, 5);
    struct Case
    {
        bool atStart;
        uint32_t type;
        uint64_t chunk;
        bool web = false; // stored under "TorvoWeb"
    };
    // The chunk sizes also cover uneven splits: 77777 gives five full blocks and a last one of
    // 11115 bytes, and 1000 gives 400 small ones.
    for (const Case& c :
         {Case{false, 0, 0x20000}, Case{false, 2, 0x20000}, Case{true, 2, 0x20000}, Case{true, 0, 1000},
          Case{false, 2, 77777}, Case{true, 2, 0x20000, true}, Case{false, 0, 1000, true}})
    {
        SCOPED_TRACE(testing::Message() << c.atStart << " " << c.type << " " << c.chunk << " " << c.web);
        const std::string path = PathOf(c.atStart ? "start.torvo3d" : "end.torvo3d");
        // The odd start value shows that Finalize really writes the checksum, even where the
        // answer is 0.
        uint32_t checksum = 12345;
        ASSERT_TRUE(WriteArchive(path, c.atStart, c.type, data, c.chunk, &checksum, c.web));
        // Finalize must leave no .tmp file next to the finished archive.
        EXPECT_FALSE(PathExists(path + ".tmp"));
        const Bytes stored = ReadFile(path);
        const std::string signature = c.web ? "TorvoWeb" : "TorvoFS";
        ASSERT_GT(stored.size(), signature.size());
        // One byte more than the name is compared, so the terminating NUL is checked too.
        EXPECT_EQ(std::string(stored.begin(), stored.begin() + (ptrdiff_t)signature.size() + 1),
                  std::string(signature.c_str(), signature.size() + 1));
        // Only the layout with the tables at the start reports a checksum, and it is taken over
        // the uncompressed data, whatever the compression type.
        EXPECT_EQ(checksum, c.atStart ? (uint32_t)crc32(0, data.data(), (uInt)data.size()) : 0u);
        ReaderPtr reader;
        ASSERT_EQ(reader->Open(path.c_str()), 0);
        // The nodes and sizes read by Open remain usable with the file closed; OpenFile is needed
        // again before reading data.
        reader->CloseFile();
        ASSERT_TRUE(reader->IsDirectoryReady());
        ASSERT_EQ(reader->GetNodes().size(), 1u);
        EXPECT_EQ(reader->GetNodes()[0].path, "data/all");
        EXPECT_EQ(reader->GetDataSize(), data.size());
        ASSERT_TRUE(reader->OpenFile());
        EXPECT_EQ(ReadAll(reader.reader, 0, data.size()), data);
        // Ranges across block boundaries.
        for (uint64_t offset : {c.chunk - 3, 2 * c.chunk - 1, (uint64_t)data.size() - 1})
        {
            const uint64_t n = std::min<uint64_t>(c.chunk + 10, data.size() - offset);
            EXPECT_EQ(ReadAll(reader.reader, offset, n),
                      Bytes(data.begin() + (ptrdiff_t)offset, data.begin() + (ptrdiff_t)(offset + n)));
        }
        // Reading 0 bytes at the end lies outside every block.
        uint64_t got = 7;
        uint8_t byte;
        EXPECT_FALSE(reader->Read(data.size(), 0, &byte, &got));
        reader->CloseFile();
        // Closing the file also has to empty the block cache.
        EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
    }
}

TEST_F(ArchiveReaderWriterTest, EachBlockDecompressedOnceWhenReadAcross)
{
    const Bytes data = CompressibleData(3 * 0x20000, 9);
    const std::string path = PathOf("three.torvo3d");
    ASSERT_TRUE(WriteArchive(path, false, 2, data, 0x20000));
    ReaderPtr reader;
    ASSERT_EQ(reader->Open(path.c_str()), 0);
    // The range cuts into blocks 0 and 2 and covers block 1 completely, so one read mixes partial
    // and whole blocks. Each still counts as one fill.
    EXPECT_EQ(ReadAll(reader.reader, 100, data.size() - 200), Bytes(data.begin() + 100, data.end() - 100));
    EXPECT_EQ(reader->GetBlockFillCount(), 3u);
    // One thread reuses its one idle entry: the last block is still there, the first one is refilled.
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
    ReadAll(reader.reader, 0x20000 * 2 + 5, 10);
    EXPECT_EQ(reader->GetBlockFillCount(), 3u);
    ReadAll(reader.reader, 5, 10);
    EXPECT_EQ(reader->GetBlockFillCount(), 4u);

    // Threads reading the same blocks agree with the data.
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 20; ++i)
                {
                    // A fixed formula spreads the offsets and makes failures repeatable. The
                    // modulus keeps 5000 bytes available after each offset: thread 1 in round 4
                    // gets 426835, which wraps to 38619.
                    const uint64_t offset = (uint64_t)((t * 7919 + i * 104729) % (data.size() - 5000));
                    Bytes out(5000);
                    uint64_t got = 0;
                    // Workers only count mismatches; the check itself happens on the main thread
                    // after all of them are joined, and only then is the file closed.
                    if (!reader->Read(offset, out.size(), out.data(), &got) || got != out.size() ||
                        !std::equal(out.begin(), out.end(), data.begin() + (ptrdiff_t)offset))
                        ++mismatches;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    reader->CloseFile();
}

TEST_F(ArchiveReaderWriterTest, BuilderFixturesOfEveryFormat)
{
    const Bytes a = CompressibleData(150000, 2);
    const Bytes b = CompressibleData(20000, 4);
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    const std::vector<BuilderNode> nodes = {{"a", 0, a.size(), 4}, {"b", a.size(), b.size(), 0}};
    struct Case
    {
        const char* name;
        Bytes file;
    };
    // Each archive may mix compression types, as every block names its own: 1 for LZMA and 3 for
    // LZ4HC here.
    const std::vector<BuilderBlock> lzmaBlocks = {{LzmaCompress(a), (uint32_t)a.size(), 1},
                                                  {Lz4HCCompress(b), (uint32_t)b.size(), 3}};
    // 0x41 combines type 1 with the streamed flag 0x40. One such block holds both nodes, so
    // reaching b means decompressing a first.
    const std::vector<BuilderBlock> streamed = {{LzmaCompress(all, true), (uint32_t)all.size(), 0x41}};
    // The first block claims type 2 but has equal stored and uncompressed sizes, so its bytes have
    // to be taken as they are, not decompressed. The second is streamed with type 0.
    const std::vector<BuilderBlock> rawEqual = {{a, (uint32_t)a.size(), 2}, {b, (uint32_t)b.size(), 0x40}};
    const std::vector<Case> cases = {
        {"lzma + lz4hc", BuildTorvoFS(lzmaBlocks, nodes)},
        {"lz4hc table", BuildTorvoFS(lzmaBlocks, nodes, 3)},
        {"lzma table", BuildTorvoFS(lzmaBlocks, nodes, 1)},
        {"streamed lzma", BuildTorvoFS(streamed, nodes)},
        {"stored equal sizes", BuildTorvoFS(rawEqual, nodes)},
        {"web signature", BuildTorvoFS(lzmaBlocks, nodes, 0, true)},
        {"archive", BuildTorvoArchive(lzmaBlocks, nodes)},
    };
    for (const Case& c : cases)
    {
        const std::string path = PathOf("fixture.bin");
        ASSERT_TRUE(WriteFile(path, c.file));
        ReaderPtr reader;
        ASSERT_EQ(reader->Open(path.c_str()), 0) << c.name;
        ASSERT_TRUE(reader->IsDirectoryReady()) << c.name;
        ASSERT_EQ(reader->GetNodes().size(), 2u) << c.name;
        EXPECT_EQ(reader->GetNodes()[1].path, "b");
        EXPECT_EQ(ReadAll(reader.reader, 0, all.size()), all) << c.name;
        // Back to the start of a streamed block restarts it.
        EXPECT_EQ(ReadAll(reader.reader, 10, 100), Bytes(all.begin() + 10, all.begin() + 110)) << c.name;
        reader->CloseFile();
    }
    // An archive without blocks or nodes is valid: it opens and gives an empty block table.
    const std::vector<BuilderBlock> emptyBlocks;
    ASSERT_TRUE(WriteFile(PathOf("noblocks.bin"), BuildTorvoArchive(emptyBlocks, {})));
    ReaderPtr empty;
    ASSERT_EQ(empty->Open(PathOf("noblocks.bin").c_str()), 0);
    EXPECT_TRUE(empty->GetBlockTable().blocks.empty());
    empty->CloseFile();
}

TEST_F(ArchiveReaderWriterTest, LegacyStreamsFindTheirDirectoryInTheData)
{
    const Bytes level = CompressibleData(300000, 8);
    const Bytes dir = BuildLegacyDirectory({{"CAB-1/level0", level}, {"CAB-1/data.resS", Bytes(33, 9)}});
    for (bool web : {true, false})
    {
        const std::string path = PathOf(web ? "web.bin" : "raw.bin");
        ASSERT_TRUE(WriteFile(path, BuildLegacyStream(web, 3, dir)));
        ReaderPtr reader;
        ASSERT_EQ(reader->Open(path.c_str()), 0);
        // The raw variant can read its directory during Open. In the web variant the directory
        // lies inside the compressed stream, so it is unknown until the data has been read that
        // far.
        EXPECT_EQ(reader->IsDirectoryReady(), !web);
        EXPECT_EQ(reader->HasStreamedCompressedBlocks(), web);
        // Reads in small steps from the start: the directory becomes ready once its bytes are in.
        Bytes collected;
        for (uint64_t offset = 0; offset < dir.size(); offset += 7)
        {
            const Bytes part = ReadAll(reader.reader, offset, std::min<uint64_t>(7, dir.size() - offset));
            collected.insert(collected.end(), part.begin(), part.end());
            // The last offset read is 203, so 30 reads deliver 210 bytes. That is enough for a
            // directory with two short names, though far from the end of the data.
            if (offset > 200)
                break;
        }
        EXPECT_TRUE(reader->IsDirectoryReady());
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        EXPECT_EQ(reader->GetNodes()[0].flags, 4u);
        EXPECT_EQ(reader->GetNodes()[1].flags, 0u);
        // Starts again from 0 after the small reads, so the streamed block has to be restarted for
        // the web variant.
        EXPECT_EQ(ReadAll(reader.reader, 0, dir.size()), dir);
        reader->CloseFile();
    }
}

TEST_F(ArchiveReaderWriterTest, OpenAndReadErrorsAreReported)
{
    const Bytes data = CompressibleData(200000, 6);
    const std::string good = PathOf("good.torvo3d");
    // The tables are placed at the start so that cutting the file short hits them before any data.
    ASSERT_TRUE(WriteArchive(good, true, 2, data, 0x20000));
    const Bytes file = ReadFile(good);
    {
        LogCapture log;
        ReaderPtr reader;
        EXPECT_EQ(reader->Open(PathOf("missing.torvo3d").c_str()), -1);
        EXPECT_TRUE(log.Contains("Unable to open archive file: " + PathOf("missing.torvo3d")));
    }
    {
        Bytes bad = file;
        bad[0] = 'X';
        ASSERT_TRUE(WriteFile(PathOf("bad.bin"), bad));
        LogCapture log;
        ReaderPtr reader;
        EXPECT_EQ(reader->Open(PathOf("bad.bin").c_str()), -1);
        EXPECT_TRUE(log.Contains("Unable to read header from archive file: " + PathOf("bad.bin")));
    }
    // Truncation inside the header or tables answers 1 without a message.
    const size_t tablesEnd = 46 + 20 + 10 * 2 + 4 + 21 + 8;
    for (size_t cut = 0; cut < tablesEnd; cut += 3)
    {
        ASSERT_TRUE(WriteFile(PathOf("cut.bin"), Bytes(file.begin(), file.begin() + (ptrdiff_t)cut)));
        LogCapture log;
        ReaderPtr reader;
        EXPECT_EQ(reader->Open(PathOf("cut.bin").c_str()), 1) << cut;
        EXPECT_FALSE(log.Contains("Unable to read header"));
    }
    // A corrupt compressed block fails the reads touching it, the other block still reads.
    {
        Bytes corrupt = file;
        const size_t dataStart = file.size() - 0; // data follows the tables in the start layout
        (void)dataStart;
        // 119 again, the first stored byte of block 0. Overwriting 64 bytes from here damages only
        // that block, and the tables stay intact so that Open still succeeds.
        const size_t blockStart = 46 + 20 + 20 + 4 + 21 + 8;
        for (size_t i = blockStart; i < blockStart + 64; ++i)
            corrupt[i] = 0xFF;
        ASSERT_TRUE(WriteFile(PathOf("corrupt.bin"), corrupt));
        ReaderPtr reader;
        ASSERT_EQ(reader->Open(PathOf("corrupt.bin").c_str()), 0);
        Bytes out(100);
        uint64_t got = 0;
        EXPECT_FALSE(reader->Read(0, 100, out.data(), &got));
        EXPECT_EQ(ReadAll(reader.reader, 0x20000, 100),
                  Bytes(data.begin() + 0x20000, data.begin() + 0x20000 + 100));
        reader->CloseFile();
    }
    // A block whose record claims far more stored bytes than the file holds reads nothing and allocates
    // nothing for them.
    {
        Bytes huge = BuildTorvoFS({{Lz4Compress(Bytes(1000, 1)), 1000, 2}}, {});
        const size_t record = 46 + 16 + 4;
        // The claims are 0x60000000 uncompressed and 0x5FFFFFFF stored. They differ by one so that
        // the block still counts as compressed and not as stored with equal sizes.
        const uint8_t claim[8] = {0x60, 0, 0, 0, 0x5F, 0xFF, 0xFF, 0xFF}; // uncompressed, compressed
        std::copy(claim, claim + 8, huge.begin() + (ptrdiff_t)record);
        ASSERT_TRUE(WriteFile(PathOf("huge.bin"), huge));
        ReaderPtr reader;
        ASSERT_EQ(reader->Open(PathOf("huge.bin").c_str()), 0);
        Bytes out(10);
        uint64_t got = 5;
        // Missing stored bytes are not an error but data that is not there: Read returns true and
        // sets the count from 5 to 0. Damaged bytes that are present make it return false instead.
        EXPECT_TRUE(reader->Read(0, 10, out.data(), &got));
        EXPECT_EQ(got, 0u);
        reader->CloseFile();
    }
    // A block of type 4 fails; the other blocks still read.
    {
        const Bytes a = CompressibleData(1000, 1);
        // The first block occupies 0 to 1000 of the data through its claimed size, although only
        // 500 bytes are stored. This is why the second one is read at offset 1000. The empty node
        // list shows that blocks can be read without any directory entry.
        const std::vector<BuilderBlock> blocks = {{Bytes(500, 1), 1000, 4}, {a, 1000, 0}};
        ASSERT_TRUE(WriteFile(PathOf("type4.bin"), BuildTorvoFS(blocks, {})));
        ReaderPtr reader;
        ASSERT_EQ(reader->Open(PathOf("type4.bin").c_str()), 0);
        EXPECT_TRUE(reader->GetNodes().empty());
        Bytes out(10);
        uint64_t got = 0;
        EXPECT_FALSE(reader->Read(5, 10, out.data(), &got));
        EXPECT_EQ(ReadAll(reader.reader, 1000, 1000), a);
        reader->CloseFile();
    }
}

TEST_F(ArchiveReaderWriterTest, OversizedLzmaBlockIsRefusedBeforeAllocating)
{
    // One non-streamed LZMA block whose record claims more than 256 MiB: its bytes are present, but no
    // buffer of that size is made; a claim at the bound still reads as far as the data allows.
    const Bytes data = CompressibleData(4096, 9);
    const Bytes lzma = LzmaCompress(data);
    // 256 MiB is 0x10000000, so the first value is the smallest one above the bound and the second
    // is the largest a 32-bit field can hold. Open accepts both; only the read is refused.
    for (uint32_t claimed : {0x10000001u, 0xFFFFFFFFu})
    {
        const Bytes archive = BuildTorvoFS({{lzma, claimed, 1}}, {{"CAB-big", 0, 4096, 4}});
        ASSERT_TRUE(WriteFile(PathOf("big.bin"), archive));
        ReaderPtr reader;
        ASSERT_EQ(reader->Open(PathOf("big.bin").c_str()), 0) << claimed;
        Bytes out(16);
        uint64_t got = 0;
        EXPECT_FALSE(reader->Read(0, out.size(), out.data(), &got)) << claimed;
        EXPECT_EQ(got, 0u);
        reader->CloseFile();
    }
    // The same LZMA bytes with their true size do read, so the refusals above are due to the
    // claimed size alone.
    const Bytes exact = BuildTorvoFS({{lzma, (uint32_t)data.size(), 1}}, {{"CAB-big", 0, 4096, 4}});
    ASSERT_TRUE(WriteFile(PathOf("exact.bin"), exact));
    ReaderPtr reader;
    ASSERT_EQ(reader->Open(PathOf("exact.bin").c_str()), 0);
    Bytes out(data.size());
    uint64_t got = 0;
    EXPECT_TRUE(reader->Read(0, out.size(), out.data(), &got));
    EXPECT_EQ(out, data);
    reader->CloseFile();
}

// Reads that cover whole blocks are decompressed straight into the caller's buffer, other reads go
// through the block cache: both give the same bytes for every compression type and for a block kept
// stored, a whole block already in the cache is served from it, and a read over a whole block and part
// of the next takes both ways at once.
TEST_F(ArchiveReaderWriterTest, WholeBlockReadsMatchPartialReads)
{
    constexpr uint64_t kChunk = 0x8000;
    // Five full chunks of 32768 bytes and a short one of 1234 make six blocks, numbered 0 to 5.
    Bytes data = CompressibleData(5 * kChunk + 1234, 11);
    const Bytes noise = RandomData(kChunk);
    std::copy(noise.begin(), noise.end(), data.begin() + (ptrdiff_t)(2 * kChunk)); // block 2 stays stored
    for (const uint32_t type : {1u, 2u, 3u})
    {
        SCOPED_TRACE(type);
        std::vector<BuilderBlock> blocks;
        for (uint64_t at = 0; at < data.size(); at += kChunk)
        {
            const uint64_t n = std::min<uint64_t>(kChunk, data.size() - at);
            const Bytes chunk(data.begin() + (ptrdiff_t)at, data.begin() + (ptrdiff_t)(at + n));
            // The builder uses blocks as given, so storing the random chunk uncompressed has to be
            // chosen here, with type 0.
            if (at == 2 * kChunk)
                blocks.push_back({chunk, (uint32_t)n, 0});
            else
                blocks.push_back({type == 1   ? LzmaCompress(chunk)
                                  : type == 2 ? Lz4Compress(chunk)
                                              : Lz4HCCompress(chunk),
                                  (uint32_t)n, (uint16_t)type});
        }
        const std::string path = PathOf("whole.torvo3d");
        ASSERT_TRUE(WriteFile(path, BuildTorvoFS(blocks, {{"data/all", 0, data.size(), 4}})));
        const auto slice = [&](uint64_t offset, uint64_t n)
        { return Bytes(data.begin() + (ptrdiff_t)offset, data.begin() + (ptrdiff_t)(offset + n)); };

        ReaderPtr reader;
        ASSERT_EQ(reader->Open(path.c_str()), 0);
        ASSERT_EQ(reader->GetBlockTable().blocks.size(), 6u);
        EXPECT_EQ(reader->GetBlockTable().blocks[2].GetCompressionType(), 0u);
        // Every block whole: one fill per compressed block, nothing kept in the cache.
        for (uint64_t b = 0; b < 6; ++b)
        {
            const uint64_t n = std::min<uint64_t>(kChunk, data.size() - b * kChunk);
            EXPECT_EQ(ReadAll(reader.reader, b * kChunk, n), slice(b * kChunk, n)) << b;
        }
        // Five fills for six blocks: block 2 is stored, and copying it out does not count as a
        // fill.
        EXPECT_EQ(reader->GetBlockFillCount(), 5u);
        EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
        // A part of block 1 fills the cache; the whole of block 1 then comes from it.
        EXPECT_EQ(ReadAll(reader.reader, kChunk + 7, 100), slice(kChunk + 7, 100));
        EXPECT_EQ(reader->GetBlockFillCount(), 6u);
        EXPECT_EQ(ReadAll(reader.reader, kChunk, kChunk), slice(kChunk, kChunk));
        EXPECT_EQ(reader->GetBlockFillCount(), 6u);
        // Block 3 whole (straight) and the first half of block 4 (through the cache) in one read.
        EXPECT_EQ(ReadAll(reader.reader, 3 * kChunk, kChunk + kChunk / 2),
                  slice(3 * kChunk, kChunk + kChunk / 2));
        // Two more fills, one for block 3 straight into the buffer and one for block 4 through the
        // cache, raise the count from 6 to 8.
        EXPECT_EQ(reader->GetBlockFillCount(), 8u);
        // The whole stream in one read, and the last (short) block whole.
        EXPECT_EQ(ReadAll(reader.reader, 0, data.size()), data);
        EXPECT_EQ(ReadAll(reader.reader, 5 * kChunk, 1234), slice(5 * kChunk, 1234));
        reader->CloseFile();
        EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
    }
}

// Threads reading whole blocks (each into its own buffer) while others read parts of the same blocks
// through the cache all get the data.
TEST_F(ArchiveReaderWriterTest, WholeAndPartialBlockReadsFromManyThreads)
{
    constexpr uint64_t kChunk = 0x8000;
    const Bytes data = CompressibleData(16 * kChunk, 13);
    const std::string path = PathOf("threads.torvo3d");
    ASSERT_TRUE(WriteArchive(path, false, 2, data, kChunk));
    ReaderPtr reader;
    ASSERT_EQ(reader->Open(path.c_str()), 0);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 40; ++i)
                {
                    // Multiplying by 7, which shares no factor with 16, takes each thread through
                    // all 16 blocks in any 16 rounds. Threads also meet on blocks: thread 0 in
                    // round 3 and thread 1 in round 0 both get block 5, one whole and one in part.
                    const uint64_t block = (uint64_t)((t * 5 + i * 7) % 16);
                    // Even threads read whole blocks, odd ones a part from the middle.
                    const uint64_t offset = block * kChunk + (t % 2 == 0 ? 0 : 1000);
                    // The part from 1000 to 4000 stays inside one 32768-byte block, so odd threads
                    // have to use the cache.
                    const uint64_t n = t % 2 == 0 ? kChunk : 3000;
                    Bytes out(n);
                    uint64_t got = 0;
                    if (!reader->Read(offset, n, out.data(), &got) || got != n ||
                        !std::equal(out.begin(), out.end(), data.begin() + (ptrdiff_t)offset))
                        ++mismatches;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    reader->CloseFile();
    EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
}

// A whole-block read of a damaged block fails like a partial one and leaves the other blocks readable;
// one of a block whose stored bytes are not in the file reads nothing.
TEST_F(ArchiveReaderWriterTest, WholeBlockReadsFailLikePartialReads)
{
    const Bytes data = CompressibleData(200000, 6);
    const std::string good = PathOf("good.torvo3d");
    ASSERT_TRUE(WriteArchive(good, true, 2, data, 0x20000));
    Bytes corrupt = ReadFile(good);
    // As the tables end at 119, the 64 overwritten bytes are the beginning of block 0.
    const size_t blockStart = 46 + 20 + 20 + 4 + 21 + 8;
    for (size_t i = blockStart; i < blockStart + 64; ++i)
        corrupt[i] = 0xFF;
    ASSERT_TRUE(WriteFile(PathOf("corrupt.bin"), corrupt));
    {
        ReaderPtr reader;
        ASSERT_EQ(reader->Open(PathOf("corrupt.bin").c_str()), 0);
        // The buffer is exactly one block long, so this read can skip the cache; the 100-byte read
        // after it cannot. Both must fail.
        Bytes out(0x20000);
        uint64_t got = 5;
        EXPECT_FALSE(reader->Read(0, out.size(), out.data(), &got));
        EXPECT_EQ(got, 0u);
        EXPECT_FALSE(reader->Read(0, 100, out.data(), &got));
        // Block 1, the remaining 68928 bytes, is read whole as well, from the same reader that has
        // just failed twice.
        EXPECT_EQ(ReadAll(reader.reader, 0x20000, data.size() - 0x20000),
                  Bytes(data.begin() + 0x20000, data.end()));
        reader->CloseFile();
    }
    {
        Bytes huge = BuildTorvoFS({{Lz4Compress(Bytes(1000, 1)), 1000, 2}}, {});
        const size_t record = 46 + 16 + 4;
        // The uncompressed claim is kept small so that the test can allocate a buffer for the
        // whole block and take the direct path, while the stored size is still far beyond the
        // file.
        const uint8_t claim[8] = {0, 0, 0x10, 0, 0x5F, 0xFF, 0xFF, 0xFF}; // uncompressed 4 KiB, compressed
        std::copy(claim, claim + 8, huge.begin() + (ptrdiff_t)record);
        ASSERT_TRUE(WriteFile(PathOf("huge.bin"), huge));
        ReaderPtr reader;
        ASSERT_EQ(reader->Open(PathOf("huge.bin").c_str()), 0);
        const uint64_t claimed = reader->GetBlockTable().blocks[0].uncompressedSize;
        // Confirms that the patch landed on the block record before the read result is judged.
        ASSERT_EQ(claimed, 0x1000u);
        Bytes out(claimed);
        uint64_t got = 5;
        // As with a partial read, absent stored bytes give true with a count of 0.
        EXPECT_TRUE(reader->Read(0, claimed, out.data(), &got));
        EXPECT_EQ(got, 0u);
        reader->CloseFile();
    }
}
