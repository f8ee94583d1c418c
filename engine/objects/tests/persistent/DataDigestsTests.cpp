// The data set's digest list: what the data builder writes reads back, a changed file is told apart by its
// size or its checksum, and a damaged list is refused as a whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/objects/DataDigests.h"

namespace
{
// Gives each test an empty folder of its own under /tmp, made in SetUp and removed with its
// contents in TearDown, so a list or file written by one test is not seen by the next.
struct DataDigestsTest : ::testing::Test
{
    std::string folder;

    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/torvo-digests-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void Write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the digest code opens it; trunc drops the bytes of an earlier write.
        std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    }
};

TEST_F(DataDigestsTest, TheWrittenListHoldsEachFileOfTheFolderAndReadsBack)
{
    Write("level0", "abc");
    Write("torvo default resources", std::string(3000000, 'x')); // read in several pieces
    std::filesystem::create_directory(folder + "/Raw");
    ASSERT_EQ(WriteDataDigestList(folder), "");
    const DataDigestList list = ReadDataDigestList(folder);
    EXPECT_EQ(list.problem, "");
    ASSERT_EQ(list.files.size(), 2u); // not the sub-folder, not the list itself
    EXPECT_EQ(list.files.at("level0").size, 3u);
    EXPECT_EQ(list.files.at("level0").crc, 0x352441C2u); // CRC-32 of "abc"
    EXPECT_EQ(list.files.at("torvo default resources").size, 3000000u);
    // Written again over its own list, it lists the same.
    ASSERT_EQ(WriteDataDigestList(folder), "");
    EXPECT_EQ(ReadDataDigestList(folder).files.size(), 2u);
}

TEST_F(DataDigestsTest, AChangedFileDiffersBySizeOrChecksum)
{
    Write("level0", "abcdef");
    ASSERT_EQ(WriteDataDigestList(folder), "");
    const DataDigestList::Entry entry = ReadDataDigestList(folder).files.at("level0");
    const std::string path = folder + "/level0";
    EXPECT_EQ(CompareWithDigest(path, entry), "");
    // The length is given because a string built from the literal alone would end at the zero
    // byte. With 6 bytes the size still matches the entry, so the checksum has to tell the change.
    Write("level0", std::string("abc\0ef", 6));
    EXPECT_EQ(CompareWithDigest(path, entry), "its checksum differs from the data set's digest list");
    Write("level0", "abcdefg");
    EXPECT_EQ(CompareWithDigest(path, entry), "it holds 7 bytes where the data set's digest list has 6");
    std::filesystem::remove(path);
    EXPECT_EQ(CompareWithDigest(path, entry), "it could not be read to its end");
}

TEST_F(DataDigestsTest, AFolderWithoutAListHasNoneAndADamagedListIsRefusedWhole)
{
    const DataDigestList none = ReadDataDigestList(folder);
    EXPECT_EQ(none.problem, "");
    EXPECT_TRUE(none.files.empty());

    const std::string header = "torvo data digests 1\n";
    const struct
    {
        const char* what;
        std::string text;
        const char* problem;
    } cases[] = {
        {"another header", "torvo data digests 2\n", "it does not begin with \"torvo data digests 1\""},
        {"empty", "", "it does not begin with \"torvo data digests 1\""},
        {"short checksum", header + "352441c 3 level0\n", "its line 2 is not"},
        {"no size", header + "352441c2  level0\n", "its line 2 is not"},
        {"no name", header + "352441c2 3 \n", "its line 2 is not"},
        {"a size past 64 bits", header + "352441c2 123456789012345678901 level0\n", "its line 2 is not"},
        {"a path", header + "352441c2 3 ../level0\n", "its line 2 is not"},
        {"listed twice", header + "352441c2 3 level0\n352441c2 3 level0\n", "its line 3 is not"},
        {"cut mid-line", header + "352441c2 3 level0\n3524", "its line 3 is not"},
    };
    for (const auto& c : cases)
    {
        Write(kDataDigestListName, c.text);
        const DataDigestList list = ReadDataDigestList(folder);
        EXPECT_NE(list.problem.find(c.problem), std::string::npos) << c.what << ": " << list.problem;
        EXPECT_TRUE(list.files.empty()) << c.what;
    }
}
} // namespace
