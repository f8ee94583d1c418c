// The procedural output cache at the file level: folder and file names, the data size a header gives, and
// cache files written, read back, and deleted when they are cut short, carry another size or belong to
// another output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/files/DownloadCache.h"
#include "engine/files/PlatformFiles.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTextureRecord.h"
#include "engine/textures/procedural/SubstanceCache.h"

namespace
{
// Each test gets a folder of its own, named after the process and the test, so runs side by side
// do not meet. The record and the output are made to agree, one level of 8 x 4 at 4 bytes a pixel,
// and a test then spoils just the part it is about.
class CacheFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("substance-cache-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        record.texture = 5;
        // The upper half of the UID names the file, here "1234.cache"; the lower half stays 0.
        record.m_SubstanceTextureUID = 1234ull << 32;
        record.engineFormat = 4;
        output.header.width = 8;
        output.header.height = 4;
        output.header.mipCount = 1;
        output.header.kitFlags = 0x5A;
        // 8 x 4 x 4 = 128 bytes, the data size of this header in this format. The writer refuses
        // fewer.
        output.pixels.resize(8 * 4 * 4);
        // The factor is odd, so the 128 values are all different even though they wrap at 256 (37
        // * 7 = 259 is stored as 3). A shifted or swapped byte cannot go unnoticed.
        for (size_t i = 0; i < output.pixels.size(); ++i)
            output.pixels[i] = static_cast<uint8_t>(i * 7);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Path() const { return (folder / SubstanceCacheFileName(record)).string(); }
    // A file that does not exist reads as an empty vector, not as an error, so tests that index
    // the result check its size first.
    std::vector<uint8_t> Bytes() const
    {
        std::ifstream in(Path(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces whatever the file held. The stream closes on return, so the bytes are on disk
    // before the reader opens the path.
    void Put(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::path folder;
    ProceduralTextureRecord record;
    SubstanceCachedOutput output;
};
} // namespace

// The bytes are joined in decimal without padding, so the length of a folder name varies: sixteen
// zero bytes give sixteen zeros, while 255 and 1 give "2551" before the zeros of the rest.
TEST(SubstanceCacheNames, FoldersAreTheHashBytesInDecimalAndFilesThePackageUID)
{
    Hash128 zero;
    EXPECT_EQ("0000000000000000", SubstanceCacheFolderName(zero));
    Hash128 hash;
    hash.bytes[0] = 255;
    hash.bytes[1] = 1;
    EXPECT_EQ("2551", SubstanceCacheFolderName(hash).substr(0, 4));
    ProceduralTextureRecord record;
    // The 99 in the lower half must not reach the file name.
    record.m_SubstanceTextureUID = (1234ull << 32) | 99;
    EXPECT_EQ("1234.cache", SubstanceCacheFileName(record));
    SubstanceImageHeader header;
    header.width = 256;
    header.height = 128;
    header.mipCount = 0;
    const uint64_t full = SubstanceOutputDataSize(header, 4);
    header.mipCount = 9;
    EXPECT_EQ(SubstanceOutputDataSize(header, 4), full) << "a mip count of 0 is the 9 levels of 256 x 128";
    header.mipCount = 1;
    EXPECT_EQ(256u * 128u * 4u, SubstanceOutputDataSize(header, 4));
}

TEST_F(CacheFiles, AWrittenFileReadsBackTheSamePixelsAndHeader)
{
    ASSERT_TRUE(WriteSubstanceCacheFile(Path(), record, output, nullptr));
    const std::vector<uint8_t> bytes = Bytes();
    // Stops the test here if the file is too short, as the checks below index into it.
    ASSERT_GE(bytes.size(), 20u);
    // Compared byte by byte, which fixes the order on disk and not just the value of a 32-bit
    // number.
    EXPECT_EQ(0x01, bytes[0]);
    EXPECT_EQ(0x0D, bytes[1]);
    EXPECT_EQ(0x00, bytes[2]);
    EXPECT_EQ(0xF0, bytes[3]);
    unsigned char excluded = 0;
    // getxattr returns the length of the value, so 1 means that the attribute exists and is one
    // byte long; a missing attribute gives -1.
    EXPECT_EQ(1, ::getxattr(Path().c_str(), kBackupExclusionAttribute, &excluded, 1))
        << "left out of backups";
    EXPECT_EQ(1, excluded);
    SubstanceCachedOutput read;
    ASSERT_TRUE(ReadSubstanceCacheFile(Path(), record, read));
    EXPECT_EQ(output.pixels, read.pixels);
    EXPECT_EQ(8, read.header.width);
    EXPECT_EQ(4, read.header.height);
    EXPECT_EQ(0x5A, read.header.kitFlags);
}

// Each damaged file is refused and deleted: cut short (C + 19 bytes), a changed U (the block then
// decompresses to another size), a header of another size than its U, another format than the record's.
TEST_F(CacheFiles, DamagedFilesAreRefusedAndDeleted)
{
    ASSERT_TRUE(WriteSubstanceCacheFile(Path(), record, output, nullptr));
    const std::vector<uint8_t> good = Bytes();
    // Gives a copy of the good file with one byte changed. Offset 0 lies in the magic, 4 is the
    // low byte of the width and 16 the low byte of U, the unpacked size.
    auto with = [&](size_t at, uint8_t value)
    {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    // Only the format differs. The UID is the same, so the good file is found under its name and
    // has to be refused for its contents.
    ProceduralTextureRecord otherFormat = record;
    otherFormat.engineFormat = 10;
    // U is 128 here, so adding or taking 4 gives 132 or 124 without a carry into the next byte. A
    // width of 16 asks for 16 x 4 x 4 = 256 bytes against the 128 of U.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const ProceduralTextureRecord* record;
    } cases[] = {
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), &record},
        {"one byte more",
         [&]
         {
             auto b = good;
             b.push_back(0);
             return b;
         }(),
         &record},
        {"U larger", with(16, static_cast<uint8_t>(good[16] + 4)), &record},
        {"U smaller", with(16, static_cast<uint8_t>(good[16] - 4)), &record},
        {"header wider than U", with(4, 16), &record},
        {"bad magic", with(0, 0x02), &record},
        {"another output's format", good, &otherFormat},
    };
    for (const auto& c : cases)
    {
        // Written anew for each case, because the refusal before it deleted the file.
        Put(c.bytes);
        SubstanceCachedOutput read;
        EXPECT_FALSE(ReadSubstanceCacheFile(Path(), *c.record, read)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(Path())) << c.name << ": the file is deleted";
    }
}

TEST_F(CacheFiles, AFileOfAnUploadedOutputIsNotRewrittenAndShortPixelsAreNotWritten)
{
    // Three bytes that no writer would make: if they are still there afterwards, the file was not
    // touched. The call still returns true, so a skipped write counts as a success.
    Put({1, 2, 3});
    record.uploadState = ProceduralTextureRecord::kGeneratedPixels;
    EXPECT_TRUE(WriteSubstanceCacheFile(Path(), record, output, nullptr));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), Bytes()) << "kept as it is";
    std::filesystem::remove(Path());
    // 10 bytes are fewer than the 128 the header asks for, so the call fails and must not leave a
    // partial file behind.
    output.pixels.resize(10);
    EXPECT_FALSE(WriteSubstanceCacheFile(Path(), record, output, nullptr));
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(CacheFiles, KeptCorpusIsWhatTheWriterMakes)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    ASSERT_TRUE(WriteSubstanceCacheFile(Path(), record, output, nullptr));
    // The bytes are taken now, since the second output is written to the same path.
    entries.emplace_back("rgba8-8x4", Bytes());
    output.header.width = 16;
    output.header.height = 16;
    output.header.mipCount = 0;
    // The size is worked out after the header is set. A mip count of 0 means all levels, 16 down
    // to 1, so (256 + 64 + 16 + 4 + 1) x 4 = 1364 bytes.
    output.pixels.assign(SubstanceOutputDataSize(output.header, 4), 0x33);
    std::filesystem::remove(Path());
    ASSERT_TRUE(WriteSubstanceCacheFile(Path(), record, output, nullptr));
    entries.emplace_back("rgba8-16x16-mips", Bytes());
    for (auto& [name, bytes] : entries)
    {
        // One byte goes in front of the file's own, so in a corpus entry the cache file starts at
        // offset 1.
        bytes.insert(bytes.begin(), static_cast<uint8_t>(name == "rgba8-8x4" ? 1 : 0));
        KeepCorpusEntry("TORVO_WRITE_PROCTEX_CACHE_CORPUS", KeptCorpusFolder(__FILE__, 4, "proctex_cache"),
                        name, bytes);
    }
}

// A cached material's outputs go into its entry of the download cache and come back from it; a file cut
// short is deleted and only that output is missing from the next read.
TEST_F(CacheFiles, AnEntryIsWrittenReadAndLosesADamagedFile)
{
    const std::string root = (folder / "app").string();
    std::filesystem::create_directories(root + "/home");
    ::setenv("TORVO_APP_ROOT", root.c_str(), 1);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    // Has to follow the changes to the environment, so that the folders are worked out again from
    // them.
    ResetApplicationFoldersForTests();
    {
        // The inner scope ends the cache before the folders it was opened under are reset below.
        DownloadCache cache;
        ASSERT_TRUE(cache.Open("Procedural", false));
        cache.SetMaximumBytes(1 << 20);
        ProceduralMaterialData snapshot;
        snapshot.m_LoadingBehavior = 4;
        snapshot.m_Hash.bytes[0] = 12;
        snapshot.m_Hash.bytes[1] = 3;
        ProceduralTextureRecord second = record;
        // The texture id is the key in the outputs (5 and 6), while the upper half of the UID
        // names the file and is what the read reports (1234 and 77). The second record differs in
        // both.
        second.texture = 6;
        second.m_SubstanceTextureUID = 77ull << 32;
        snapshot.textureRecords = {record, second};
        SubstanceJobOutputs outputs = {{5, output}, {6, output}};
        WriteCachedOutputs(snapshot, cache, outputs, {});
        EXPECT_NE(0u, snapshot.m_Flags & 0x10000u) << "the outputs were written";
        const std::string entry = cache.GetPath(SubstanceCacheFolderName(snapshot.m_Hash), false);
        // The hash bytes 12 and 3 run together as 123, followed by a 0 for each of the remaining
        // bytes.
        EXPECT_NE(std::string::npos, entry.find("/1230000000000000"));
        ASSERT_TRUE(std::filesystem::exists(entry + "/1234.cache"));
        ASSERT_TRUE(std::filesystem::exists(entry + "/77.cache"));

        SubstanceJobOutputs read;
        std::set<uint32_t> fromCache;
        ASSERT_TRUE(ReadCachedOutputs(snapshot, cache, read, fromCache));
        EXPECT_EQ((std::set<uint32_t>{77, 1234}), fromCache);
        EXPECT_EQ(output.pixels, read[6].pixels);

        std::filesystem::resize_file(entry + "/77.cache",
                                     std::filesystem::file_size(entry + "/77.cache") - 1);
        // Both results are emptied, so what they hold next comes from the second read alone.
        read.clear();
        fromCache.clear();
        EXPECT_FALSE(ReadCachedOutputs(snapshot, cache, read, fromCache));
        // A failed read still hands over the outputs it could load, so a caller has to look at
        // this set and not just at the result.
        EXPECT_EQ((std::set<uint32_t>{1234}), fromCache);
        EXPECT_FALSE(std::filesystem::exists(entry + "/77.cache"));

        snapshot.m_Flags = 0x20000; // an input changed since the last save
        EXPECT_FALSE(ReadCachedOutputs(snapshot, cache, read, fromCache));
    }
    DestroyCachingManager();
    ::unsetenv("TORVO_APP_ROOT");
    ResetApplicationFoldersForTests();
}
