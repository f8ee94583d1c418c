// Writes the fuzz target's starting corpus when TORVO_WRITE_ARCHIVE_CORPUS names a folder; otherwise only
// checks that the archive inputs open.
#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/files/archive/tests/ArchiveTestSupport.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/files/tests/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace archivetest;
using namespace filestest;

namespace
{
class ArchiveCorpus : public FileSystemTest
{
};

// The nodes split the data around an empty one: for 10000 bytes, level0 covers 0 to 5000, dir sits
// at 5000 with size 0, and data.resS covers 5000 to 10000. The chunk size of 4096 spreads these
// bytes over several blocks. The file is read back only after Finalize, when the archive is
// complete.
Bytes WriterArchive(const std::string& path, bool atStart, uint32_t type, const Bytes& data)
{
    ArchiveStorageWriter writer;
    EXPECT_TRUE(writer.Initialize(path.c_str(), atStart));
    EXPECT_TRUE(writer.BeginBlock(false, type, 5, 4096));
    EXPECT_TRUE(writer.AddData(data.data(), data.size()));
    EXPECT_TRUE(writer.AddNode("CAB-x/level0", 4, 0, data.size() / 2));
    EXPECT_TRUE(writer.AddNode("CAB-x/dir", 1, data.size() / 2, 0));
    // The second size is what the first half leaves, so an odd length loses no byte: 7 bytes split
    // into 3 and 4.
    EXPECT_TRUE(writer.AddNode("CAB-x/data.resS", 0, data.size() / 2, data.size() - data.size() / 2));
    EXPECT_TRUE(writer.Finalize(nullptr));
    return ReadFile(path);
}

// The extra first byte is part of the corpus format, not of the archive, so whoever opens the
// input as a file has to drop it first.
Bytes WithMode(uint8_t mode, const Bytes& bytes)
{
    Bytes out(bytes.size() + 1);
    out[0] = mode;
    std::copy(bytes.begin(), bytes.end(), out.begin() + 1);
    return out;
}
} // namespace

TEST_F(ArchiveCorpus, InputsOpen)
{
    const std::string folder = MakeScratchFolder("corpus");
    const Bytes data = CompressibleData(10000, 21);
    std::vector<std::pair<std::string, Bytes>> inputs;
    inputs.push_back({"writer_lz4_end", WithMode(0, WriterArchive(folder + "/a", false, 2, data))});
    inputs.push_back({"writer_none_start", WithMode(0, WriterArchive(folder + "/b", true, 0, data))});
    const std::vector<BuilderNode> nodes = {{"n", 0, data.size(), 4}};
    inputs.push_back({"lzma_block_lz4hc_table",
                      WithMode(1, BuildTorvoFS({{LzmaCompress(data), (uint32_t)data.size(), 1}}, nodes, 3))});
    inputs.push_back({"streamed_lzma_web",
                      WithMode(2, BuildTorvoFS({{LzmaCompress(data, true), (uint32_t)data.size(), 0x41}},
                                               nodes, 0, true))});
    const Bytes dir = BuildLegacyDirectory({{"CAB-1/level0", data}});
    inputs.push_back({"legacy_web", WithMode(3, BuildLegacyStream(true, 3, dir))});
    inputs.push_back({"legacy_raw", WithMode(0, BuildLegacyStream(false, 2, dir))});
    inputs.push_back(
        {"torvo_archive",
         WithMode(1, BuildTorvoArchive({{Lz4Compress(data), (uint32_t)data.size(), 2}}, nodes))});
    inputs.push_back({"lz4_block", WithMode(4, Lz4Compress(data))});
    inputs.push_back({"converter_lzma_block",
                      WithMode(7, BuildTorvoFS({{LzmaCompress(data), (uint32_t)data.size(), 1}}, nodes))});
    inputs.push_back({"converter_legacy_web", WithMode(7, BuildLegacyStream(true, 3, dir))});
    inputs.push_back({"converter_writer_lz4", WithMode(7, WriterArchive(folder + "/c", true, 2, data))});
    inputs.push_back({"lzma_one_call", WithMode(5, LzmaCompress(data))});
    inputs.push_back({"lzma_stream", WithMode(6, LzmaCompress(data, true))});

    // Only the first seven inputs are complete archive files; the eighth, lz4_block, is a bare
    // compressed block. An added archive input has to go before it, with this bound raised, or it
    // is never opened here.
    for (size_t i = 0; i < 7; ++i)
    {
        const std::string path = folder + "/input.bin";
        const Bytes& input = inputs[i].second;
        // Each turn overwrites the same scratch file, which is why the reader closes it before the
        // next one is written.
        ASSERT_TRUE(WriteFile(path, Bytes(input.begin() + 1, input.end())));
        ArchiveStorageReader* reader = LabeledNew<ArchiveStorageReader>(kMemFile);
        EXPECT_EQ(reader->Open(path.c_str()), 0) << inputs[i].first;
        reader->CloseFile();
        reader->Release();
    }
    // Corpus files keep their mode byte and are named after the input, so two inputs sharing a
    // name would overwrite each other.
    if (const char* target = std::getenv("TORVO_WRITE_ARCHIVE_CORPUS"))
    {
        for (const auto& input : inputs)
            EXPECT_TRUE(WriteFile(std::string(target) + "/" + input.first, input.second));
    }
}
