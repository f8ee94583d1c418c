/*
 * Checks the archive header, block table and directory code byte for byte, using memory streams
 * instead of files. Writers are compared with hand-assembled bytes, and readers are fed built
 * archives that are then cut short or patched. The read functions share one result convention: 0
 * is success, 1 means the input ends too early, and -1 means that the content is invalid and more
 * bytes would not help. Tests keep 1 and -1 strictly apart. Reading has a fixed order: signature,
 * rest of the header, block table, then directory.
 */
#include "engine/files/FileAccessor.h"
#include "engine/files/MemoryFile.h"
#include "engine/files/archive/ArchiveFormat.h"
#include "engine/files/archive/tests/ArchiveTestSupport.h"

#include <gtest/gtest.h>

using namespace archivetest;

namespace
{
// Runs fn over an accessor that reads a copy of bytes.
template <typename Fn> int WithStream(const Bytes& bytes, Fn fn)
{
    // The memory entry wants a writable pointer and reads straight from this buffer, so the copy
    // has to stay alive until the stream is closed.
    Bytes copy = bytes;
    FileSystemEntry entry = CreateMemoryEntry(kMemTempAlloc, kFileOpenRead, copy.data(), copy.size(), false);
    FileAccessor stream;
    EXPECT_TRUE(stream.Open(entry, kFileOpenRead));
    const int result = fn(stream);
    stream.Close();
    return result;
}

// Runs the read steps in order and stops at the first one that does not return 0, passing its
// result on unchanged.
int ReadFSHeaderAndTables(const Bytes& bytes, ArchiveHeader& header, ArchiveBlockTable& table,
                          ArchiveNodes& nodes)
{
    return WithStream(bytes,
                      [&](FileAccessor& s)
                      {
                          int r = header.ReadSignature(s);
                          if (r == 0)
                              r = header.Read(s);
                          // A table offset that cannot be reached counts as truncated input, hence
                          // 1 and not -1.
                          if (r == 0 && !s.Seek((int64_t)header.GetBlockTableOffset(), kFileOriginBegin))
                              r = 1;
                          if (r == 0)
                              r = ReadBlockTable(s, header, table);
                          // The directory comes after the block table because reading it needs the
                          // number of blocks.
                          if (r == 0)
                              r = ReadDirectory(s, header, nodes, table.blocks.size());
                          return r;
                      });
}

// Takes a plain function pointer, so the lambdas passed in cannot capture and receive their object
// through arg. What they write must fit the 4096-byte buffer.
Bytes WriteWith(bool (*fn)(FileAccessor&, const void*), const void* arg)
{
    Bytes buffer(4096);
    FileSystemEntry entry =
        CreateMemoryEntry(kMemTempAlloc, kFileOpenWrite, buffer.data(), buffer.size(), false);
    FileAccessor stream;
    EXPECT_TRUE(stream.Open(entry, kFileOpenWrite));
    EXPECT_TRUE(fn(stream, arg));
    // The position has to be taken while the stream is still open. Shrinking a vector does not
    // move its storage, so the stream's pointer stays valid until Close.
    buffer.resize(stream.Position());
    stream.Close();
    return buffer;
}
} // namespace

TEST(ArchiveFormat, HeaderSizesAndBytes)
{
    ArchiveHeader header;
    // 46 is the sum of 8 for TorvoFS with its NUL, 4 for the version, 6 and 8 for the two version
    // strings, 8 for the archive size and 4 each for the two table sizes and the flags.
    EXPECT_EQ(header.GetHeaderSize(), 46u);
    header.flags |= kArchiveWebSignature;
    // The web flag adds two bytes, although TorvoWeb is only one letter longer than TorvoFS.
    EXPECT_EQ(header.GetHeaderSize(), 48u);
    header.flags = kArchiveBlockTableHasDirectory;
    // All eight bytes differ, so a wrong byte order cannot go unnoticed.
    header.archiveSize = 0x0102030405060708ull;
    header.compressedBlockTableSize = 0x11;
    header.uncompressedBlockTableSize = 0x22;
    const Bytes written = WriteWith(
        [](FileAccessor& s, const void* h) { return ((const ArchiveHeader*)h)->Write(s); }, &header);
    Bytes expected;
    PutString(expected, "TorvoFS");
    PutU32(expected, 6);
    PutString(expected, "5.x.x");
    PutString(expected, "7.3.9w1");
    PutU64(expected, 0x0102030405060708ull);
    PutU32(expected, 0x11);
    PutU32(expected, 0x22);
    PutU32(expected, 0x40);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.size(), 46u);
}

TEST(ArchiveFormat, BlockTableAndDirectoryLayout)
{
    ArchiveBlockTable table;
    table.blocks.push_back({0x20000, 0x1234, 0x0002});
    table.blocks.push_back({5, 5, 0x0040});
    ArchiveNodes nodes(1);
    nodes[0].offset = 3;
    nodes[0].size = 9;
    nodes[0].flags = 4;
    nodes[0].path = "ab";
    // 16 leading bytes, a 4-byte count and two records of 10 bytes make 40.
    EXPECT_EQ(GetBlockTableSize(table), 40u);
    // 4 for the count, then 21 for the node's offset, size, flags and path NUL, then 2 for the
    // letters of ab: 27 in all.
    EXPECT_EQ(GetDirectorySize(nodes), 4u + 21 + 2);
    const Bytes t = WriteWith([](FileAccessor& s, const void* p)
                              { return WriteBlockTable(s, *(const ArchiveBlockTable*)p); },
                              &table);
    Bytes expected(16, 0);
    PutU32(expected, 2);
    PutU32(expected, 0x20000);
    PutU32(expected, 0x1234);
    PutU16(expected, 2);
    PutU32(expected, 5);
    PutU32(expected, 5);
    PutU16(expected, 0x40);
    EXPECT_EQ(t, expected);
    const Bytes d = WriteWith(
        [](FileAccessor& s, const void* p) { return WriteDirectory(s, *(const ArchiveNodes*)p); }, &nodes);
    Bytes expectedDir;
    PutU32(expectedDir, 1);
    PutU64(expectedDir, 3);
    PutU64(expectedDir, 9);
    PutU32(expectedDir, 4);
    PutString(expectedDir, "ab");
    EXPECT_EQ(d, expectedDir);
}

TEST(ArchiveFormat, ReadsBuiltArchiveAndEveryTruncation)
{
    const Bytes archive = BuildTorvoFS({{Bytes(10, 'x'), 10, 0}}, {{"a/b", 0, 4, 4}, {"c", 4, 6, 1}});
    ArchiveHeader header;
    ArchiveBlockTable table;
    ArchiveNodes nodes;
    ASSERT_EQ(ReadFSHeaderAndTables(archive, header, table, nodes), 0);
    EXPECT_EQ(header.archiveSize, archive.size());
    ASSERT_EQ(table.blocks.size(), 1u);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].path, "a/b");
    EXPECT_EQ(nodes[1].flags, 1u);

    // The last 10 bytes are block data, which the tables do not need. Each shorter cut has to
    // answer 1; a cut at exactly this length would hold complete tables.
    const size_t tablesEnd = archive.size() - 10;
    for (size_t cut = 0; cut < tablesEnd; ++cut)
    {
        ArchiveHeader h;
        ArchiveBlockTable t;
        ArchiveNodes n;
        const Bytes part(archive.begin(), archive.begin() + (ptrdiff_t)cut);
        EXPECT_EQ(ReadFSHeaderAndTables(part, h, t, n), 1) << cut;
    }
}

TEST(ArchiveFormat, InvalidContentIsRefused)
{
    const Bytes good = BuildTorvoFS({{Bytes(4, 'x'), 4, 0}}, {{"n", 0, 4, 4}});
    // The bytes replace those at the given offset, so the length stays the same and a refusal can
    // only come from the values.
    struct Case
    {
        const char* name;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // Offsets in the 46-byte header: version at 8, sizes at 34 and 38; table count at 46 + 16.
    const std::vector<Case> cases = {
        {"signature", 0, {'X'}},
        {"version 7", 8, {0, 0, 0, 7}},
        {"uncompressed below compressed", 38, {0, 0, 0, 1}},
        {"block count beyond the table", 62, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"node count beyond the table", 76, {0x10, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Bytes bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + (ptrdiff_t)c.at);
        ArchiveHeader h;
        ArchiveBlockTable t;
        ArchiveNodes n;
        EXPECT_EQ(ReadFSHeaderAndTables(bad, h, t, n), -1) << c.name;
    }
    // A path running past the table's end is refused rather than read on into the data.
    Bytes longPath = BuildTorvoFS({{Bytes(64, 'y'), 64, 0}}, {{"n", 0, 4, 4}});
    // The index adds up to 101: the node starts at 80, its path at 100, and n is followed by the
    // NUL. With that gone, the path runs into 64 bytes of y that hold no NUL either.
    longPath[46 + 16 + 4 + 10 + 4 + 20 + 1] = 'z'; // the path's NUL
    ArchiveHeader h;
    ArchiveBlockTable t;
    ArchiveNodes n;
    EXPECT_EQ(ReadFSHeaderAndTables(longPath, h, t, n), -1);
}

TEST(ArchiveFormat, SignaturesAndWebVersionSix)
{
    for (const char* s : {"TorvoFS", "TorvoWeb", "TorvoRaw", "TorvoArchive"})
    {
        Bytes b;
        PutString(b, s);
        EXPECT_EQ(WithStream(b, [](FileAccessor& st) { return IsArchiveSignature(st) ? 1 : 0; }), 1) << s;
    }
    Bytes other;
    PutString(other, "TorvoFX");
    EXPECT_EQ(WithStream(other, [](FileAccessor& st) { return IsArchiveSignature(st) ? 1 : 0; }), 0);

    const Bytes web = BuildTorvoFS({{Bytes(4, 'x'), 4, 0}}, {{"n", 0, 4, 4}}, 0, true);
    ArchiveHeader header;
    ArchiveBlockTable table;
    ArchiveNodes nodes;
    ASSERT_EQ(ReadFSHeaderAndTables(web, header, table, nodes), 0);
    // The name is normalised on reading, so only the flag still tells a web archive apart.
    EXPECT_EQ(header.signature, "TorvoFS");
    EXPECT_NE(header.flags & kArchiveWebSignature, 0u);
    EXPECT_EQ(header.GetHeaderSize(), 48u);
    EXPECT_EQ(header.GetDataOffset(), 48u + header.compressedBlockTableSize);
}

TEST(ArchiveFormat, LegacyHeaderAndDirectoryFlags)
{
    const Bytes dir = BuildLegacyDirectory({{"CAB-x/level0", Bytes(3, 1)},
                                            {"a.assets", Bytes(2, 2)},
                                            {"b.resS", Bytes(1, 3)},
                                            {"dir.d/file", Bytes(1, 4)},
                                            {"x.sharedAssets", Bytes(1, 5)}});
    ArchiveNodes nodes;
    ASSERT_EQ(WithStream(dir, [&](FileAccessor& s) { return ReadLegacyDirectory(s, nodes); }), 0);
    ASSERT_EQ(nodes.size(), 5u);
    // Node flags are derived from the names here. Of these five only b.resS gets 0; dir.d/file
    // gets 4 like level0, despite the dot in its folder part.
    EXPECT_EQ(nodes[0].flags, 4u);
    EXPECT_EQ(nodes[1].flags, 4u);
    EXPECT_EQ(nodes[2].flags, 0u);
    EXPECT_EQ(nodes[3].flags, 4u);
    EXPECT_EQ(nodes[4].flags, 4u);
    // Cut anywhere inside, the directory asks for more bytes.
    for (size_t cut = 0; cut < 40; ++cut)
    {
        // These reads reuse nodes, so the flag checks have to come before this loop.
        const Bytes part(dir.begin(), dir.begin() + (ptrdiff_t)cut);
        EXPECT_EQ(WithStream(part, [&](FileAccessor& s) { return ReadLegacyDirectory(s, nodes); }), 1) << cut;
    }

    for (uint32_t version : {1u, 2u, 3u, 5u})
    {
        const Bytes raw = BuildLegacyStream(false, version, dir);
        ArchiveHeader header;
        ArchiveBlockTable table;
        ASSERT_EQ(WithStream(raw,
                             [&](FileAccessor& s)
                             {
                                 int r = header.ReadSignature(s);
                                 return r != 0 ? r : header.ReadLegacy(s, table);
                             }),
                  0)
            << version;
        ASSERT_EQ(table.blocks.size(), 1u);
        // A legacy stream is presented as one single block with flag 0x40 that spans the whole
        // directory and its files.
        EXPECT_EQ(table.blocks[0].flags, 0x40);
        EXPECT_EQ(table.blocks[0].uncompressedSize, dir.size());
        // Version 1 headers carry no archive size, so it stays 0.
        EXPECT_EQ(header.archiveSize, version >= 2 ? raw.size() : 0u);
        EXPECT_EQ(header.GetDataOffset(), raw.size() - dir.size());
    }
}

TEST(ArchiveFormat, LegacyLevelCountsAreBounded)
{
    Bytes raw = BuildLegacyStream(false, 3, Bytes(16, 0));
    // Levels before streaming above the count: truncated answer; a count beyond the header: invalid.
    const size_t levelsAt = 9 + 4 + 6 + 8 + 4 + 4;
    Bytes more = raw;
    more[levelsAt + 3] = 2;
    ArchiveHeader h1;
    ArchiveBlockTable t;
    EXPECT_EQ(WithStream(more,
                         [&](FileAccessor& s)
                         {
                             // The signature has to be consumed first, since ReadLegacy continues
                             // from where it ends.
                             h1.ReadSignature(s);
                             return h1.ReadLegacy(s, t);
                         }),
              1);
    Bytes huge = raw;
    huge[levelsAt + 4] = 0x7F;
    ArchiveHeader h2;
    EXPECT_EQ(WithStream(huge,
                         [&](FileAccessor& s)
                         {
                             h2.ReadSignature(s);
                             return h2.ReadLegacy(s, t);
                         }),
              -1);
}

TEST(ArchiveFormat, AtEndWithoutSizeHasNoTableOffset)
{
    ArchiveHeader header;
    header.flags = kArchiveBlockTableAtEnd;
    // With the table at the end, its offset is archive size minus table size, 100 - 30 = 70. While
    // the size is still 0 there is nothing to subtract from, so the maximum value stands for
    // unknown.
    EXPECT_EQ(header.GetBlockTableOffset(), UINT64_MAX);
    EXPECT_EQ(header.GetBytesNeededForDirectory(), 0u);
    header.archiveSize = 100;
    header.compressedBlockTableSize = 30;
    EXPECT_EQ(header.GetBlockTableOffset(), 70u);
    EXPECT_EQ(header.GetDataOffset(), 46u);
    // A table at the end is complete only when the whole archive is there, so all 100 bytes are
    // needed.
    EXPECT_EQ(header.GetBytesNeededForDirectory(), 100u);
}
