/*
 * Builds input bytes for the archive tests: seeded sample data, LZMA and LZ4 payloads, and whole
 * archive files put together field by field. The archive builders append to growing buffers
 * through the Put helpers, which write big-endian, so a field's position is the buffer size at the
 * moment it is written. Sizes and offsets that come before what they measure are computed ahead or
 * written as zero and patched later. Stored bytes, sizes and flags of blocks and nodes are taken
 * as given and not checked against each other, so a caller can describe inconsistent archives too.
 */
#include "engine/files/archive/tests/ArchiveTestSupport.h"

#include <lz4.h>
#include <lz4hc.h>
#include <lzma/LzmaEnc.h>

#include <cstdio>
#include <cstdlib>

namespace archivetest
{
namespace
{
void* Alloc(void*, size_t size)
{
    return std::malloc(size);
}
void Free(void*, void* address)
{
    std::free(address);
}
// Stateless, so one object can serve as both allocators that LzmaEncode asks for. The initializer
// is positional: allocate first, then free.
ISzAlloc s_Alloc = {Alloc, Free};

// Advances the caller's state, modulo 2^32, and returns its upper 24 bits. The low bits of such a
// generator repeat after short periods, so they are dropped before callers reduce the value with %
// 6 or a byte cast.
uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}
} // namespace

// The same size and state give the same bytes. With state 1 the first Next returns 3967065, and
// 3967065 % 6 is 3, so the text starts with "stream ".
Bytes CompressibleData(size_t size, uint32_t state)
{
    static const char* words[] = {"torvo ", "archive ", "block ", "stream ", "node ", "data "};
    Bytes out;
    out.reserve(size);
    while (out.size() < size)
    {
        const char* w = words[Next(state) % 6];
        // The size check inside the word loop cuts the last word short, so the result has exactly
        // the requested length.
        for (const char* c = w; *c != 0 && out.size() < size; ++c)
            out.push_back((uint8_t)*c);
    }
    return out;
}

Bytes RandomData(size_t size, uint32_t state)
{
    Bytes out(size);
    for (auto& b : out)
        b = (uint8_t)Next(state);
    return out;
}

// The encoder writes the properties and the stream through separate pointers; aiming them at
// offsets 0 and LZMA_PROPS_SIZE of one buffer joins them without a copy. The uncompressed size is
// not stored, so a reader must get it elsewhere or rely on the end mark.
Bytes LzmaCompress(const Bytes& data, bool endMark)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = 1 << 20;
    props.numThreads = 1;
    // Room for data that does not shrink; the constant covers tiny and empty input, where half the
    // size adds next to nothing.
    Bytes out(data.size() + data.size() / 2 + 1024);
    // In: the capacity left after the properties. Out: the length of the stream alone, which is
    // why the final resize adds the property bytes back.
    SizeT destLen = out.size() - LZMA_PROPS_SIZE;
    SizeT propsSize = LZMA_PROPS_SIZE;
    const SRes result = LzmaEncode(out.data() + LZMA_PROPS_SIZE, &destLen, data.data(), data.size(), &props,
                                   out.data(), &propsSize, endMark ? 1 : 0, nullptr, &s_Alloc, &s_Alloc);
    if (result != SZ_OK)
        std::abort();
    out.resize(destLen + LZMA_PROPS_SIZE);
    return out;
}

Bytes Lz4HCCompress(const Bytes& data)
{
    // The bound is LZ4's worst case, so incompressible input fits as well. The compressor returns
    // the bytes written, or 0 on failure, which would leave an empty result.
    Bytes out(LZ4_compressBound((int)data.size()));
    const int n =
        LZ4_compress_HC((const char*)data.data(), (char*)out.data(), (int)data.size(), (int)out.size(), 9);
    out.resize(n);
    return out;
}

Bytes Lz4Compress(const Bytes& data)
{
    Bytes out(LZ4_compressBound((int)data.size()));
    const int n =
        LZ4_compress_default((const char*)data.data(), (char*)out.data(), (int)data.size(), (int)out.size());
    out.resize(n);
    return out;
}

// High byte first: 0x1234 is appended as 12 34. The wider variants keep the same order.
void PutU16(Bytes& out, uint16_t v)
{
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}
void PutU32(Bytes& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back((uint8_t)(v >> s));
}
void PutU64(Bytes& out, uint64_t v)
{
    PutU32(out, (uint32_t)(v >> 32));
    PutU32(out, (uint32_t)v);
}
// The terminating zero is part of the field, so every string takes its length plus one byte in the
// size sums of the builders.
void PutString(Bytes& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

Bytes BuildTorvoFS(const std::vector<BuilderBlock>& blocks, const std::vector<BuilderNode>& nodes,
                   uint32_t tableCompression, bool webSignature, bool atEnd)
{
    // The table opens with 16 zero bytes. Each block then takes 10 bytes and each node 20 plus its
    // path and terminator.
    Bytes table(16, 0);
    PutU32(table, (uint32_t)blocks.size());
    for (const BuilderBlock& b : blocks)
    {
        PutU32(table, b.uncompressedSize);
        PutU32(table, (uint32_t)b.stored.size());
        PutU16(table, b.flags);
    }
    PutU32(table, (uint32_t)nodes.size());
    for (const BuilderNode& n : nodes)
    {
        PutU64(table, n.offset);
        PutU64(table, n.size);
        PutU32(table, n.flags);
        PutString(table, n.path);
    }
    // Any value other than 1, 2 or 3 leaves the table uncompressed, but the value still goes into
    // the header flags below.
    Bytes storedTable = table;
    if (tableCompression == 1)
        storedTable = LzmaCompress(table);
    else if (tableCompression == 2)
        storedTable = Lz4Compress(table);
    else if (tableCompression == 3)
        storedTable = Lz4HCCompress(table);
    Bytes data;
    for (const BuilderBlock& b : blocks)
        data.insert(data.end(), b.stored.begin(), b.stored.end());

    Bytes header;
    PutString(header, webSignature ? "TorvoWeb" : "TorvoFS");
    PutU32(header, 6);
    PutString(header, "5.x.x");
    PutString(header, "7.3.9w1");
    // The 20 bytes are the fields still to be written: this 8-byte total and three 4-byte values.
    // For "TorvoFS" the header holds 8 + 4 + 6 + 8 = 26 bytes here, so the table or data starts at
    // 46.
    const uint64_t total = header.size() + 20 + (webSignature ? 1 : 0) + storedTable.size() + data.size();
    PutU64(header, total);
    PutU32(header, (uint32_t)storedTable.size());
    PutU32(header, (uint32_t)table.size());
    // The low bits carry the table compression and 0x80 says the table follows the data, so this
    // must agree with the order chosen below.
    PutU32(header, 0x40 | tableCompression | (atEnd ? 0x80u : 0u));
    Bytes out = header;
    if (webSignature)
        out.push_back(0); // the web header counts one byte more than its fields
    if (atEnd)
    {
        out.insert(out.end(), data.begin(), data.end());
        out.insert(out.end(), storedTable.begin(), storedTable.end());
    }
    else
    {
        out.insert(out.end(), storedTable.begin(), storedTable.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// Node offsets count from the start of the returned buffer, so the directory size must be known
// before the first entry is written. A single file named "ab" gives 4 + 2 + 1 + 8 = 15, and its
// bytes start at offset 15.
Bytes BuildLegacyDirectory(const std::vector<std::pair<std::string, Bytes>>& files)
{
    uint32_t directorySize = 4;
    for (const auto& f : files)
        directorySize += (uint32_t)f.first.size() + 1 + 8;
    Bytes out;
    PutU32(out, (uint32_t)files.size());
    uint32_t offset = directorySize;
    for (const auto& f : files)
    {
        PutString(out, f.first);
        PutU32(out, offset);
        PutU32(out, (uint32_t)f.second.size());
        offset += (uint32_t)f.second.size();
    }
    for (const auto& f : files)
        out.insert(out.end(), f.second.begin(), f.second.end());
    return out;
}

// The header grows with the version: 20 zero bytes from 4 on, the archive size from 2 on and one
// more word from 3 on. The raw form stores the data unchanged after the same fields.
Bytes BuildLegacyStream(bool web, uint32_t version, const Bytes& uncompressed)
{
    Bytes payload;
    if (web)
    {
        const Bytes lzma = LzmaCompress(uncompressed, true);
        // Properties, the 8-byte size, then the stream.
        payload.insert(payload.end(), lzma.begin(), lzma.begin() + 5);
        // Low byte first, unlike the big-endian header fields.
        for (int i = 0; i < 8; ++i)
            payload.push_back((uint8_t)((uint64_t)uncompressed.size() >> (8 * i)));
        payload.insert(payload.end(), lzma.begin() + 5, lzma.end());
    }
    else
        payload = uncompressed;
    Bytes header;
    PutString(header, web ? "TorvoWeb" : "TorvoRaw");
    PutU32(header, version);
    PutString(header, "5.x.x");
    PutString(header, "7.3.9w1");
    if (version >= 4)
        header.insert(header.end(), 20, 0);
    PutU32(header, 0);
    const size_t headerSizeAt = header.size();
    PutU32(header, 0); // header size, patched below
    PutU32(header, 1);
    PutU32(header, 1);
    PutU32(header, (uint32_t)payload.size());
    PutU32(header, (uint32_t)uncompressed.size());
    const size_t archiveSizeAt = header.size();
    if (version >= 2)
        PutU32(header, 0);
    if (version >= 3)
        PutU32(header, 0);
    // Taken once all optional fields are in, since the payload starts right at this offset. A web
    // header of version 3 has 59 bytes, patched in as 00 00 00 3B.
    const uint32_t headerSize = (uint32_t)header.size();
    for (int i = 0; i < 4; ++i)
        header[headerSizeAt + i] = (uint8_t)(headerSize >> (24 - 8 * i));
    // Below version 2 the field was not written, and patching at archiveSizeAt would run past the
    // end of the header.
    if (version >= 2)
    {
        const uint32_t total = headerSize + (uint32_t)payload.size();
        for (int i = 0; i < 4; ++i)
            header[archiveSizeAt + i] = (uint8_t)(total >> (24 - 8 * i));
    }
    header.insert(header.end(), payload.begin(), payload.end());
    return header;
}

Bytes BuildTorvoArchive(const std::vector<BuilderBlock>& blocks, const std::vector<BuilderNode>& nodes)
{
    // Signature, H, then the table header at H and the tables at H + D, then the data.
    Bytes out;
    PutString(out, "TorvoArchive");
    const uint64_t h = 13 + 8;
    PutU64(out, h);
    PutU32(out, 5);
    PutString(out, "5.x.x");
    PutString(out, "7.3.9w1");
    out.insert(out.end(), 16, 0);
    PutU32(out, 0);
    PutU32(out, 0);
    // The 4 counts the D field itself, so H + D is the offset just behind it: 63 + 4 - 21 = 46,
    // and 21 + 46 = 67, where x is written.
    const uint32_t d = (uint32_t)(out.size() + 4 - h);
    PutU32(out, d);
    Bytes tables;
    PutU32(tables, (uint32_t)nodes.size());
    for (const BuilderNode& n : nodes)
    {
        PutU64(tables, n.offset);
        PutU64(tables, n.size);
        PutU32(tables, n.flags);
        PutString(tables, n.path);
    }
    PutU32(tables, (uint32_t)blocks.size());
    // Absolute offset of the first data byte: what is written so far, x itself, the node table
    // with the block count, and the block tables. Those take 8 + 16 bytes per entry, with one
    // entry more than there are blocks.
    const uint32_t x =
        (uint32_t)(out.size() + 4 + tables.size() + (blocks.empty() ? 0 : (blocks.size() + 1) * 24));
    if (!blocks.empty())
    {
        // Running uncompressed offsets with a closing entry: blocks of 100 and 50 bytes give 0,
        // 100, 150.
        uint64_t u = 0;
        PutU64(tables, u);
        for (const BuilderBlock& b : blocks)
            PutU64(tables, u += b.uncompressedSize);
        uint64_t c = x;
        for (size_t j = 0; j <= blocks.size(); ++j)
        {
            PutU64(tables, c);
            // A block's flags are split over two words: 0x42 becomes 2 and 1. The closing entry
            // has zeros here and only marks where the last block ends.
            PutU32(tables, j < blocks.size() ? (blocks[j].flags & 0x3F) : 0);
            PutU32(tables, j < blocks.size() ? ((blocks[j].flags & 0x40) ? 1 : 0) : 0);
            if (j < blocks.size())
                c += blocks[j].stored.size();
        }
    }
    PutU32(out, x);
    out.insert(out.end(), tables.begin(), tables.end());
    for (const BuilderBlock& b : blocks)
        out.insert(out.end(), b.stored.begin(), b.stored.end());
    return out;
}

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // An empty vector may have a null data pointer, so fwrite is skipped. The fclose below runs
    // whatever ok is, and its result counts because buffered bytes may fail to reach the disk only
    // then.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A file that cannot be opened and an empty file both give an empty result, so callers that need
// content must check the size.
Bytes ReadFile(const std::string& path)
{
    Bytes out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return out;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return out;
}
} // namespace archivetest
