/*
 * Parses and writes the archive container: header, block table and directory, stored as big-endian
 * integers and NUL-terminated strings. ReadSignature runs first, because the signature it keeps
 * selects the header reader: Read for TorvoFS, ReadLegacy for TorvoWeb and TorvoRaw, and
 * ReadLegacyUncompressedArchive for a whole TorvoRaw or TorvoArchive file. For TorvoFS,
 * ReadBlockTable comes before ReadDirectory, whose budget needs the block count. Readers answer 0
 * on success, 1 mainly when bytes are lacking and -1 for refused content; writers answer false on
 * a failed or short write.
 */
#include "engine/files/archive/ArchiveFormat.h"

#include "engine/files/FileAccessor.h"

#include <algorithm>
#include <cstring>

const char kArchiveSignatureFS[] = "TorvoFS";
const char kArchiveSignatureWeb[] = "TorvoWeb";
const char kArchiveSignatureRaw[] = "TorvoRaw";
const char kArchiveSignatureArchive[] = "TorvoArchive";

namespace
{
int ReadBytes(FileAccessor& stream, void* buffer, uint64_t size)
{
    // A short read counts as failure, so callers never decode a partly filled buffer.
    uint64_t count = 0;
    if (!stream.Read(size, buffer, &count) || count != size)
        return 1;
    return 0;
}

int ReadU16(FileAccessor& stream, uint16_t& value)
{
    uint8_t b[2];
    if (ReadBytes(stream, b, 2) != 0)
        return 1;
    value = (uint16_t)((b[0] << 8) | b[1]);
    return 0;
}

int ReadU32(FileAccessor& stream, uint32_t& value)
{
    uint8_t b[4];
    if (ReadBytes(stream, b, 4) != 0)
        return 1;
    // The bytes are widened before the shift; as a promoted int, a first byte of 0x80 or more
    // would shift into the sign bit.
    value = ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3];
    return 0;
}

int ReadU64(FileAccessor& stream, uint64_t& value)
{
    uint32_t hi, lo;
    if (ReadU32(stream, hi) != 0 || ReadU32(stream, lo) != 0)
        return 1;
    value = ((uint64_t)hi << 32) | lo;
    return 0;
}

// Reads up to the NUL; more than maxLength characters before it is invalid content (-1).
int ReadString(FileAccessor& stream, std::string& value, uint64_t maxLength = UINT64_MAX)
{
    value.clear();
    value.reserve(64);
    for (;;)
    {
        char c;
        if (ReadBytes(stream, &c, 1) != 0)
            return 1;
        if (c == '\0')
            return 0;
        // Tested after the NUL, so a string of exactly maxLength characters passes: with 16, the
        // 17th character gives -1.
        if (value.size() >= maxLength)
            return -1;
        value.push_back(c);
    }
}

// Bytes of the stream behind its position (what a count of records may at most take).
uint64_t Remaining(FileAccessor& stream)
{
    const uint64_t size = stream.Size();
    const uint64_t position = stream.Position();
    return size > position ? size - position : 0;
}

bool WriteBytes(FileAccessor& stream, const void* data, uint64_t size)
{
    uint64_t count = 0;
    return stream.Write(size, data, &count) && count == size;
}

bool WriteU16(FileAccessor& stream, uint16_t v)
{
    const uint8_t b[2] = {(uint8_t)(v >> 8), (uint8_t)v};
    return WriteBytes(stream, b, 2);
}

bool WriteU32(FileAccessor& stream, uint32_t v)
{
    const uint8_t b[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
    return WriteBytes(stream, b, 4);
}

bool WriteU64(FileAccessor& stream, uint64_t v)
{
    return WriteU32(stream, (uint32_t)(v >> 32)) && WriteU32(stream, (uint32_t)v);
}

bool WriteString(FileAccessor& stream, const std::string& s)
{
    return WriteBytes(stream, s.c_str(), s.size() + 1);
}

bool IsLegacySignature(const std::string& s)
{
    // TorvoArchive is not among these: its header has a layout of its own, read by
    // ReadLegacyUncompressedArchive.
    return s == kArchiveSignatureWeb || s == kArchiveSignatureRaw;
}

// Flags of a legacy directory entry: serialized when the last component's extension is empty, "assets"
// or "sharedAssets".
uint32_t LegacyNodeFlags(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // A name without a dot, or ending in one, has an empty extension: "level0" and "x.assets" are
    // flagged, "x.png" is not.
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (extension.empty() || extension == "assets" || extension == "sharedAssets")
        return kNodeSerializedFile;
    return 0;
}
} // namespace

bool IsArchiveSignature(FileAccessor& stream)
{
    std::string s;
    // Consumes the signature and does not seek back, so a caller that goes on to parse must
    // restore the position.
    if (ReadString(stream, s, 64) != 0)
        return false;
    return s == kArchiveSignatureFS || s == kArchiveSignatureWeb || s == kArchiveSignatureRaw ||
           s == kArchiveSignatureArchive;
}

int ArchiveHeader::ReadSignature(FileAccessor& stream)
{
    // No signature is longer than 12 characters; a longer run is not an archive.
    const int result = ReadString(stream, signature, 16);
    if (result != 0)
        return result;
    if (signature == kArchiveSignatureFS)
        return 0;
    if (signature == kArchiveSignatureArchive || signature == kArchiveSignatureRaw)
    {
        // The low seven flag bits are cleared before the directory flag is set; the other bits
        // stay.
        flags = (flags & ~0x7Fu) | kArchiveBlockTableHasDirectory;
        return 0;
    }
    if (signature == kArchiveSignatureWeb)
    {
        // TorvoWeb followed by version 6 is read with the TorvoFS layout. The signature is
        // rewritten so that later tests take that path, and the web bit remembers what was stored,
        // for Write and GetHeaderSize.
        const uint64_t position = stream.Position();
        uint32_t v = 0;
        if (ReadU32(stream, v) == 0 && v == 6)
        {
            signature = kArchiveSignatureFS;
            flags |= kArchiveWebSignature;
        }
        // The version was only peeked at; Read or ReadLegacy reads it again from here.
        if (!stream.Seek((int64_t)position, kFileOriginBegin))
            return 1;
        flags &= ~0x7Fu;
        return 0;
    }
    return -1;
}

int ArchiveHeader::Read(FileAccessor& stream)
{
    if (signature != kArchiveSignatureFS)
        return -1;
    if (ReadU32(stream, version) != 0)
        return 1;
    if (version > 6)
        return -1;
    int result = ReadString(stream, playerVersion);
    if (result != 0)
        return result;
    if ((result = ReadString(stream, engineVersion)) != 0)
        return result;
    uint32_t storedFlags = 0;
    if (ReadU64(stream, archiveSize) != 0 || ReadU32(stream, compressedBlockTableSize) != 0 ||
        ReadU32(stream, uncompressedBlockTableSize) != 0 || ReadU32(stream, storedFlags) != 0)
        return 1;
    // The in-memory web bit survives; the stored flags never carry it.
    flags = (storedFlags & ~(uint32_t)kArchiveWebSignature) | (flags & kArchiveWebSignature);
    if (uncompressedBlockTableSize < compressedBlockTableSize)
        return -1;
    return 0;
}

int ArchiveHeader::ReadLegacy(FileAccessor& stream, ArchiveBlockTable& table)
{
    if (!IsLegacySignature(signature))
        return -1;
    if (ReadU32(stream, version) != 0)
        return 1;
    int result = ReadString(stream, playerVersion);
    if (result != 0)
        return result;
    if ((result = ReadString(stream, engineVersion)) != 0)
        return result;
    if (version >= 4)
    {
        uint8_t ignored[20];
        if (ReadBytes(stream, ignored, sizeof(ignored)) != 0)
            return 1;
    }
    uint32_t ignored32, headerSize, levelsBeforeStreaming, levelCount;
    if (ReadU32(stream, ignored32) != 0 || ReadU32(stream, headerSize) != 0 ||
        ReadU32(stream, levelsBeforeStreaming) != 0 || ReadU32(stream, levelCount) != 0)
        return 1;
    if (levelsBeforeStreaming > levelCount)
        return 1;
    // The level pairs lie inside the header: a count that does not fit in it is invalid.
    if ((uint64_t)levelCount * 8 > headerSize)
        return -1;
    // Each pair overwrites the one before, so the last one stays: (100, 300) then (250, 700) gives
    // one block of 250 compressed and 700 uncompressed bytes. Without levels both stay 0.
    uint32_t compressedEnd = 0, uncompressedEnd = 0;
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        if (ReadU32(stream, compressedEnd) != 0 || ReadU32(stream, uncompressedEnd) != 0)
            return 1;
    }
    archiveSize = 0;
    if (version >= 2)
    {
        uint32_t size32;
        if (ReadU32(stream, size32) != 0)
            return 1;
        archiveSize = size32;
    }
    if (version >= 3 && ReadU32(stream, ignored32) != 0)
        return 1;
    // No separate block table is read here. The header size takes its place, so GetDataOffset and
    // GetBytesNeededForDirectory both answer headerSize.
    compressedBlockTableSize = headerSize;
    uncompressedBlockTableSize = headerSize;
    flags = 0;
    table.blocks.clear();
    ArchiveBlock block;
    block.uncompressedSize = uncompressedEnd;
    block.compressedSize = compressedEnd;
    block.flags =
        (uint16_t)(kBlockStreamed | (signature == kArchiveSignatureWeb ? (uint32_t)kCompressionLzma : 0u));
    table.blocks.push_back(block);
    return 0;
}

bool ArchiveHeader::Write(FileAccessor& stream) const
{
    // An archive kept under "TorvoWeb" stores that signature and one byte more after its fields, as
    // GetHeaderSize counts it.
    const bool web = (flags & kArchiveWebSignature) != 0;
    const uint8_t pad = 0;
    // After ReadSignature a web archive's signature field says TorvoFS, so the stored name comes
    // from the flag. The chain stops at the first failed write, which leaves the earlier fields in
    // the stream.
    return WriteString(stream, web ? std::string(kArchiveSignatureWeb) : signature) &&
           WriteU32(stream, version) && WriteString(stream, playerVersion) &&
           WriteString(stream, engineVersion) && WriteU64(stream, archiveSize) &&
           WriteU32(stream, compressedBlockTableSize) && WriteU32(stream, uncompressedBlockTableSize) &&
           WriteU32(stream, flags & ~(uint32_t)kArchiveWebSignature) && (!web || WriteBytes(stream, &pad, 1));
}

uint64_t ArchiveHeader::GetHeaderSize() const
{
    // Archives stored under "TorvoWeb" count a header of 36 + the version lengths (one byte more than the
    // fields take); their block table begins behind that.
    if ((flags & kArchiveWebSignature) != 0)
        return 36 + playerVersion.size() + engineVersion.size();
    // 27 is the three NULs plus 24 bytes of integers: version 4, archive size 8, two table sizes
    // of 4 each and flags 4. "TorvoFS" with two 5-character versions gives 27 + 7 + 10 = 44.
    return 27 + signature.size() + playerVersion.size() + engineVersion.size();
}

uint64_t ArchiveHeader::GetBlockTableOffset() const
{
    if ((flags & kArchiveBlockTableAtEnd) != 0)
    {
        // Without a known archive size the end cannot be located, and UINT64_MAX says so. With
        // size 1000 and a compressed table of 100 the answer is 900.
        if (archiveSize == 0)
            return UINT64_MAX;
        return archiveSize - compressedBlockTableSize;
    }
    // Both legacy signatures have 8 characters, so with the NUL the fields behind them begin at 9.
    if (IsLegacySignature(signature))
        return 9;
    return GetHeaderSize();
}

uint64_t ArchiveHeader::GetDataOffset() const
{
    // For TorvoArchive this field holds the data offset itself, as ReadLegacyUncompressedArchive
    // stored it.
    if (signature == kArchiveSignatureArchive)
        return compressedBlockTableSize;
    uint64_t offset = signature == kArchiveSignatureFS ? GetHeaderSize() : 0;
    if ((flags & kArchiveBlockTableAtEnd) == 0)
        offset += compressedBlockTableSize;
    return offset;
}

uint64_t ArchiveHeader::GetBytesNeededForDirectory() const
{
    // 0 stands for not known yet; the sum below would otherwise start from UINT64_MAX and wrap.
    if ((flags & kArchiveBlockTableAtEnd) != 0 && archiveSize == 0)
        return 0;
    if (IsLegacySignature(signature))
        return compressedBlockTableSize;
    return GetBlockTableOffset() + compressedBlockTableSize;
}

int ReadBlockTable(FileAccessor& stream, const ArchiveHeader& header, ArchiveBlockTable& table)
{
    table.blocks.clear();
    if (ReadBytes(stream, table.hash, 16) != 0)
        return 1;
    uint32_t count = 0;
    if (ReadU32(stream, count) != 0)
        return 1;
    // The records must fit in the uncompressed block table.
    const uint64_t tableSize = header.uncompressedBlockTableSize;
    // 20 bytes are the hash and the count, and each record takes 10 (4 + 4 + 2). A table size of
    // 50 allows 3 blocks; the first test keeps the subtraction from wrapping.
    if (tableSize < 20 || count > (tableSize - 20) / 10)
        return -1;
    // Reserves no more than the stream can still deliver, so a large count does not by itself
    // cause a large allocation.
    table.blocks.reserve(std::min<uint64_t>(count, Remaining(stream) / 10));
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveBlock block;
        if (ReadU32(stream, block.uncompressedSize) != 0 || ReadU32(stream, block.compressedSize) != 0 ||
            ReadU16(stream, block.flags) != 0)
            return 1;
        table.blocks.push_back(block);
    }
    return 0;
}

int ReadLegacyDirectory(FileAccessor& stream, ArchiveNodes& nodes)
{
    nodes.clear();
    uint32_t count = 0;
    if (ReadU32(stream, count) != 0)
        return 1;
    // Each entry takes at least 9 bytes; a count beyond what is there cannot be read yet.
    if ((uint64_t)count * 9 > Remaining(stream))
        return 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode node;
        int result = ReadString(stream, node.path, Remaining(stream));
        if (result != 0)
            return result < 0 ? 1 : result;
        uint32_t offset, size;
        if (ReadU32(stream, offset) != 0 || ReadU32(stream, size) != 0)
            return 1;
        node.offset = offset;
        node.size = size;
        node.flags = LegacyNodeFlags(node.path);
        nodes.push_back(std::move(node));
    }
    return 0;
}

namespace
{
// TorvoFS directory: count, then offset, size, flags and path per node, within budget bytes.
int ReadNodes(FileAccessor& stream, ArchiveNodes& nodes, uint64_t budget)
{
    nodes.clear();
    uint32_t count = 0;
    if (ReadU32(stream, count) != 0)
        return 1;
    budget = budget >= 4 ? budget - 4 : 0;
    // 21 bytes are offset 8, size 8, flags 4 and the NUL of an empty path.
    if (count > budget / 21)
        return -1;
    nodes.reserve(std::min<uint64_t>(count, Remaining(stream) / 21));
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode node;
        if (ReadU64(stream, node.offset) != 0 || ReadU64(stream, node.size) != 0 ||
            ReadU32(stream, node.flags) != 0)
            return 1;
        // The fixed 21 bytes of this record and of every later one stay reserved.
        const uint64_t reserved = 21ull * (count - i);
        // The subtraction cannot wrap: the count test covers the first record, and each path is
        // held to the surplus. With a budget of 50 and two nodes, 42 are reserved and the first
        // path may have 8 characters; that leaves 21 for the second, whose path must be empty.
        const int result = ReadString(stream, node.path, budget - reserved);
        if (result != 0)
            return result;
        budget -= 21 + node.path.size();
        nodes.push_back(std::move(node));
    }
    return 0;
}
} // namespace

int ReadDirectory(FileAccessor& stream, const ArchiveHeader& header, ArchiveNodes& nodes, uint64_t blockCount)
{
    if (IsLegacySignature(header.signature))
        return ReadLegacyDirectory(stream, nodes);
    if (header.signature != kArchiveSignatureFS)
        return -1;
    // The directory shares the uncompressed block table with the hash, the count and the block
    // records. A table size of 100 with 3 blocks leaves 100 - 50 = 50 bytes for it.
    const uint64_t used = 20 + 10 * blockCount;
    const uint64_t budget =
        header.uncompressedBlockTableSize > used ? header.uncompressedBlockTableSize - used : 0;
    return ReadNodes(stream, nodes, budget);
}

int ReadLegacyUncompressedArchive(FileAccessor& stream, ArchiveHeader& header, ArchiveBlockTable& table,
                                  ArchiveNodes& nodes)
{
    if (header.signature == kArchiveSignatureRaw)
    {
        int result = header.ReadLegacy(stream, table);
        if (result != 0)
            return result;
        // The directory of a raw file is not compressed and opens the data area, so it can be read
        // straight from the stream.
        if (!stream.Seek((int64_t)header.GetDataOffset(), kFileOriginBegin))
            return 1;
        result = ReadLegacyDirectory(stream, nodes);
        header.flags = kArchiveBlockTableHasDirectory;
        return result;
    }
    if (header.signature != kArchiveSignatureArchive)
        return -1;

    // TorvoArchive keeps its header elsewhere: the first 8 bytes after the signature are its
    // absolute offset.
    uint64_t h = 0;
    if (ReadU64(stream, h) != 0)
        return 1;
    if (h > INT64_MAX || !stream.Seek((int64_t)h, kFileOriginBegin))
        return 1;
    if (ReadU32(stream, header.version) != 0)
        return 1;
    if (header.version != 5)
        return -1;
    int result = ReadString(stream, header.playerVersion, Remaining(stream));
    if (result != 0)
        return result;
    if ((result = ReadString(stream, header.engineVersion, Remaining(stream))) != 0)
        return result;
    uint8_t ignored[16];
    uint32_t a, b, d;
    if (ReadBytes(stream, ignored, 16) != 0 || ReadU32(stream, a) != 0 || ReadU32(stream, b) != 0 ||
        ReadU32(stream, d) != 0)
        return 1;
    // d counts from the header at h. h is at most INT64_MAX and d has 32 bits, so the sum cannot
    // wrap before it is tested.
    if (h + d > INT64_MAX || !stream.Seek((int64_t)(h + d), kFileOriginBegin))
        return 1;
    uint32_t x = 0;
    if (ReadU32(stream, x) != 0)
        return 1;
    uint32_t nodeCount = 0;
    if (ReadU32(stream, nodeCount) != 0)
        return 1;
    // The file is complete here: counts must fit in the bytes that remain.
    if ((uint64_t)nodeCount * 21 > Remaining(stream))
        return -1;
    nodes.clear();
    nodes.reserve(nodeCount);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        ArchiveNode node;
        if (ReadU64(stream, node.offset) != 0 || ReadU64(stream, node.size) != 0 ||
            ReadU32(stream, node.flags) != 0)
            return 1;
        if ((result = ReadString(stream, node.path, Remaining(stream))) != 0)
            return result;
        nodes.push_back(std::move(node));
    }
    uint32_t blockCount = 0;
    if (ReadU32(stream, blockCount) != 0)
        return 1;
    table.blocks.clear();
    if (blockCount > 0)
    {
        // Both lists hold blockCount + 1 records, of 8 bytes in the first and 16 in the second,
        // hence 24.
        if (((uint64_t)blockCount + 1) * 24 > Remaining(stream))
            return -1;
        table.blocks.resize(blockCount);
        uint64_t previous = 0;
        if (ReadU64(stream, previous) != 0)
            return 1;
        for (uint32_t j = 0; j < blockCount; ++j)
        {
            uint64_t next = 0;
            if (ReadU64(stream, next) != 0)
                return 1;
            // The list holds running positions, and a block's size is the difference of
            // neighbours: 0, 100, 250 gives 100 and 150.
            table.blocks[j].uncompressedSize = (uint32_t)(next - previous);
            previous = next;
        }
        uint64_t previousOffset = 0;
        // Runs once more than there are blocks. Record j closes block j - 1 and opens block j;
        // offsets 0, 60, 130 give 60 and 70, and the last record's type and streamed are ignored.
        for (uint32_t j = 0; j <= blockCount; ++j)
        {
            uint64_t offset = 0;
            uint32_t type = 0, streamed = 0;
            if (ReadU64(stream, offset) != 0 || ReadU32(stream, type) != 0 || ReadU32(stream, streamed) != 0)
                return 1;
            if (j > 0)
                table.blocks[j - 1].compressedSize = (uint32_t)(offset - previousOffset);
            if (j < blockCount)
                table.blocks[j].flags =
                    (uint16_t)((type & kBlockCompressionMask) | ((streamed & 1) ? kBlockStreamed : 0));
            previousOffset = offset;
        }
    }
    header.compressedBlockTableSize = x;
    header.uncompressedBlockTableSize = x;
    header.flags = kArchiveBlockTableHasDirectory;
    return 0;
}

bool WriteBlockTable(FileAccessor& stream, const ArchiveBlockTable& table)
{
    if (!WriteBytes(stream, table.hash, 16) || !WriteU32(stream, (uint32_t)table.blocks.size()))
        return false;
    for (const ArchiveBlock& block : table.blocks)
    {
        if (!WriteU32(stream, block.uncompressedSize) || !WriteU32(stream, block.compressedSize) ||
            !WriteU16(stream, block.flags))
            return false;
    }
    return true;
}

bool WriteDirectory(FileAccessor& stream, const ArchiveNodes& nodes)
{
    if (!WriteU32(stream, (uint32_t)nodes.size()))
        return false;
    for (const ArchiveNode& node : nodes)
    {
        if (!WriteU64(stream, node.offset) || !WriteU64(stream, node.size) || !WriteU32(stream, node.flags) ||
            !WriteString(stream, node.path))
            return false;
    }
    return true;
}

uint64_t GetBlockTableSize(const ArchiveBlockTable& table)
{
    // Must equal what WriteBlockTable writes, since ReadDirectory subtracts the same sum; three
    // blocks take 50 bytes.
    return 20 + 10 * (uint64_t)table.blocks.size();
}

uint64_t GetDirectorySize(const ArchiveNodes& nodes)
{
    // 4 bytes for the count, then 21 plus the path for each node: a single "a/b" takes 28. Added
    // to GetBlockTableSize it gives the uncompressed size at which ReadDirectory's budget fits
    // exactly.
    uint64_t size = 4;
    for (const ArchiveNode& node : nodes)
        size += 21 + node.path.size();
    return size;
}
