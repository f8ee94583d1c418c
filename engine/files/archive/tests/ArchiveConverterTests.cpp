/*
 * Tests the archive converter by feeding it whole archives in pieces of various sizes, with and
 * without a worker thread. The listener opens the output from inside the header callback, so the
 * converter drives the test's side of the work during Feed and Finish. Results are checked by
 * comparing files or by reading the output back. The cases cover plain copying, recompression,
 * input that is too short or unsupported, and a listener that refuses.
 */
#include "engine/files/archive/ArchiveStorageConverter.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/files/archive/tests/ArchiveTestSupport.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/files/tests/FilesTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace archivetest;
using namespace filestest;

namespace
{
// Opens the output when the header arrives and records what happened. Its settings and counters
// outlive a single converter, so tests that use several must reset what they check.
class Listener : public IArchiveStorageConverterListener
{
public:
    bool OnArchiveHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        ++headerCalls;
        if (!acceptHeader)
            return false;
        opened = converter.OpenOutput(output.c_str(), type, 0x20000);
        // A second open for the same archive must be refused, while the first stays in use.
        secondOpen = converter.OpenOutput(output.c_str(), type, 0x20000);
        return opened;
    }
    bool OnArchiveDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override
    {
        ++directoryCalls;
        return true;
    }

    std::string output;
    uint32_t type = 2;
    bool acceptHeader = true;
    bool opened = false;
    // Starts as true, so that finding false proves the second open was tried and refused.
    bool secondOpen = true;
    int headerCalls = 0;
    int directoryCalls = 0;
};

// Provides one data stream of 205000 bytes: 200000 that compress well, then 5000 random ones. The
// nodes and the expected output both rely on this order.
class ArchiveConverterTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Folder = MakeScratchFolder("converter");
        m_Listener.output = m_Folder + "/out.torvo3d";
        m_A = CompressibleData(200000, 31);
        m_B = RandomData(5000, 3);
        m_All = m_A;
        m_All.insert(m_All.end(), m_B.begin(), m_B.end());
    }

    std::vector<BuilderNode> Nodes() const
    {
        // The second node starts where the first ends, at offset 200000, matching how m_All is
        // joined.
        return {{"CAB-x/level0", 0, m_A.size(), 4}, {"CAB-x/data.resS", m_A.size(), m_B.size(), 0}};
    }

    // Writes m_All as LZ4 in chunks of 0x20000, the same type and chunk size the listener asks for
    // by default. At 205000 bytes the data exceeds one chunk of 131072, so more than one block is
    // involved.
    Bytes WriterArchive(bool atStart)
    {
        const std::string path = m_Folder + "/in.torvo3d";
        ArchiveStorageWriter writer;
        EXPECT_TRUE(writer.Initialize(path.c_str(), atStart));
        EXPECT_TRUE(writer.BeginBlock(false, 2, 5, 0x20000));
        EXPECT_TRUE(writer.AddData(m_All.data(), m_All.size()));
        for (const BuilderNode& n : Nodes())
            EXPECT_TRUE(writer.AddNode(n.path.c_str(), n.flags, n.offset, n.size));
        EXPECT_TRUE(writer.Finalize(nullptr));
        return ReadFile(path);
    }

    // Feeds the bytes in pieces; answers the last Feed result.
    int FeedAll(ArchiveStorageConverter& converter, const Bytes& bytes, size_t piece)
    {
        int result = 0;
        // Stops at the first negative result. The last piece may be shorter: 2500 bytes in pieces
        // of 1000 are fed as 1000, 1000 and 500.
        for (size_t at = 0; at < bytes.size() && result >= 0; at += piece)
            result = converter.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
        return result;
    }

    void ExpectOutputHoldsData()
    {
        ArchiveStorageReader* reader = LabeledNew<ArchiveStorageReader>(kMemFile);
        ASSERT_EQ(reader->Open(m_Listener.output.c_str()), 0);
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        EXPECT_EQ(reader->GetNodes()[0].path, "CAB-x/level0");
        Bytes out(m_All.size());
        uint64_t got = 0;
        EXPECT_TRUE(reader->Read(0, out.size(), out.data(), &got));
        EXPECT_EQ(out, m_All);
        // Copied before the reader is released, so that callers can check the block flags
        // afterwards.
        m_OutputBlocks = reader->GetBlockTable().blocks;
        reader->CloseFile();
        reader->Release();
    }

    std::string m_Folder;
    Listener m_Listener;
    Bytes m_A, m_B, m_All;
    std::vector<ArchiveBlock> m_OutputBlocks;
};
} // namespace

TEST_F(ArchiveConverterTest, MatchingLz4ArchiveIsCopiedUnchanged)
{
    for (bool atStart : {true, false})
    {
        const Bytes input = WriterArchive(atStart);
        ArchiveStorageConverter converter(&m_Listener, false);
        // Outside the header callback there is no archive to convert yet, so opening an output
        // must fail.
        EXPECT_FALSE(converter.OpenOutput(m_Listener.output.c_str(), 2, 0x20000));
        EXPECT_GE(FeedAll(converter, input, 1000), 0);
        // A value other than 0 shows that Finish really writes the checksum, which is 0 when the
        // archive is only copied.
        uint32_t checksum = 99;
        ASSERT_TRUE(converter.Finish(&checksum));
        EXPECT_EQ(checksum, 0u);
        EXPECT_TRUE(m_Listener.opened);
        EXPECT_FALSE(m_Listener.secondOpen);
        EXPECT_FALSE(converter.IsRecompressing());
        EXPECT_EQ(m_Listener.directoryCalls, 1);
        EXPECT_EQ(converter.GetArchiveSize(), input.size());
        EXPECT_FLOAT_EQ(converter.GetProgress(), 1.0f);
        EXPECT_EQ(ReadFile(m_Listener.output), input);
        // Both rounds share the listener, and each expects exactly one directory call.
        m_Listener.directoryCalls = 0;
    }
}

TEST_F(ArchiveConverterTest, CompressedInputsAreRecompressed)
{
    struct Case
    {
        const char* name;
        Bytes input;
        uint32_t type;
        bool threaded;
        size_t piece;
    };
    // One archive with two codecs, LZMA (1) and LZ4 HC (3), so the converter has to switch
    // decoders between blocks.
    const std::vector<BuilderBlock> lzma = {{LzmaCompress(m_A), (uint32_t)m_A.size(), 1},
                                            {Lz4HCCompress(m_B), (uint32_t)m_B.size(), 3}};
    const Bytes legacyDir = BuildLegacyDirectory({{"CAB-x/level0", m_A}, {"CAB-x/data.resS", m_B}});
    // The piece sizes are chosen apart from block boundaries; with pieces of 1 byte every field
    // and block arrives split. Flags 0x41 are LZMA (1) plus the streamed bit 0x40.
    const std::vector<Case> cases = {
        {"lzma block to lz4", BuildTorvoFS(lzma, Nodes()), 2, false, 4096},
        {"lzma block to lz4, threaded", BuildTorvoFS(lzma, Nodes()), 2, true, 777},
        {"lz4 to stored", WriterArchive(false), 0, true, 65536},
        {"streamed lzma, web signature",
         BuildTorvoFS({{LzmaCompress(m_All, true), (uint32_t)m_All.size(), 0x41}}, Nodes(), 0, true), 2, true,
         1},
    };
    for (const Case& c : cases)
    {
        m_Listener.type = c.type;
        ArchiveStorageConverter converter(&m_Listener, c.threaded);
        EXPECT_GE(FeedAll(converter, c.input, c.piece), 0) << c.name;
        ASSERT_TRUE(converter.Finish(nullptr)) << c.name;
        EXPECT_TRUE(converter.IsRecompressing()) << c.name;
        ExpectOutputHoldsData();
        ASSERT_FALSE(m_OutputBlocks.empty());
        if (c.type == 0)
        {
            // Stored output is written as one streamed block, hence a single entry with only bit
            // 0x40 set.
            ASSERT_EQ(m_OutputBlocks.size(), 1u);
            EXPECT_EQ(m_OutputBlocks[0].flags, 0x40) << c.name;
        }
        else
            for (const ArchiveBlock& block : m_OutputBlocks)
                EXPECT_TRUE(block.flags == 2 || block.flags == 0) << c.name;
    }

    // The legacy LZMA stream, fed byte by byte to the worker, finds its directory in the data.
    m_Listener.type = 2;
    // The cases above have already raised the counter.
    m_Listener.directoryCalls = 0;
    ArchiveStorageConverter converter(&m_Listener, true);
    const Bytes web = BuildLegacyStream(true, 3, legacyDir);
    EXPECT_EQ(FeedAll(converter, web, 1), 0);
    ASSERT_TRUE(converter.Finish(nullptr));
    EXPECT_EQ(m_Listener.directoryCalls, 1);
    ArchiveStorageReader* reader = LabeledNew<ArchiveStorageReader>(kMemFile);
    ASSERT_EQ(reader->Open(m_Listener.output.c_str()), 0);
    ASSERT_EQ(reader->GetNodes().size(), 2u);
    // The output's data is the entire legacy directory with its file table, not just the contents
    // of the two files.
    Bytes out(legacyDir.size());
    uint64_t got = 0;
    EXPECT_TRUE(reader->Read(0, out.size(), out.data(), &got));
    EXPECT_EQ(out, legacyDir);
    reader->CloseFile();
    reader->Release();
}

TEST_F(ArchiveConverterTest, ShortAndUnsupportedStreams)
{
    {
        ArchiveStorageConverter converter(&m_Listener, false);
        const Bytes input = WriterArchive(true);
        // Twelve bytes don't complete the header: 1 asks for more input, and the listener has not
        // been called.
        EXPECT_EQ(converter.Feed(input.data(), 12), 1);
        EXPECT_EQ(converter.GetExpectedOutputSize(), 0u);
        EXPECT_FALSE(converter.Finish(nullptr));
        // This holds only while this block comes first, because the later ones share the listener.
        EXPECT_EQ(m_Listener.headerCalls, 0);
    }
    {
        ArchiveStorageConverter converter(&m_Listener, false);
        // The same kind of block in a different container, which Feed must reject with -1.
        const std::vector<BuilderBlock> blocks = {{m_A, (uint32_t)m_A.size(), 0}};
        const Bytes input = BuildTorvoArchive(blocks, Nodes());
        EXPECT_EQ(FeedAll(converter, input, 50000), -1);
        EXPECT_FALSE(converter.Finish(nullptr));
    }
    {
        // Tables at the end and no archive size: the stream keeps waiting for more.
        Bytes input = WriterArchive(false);
        // Clears the 64-bit archive size in the header, without which the position of tables at
        // the end is unknown.
        for (int i = 26; i < 34; ++i)
            input[i] = 0;
        ArchiveStorageConverter converter(&m_Listener, false);
        EXPECT_EQ(FeedAll(converter, input, 40000), 1);
    }
}

TEST_F(ArchiveConverterTest, RefusingListenerFailsTheFeedWithoutHanging)
{
    m_Listener.acceptHeader = false;
    {
        ArchiveStorageConverter converter(&m_Listener, false);
        EXPECT_EQ(FeedAll(converter, WriterArchive(true), 40000), -1);
    }
    // Threaded: the worker fails while the caller keeps feeding into a ring nobody drains.
    const Bytes big = [this]
    {
        // 3 MiB of random data hardly compress, so the archive stays large enough to put pressure
        // on the ring.
        Bytes data = RandomData(3 << 20, 5);
        const std::string path = m_Folder + "/big.torvo3d";
        ArchiveStorageWriter writer;
        EXPECT_TRUE(writer.Initialize(path.c_str(), true));
        EXPECT_TRUE(writer.BeginBlock(false, 2, 5, 0x20000));
        EXPECT_TRUE(writer.AddData(data.data(), data.size()));
        EXPECT_TRUE(writer.AddNode("n", 4, 0, data.size()));
        EXPECT_TRUE(writer.Finalize(nullptr));
        return ReadFile(path);
    }();
    ArchiveStorageConverter converter(&m_Listener, true);
    // Once the worker has failed, a Feed answers -1 (also one that waited on the full ring); the bytes
    // are fed again and again until then.
    int result = 0;
    // The limit of 2000 rounds ends the test if the failure never shows. Result 1 also leaves the
    // loop and then fails the check below.
    for (int round = 0; round < 2000 && result == 0; ++round)
        result = FeedAll(converter, big, 65536);
    EXPECT_EQ(result, -1);
    // The failure is lasting: even a small Feed afterwards answers -1, and Finish returns false
    // instead of waiting for the worker.
    EXPECT_EQ(converter.Feed(big.data(), 10), -1);
    EXPECT_FALSE(converter.Finish(nullptr));
}
