/*
 * Decodes the header and metadata of a serialized file into lookup tables, and builds such files
 * from added types, objects and references. Reading goes from ReadHeader, which checks sizes and
 * finds the metadata, to ReadMetadata, which fills the tables through a bounded cursor; files up
 * to version 10 then get their script types from object data, and class IDs are adjusted last.
 * Object lookups depend on the table being sorted by path ID. The writer repeats the reader's
 * version-dependent layout field by field, so a layout change has to be made on both sides.
 */
#include "engine/serialize/SerializedFileFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/SharedConstantStrings.h"
#include "engine/core/utilities/VersionString.h"
#include "engine/serialize/CachedReader.h"
#include "engine/serialize/SwapEndian.h"
#include "engine/serialize/TypeTree.h"

const char* const kSerializedFileEngineVersion = kEngineVersionString;

namespace
{
// Set on a type tree node whose stored bytes are followed by padding to a multiple of 4;
// ExtractScriptTypes needs it to compute field offsets.
constexpr uint32_t kAlignMetaFlag = 0x4000;
constexpr int32_t kScriptBehaviourClassID = 114;
// Limits for the recursive node list format. They bound the recursion depth and the children one
// node may claim, because that format gives no total node count in advance.
constexpr uint32_t kMaxNodeListChildren = 5000;
constexpr int kMaxNodeListDepth = 50;
const char* const kHeaderInvalidText = "Fatal error while reading file. Header is invalid!";
const char* const kScriptExtractionText = "Script extraction failure";

// A bounded reader over a metadata block. Alignment counts from the block's
// first byte. A read past the end marks the cursor failed and answers zero.
class MetadataCursor
{
public:
    // The cursor borrows the bytes, so the block must outlive it. `swap` applies to every
    // multi-byte value that goes through Read.
    MetadataCursor(const uint8_t* begin, const uint8_t* end, bool swap)
        : m_Begin(begin), m_Pos(begin), m_End(end), m_Swap(swap), m_Failed(false)
    {
    }

    // Failure is sticky, so a caller may read several fields and test Failed() once. With 3 bytes
    // left, Read<int32_t>() answers 0 and moves to the end, and a following Read<uint8_t>()
    // answers 0 too instead of picking up one of those 3 bytes.
    template <typename T> T Read()
    {
        T value{};
        if (m_Failed || Remaining() < sizeof(T))
        {
            Fail();
            return value;
        }
        // Copied rather than dereferenced, because values in the metadata may start at any byte
        // offset.
        std::memcpy(&value, m_Pos, sizeof(T));
        m_Pos += sizeof(T);
        if (m_Swap)
            SwapEndianBytes(value);
        return value;
    }

    void ReadWords(uint32_t out[4])
    {
        for (int i = 0; i < 4; ++i)
            out[i] = Read<uint32_t>();
    }

    // NUL-terminated; a text that reaches the end without a NUL ends there.
    std::string ReadText()
    {
        // At the end of the block this answers an empty text without marking a failure, unlike
        // Read. Callers that need the text to be present must find that out from a later read.
        if (m_Failed || m_Pos == m_End)
            return std::string();
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(m_Pos, 0, Remaining()));
        const uint8_t* stop = nul ? nul : m_End;
        std::string text(reinterpret_cast<const char*>(m_Pos), (size_t)(stop - m_Pos));
        m_Pos = nul ? nul + 1 : m_End;
        return text;
    }

    void Align4()
    {
        const size_t offset = (size_t)(m_Pos - m_Begin);
        // The outer mask turns a pad of 4 into 0: offset 5 gives 3, offset 8 gives (4 - 0) & 3 =
        // 0.
        const size_t pad = (4 - (offset & 3)) & 3;
        Skip(pad);
    }

    void Skip(size_t bytes)
    {
        if (m_Failed || Remaining() < bytes)
        {
            Fail();
            return;
        }
        m_Pos += bytes;
    }

    // A count read from the file, checked against the bytes left: each entry
    // takes at least `minEntrySize` bytes.
    bool CountFits(int32_t count, size_t minEntrySize)
    {
        // The product is taken in 64 bits so that a large count cannot wrap to a small size.
        // Testing here, before any loop or reservation, keeps a damaged count from causing a huge
        // allocation: 1000 entries of 20 bytes need 20000 bytes left.
        if (m_Failed || count < 0 || (uint64_t)count * minEntrySize > Remaining())
        {
            Fail();
            return false;
        }
        return true;
    }

    size_t Remaining() const { return (size_t)(m_End - m_Pos); }
    // The padding Align4 would skip.
    size_t AlignPadding() const { return (4 - ((size_t)(m_Pos - m_Begin) & 3)) & 3; }
    bool Failed() const { return m_Failed; }
    void Fail()
    {
        // Moving to the end as well makes Remaining() zero, so code that looks only at the bytes
        // left also stops.
        m_Failed = true;
        m_Pos = m_End;
    }
    const uint8_t* Position() const { return m_Pos; }
    const uint8_t* End() const { return m_End; }
    bool Swap() const { return m_Swap; }

private:
    friend class MetadataRecordReader;
    const uint8_t* m_Begin;
    const uint8_t* m_Pos;
    const uint8_t* m_End;
    bool m_Swap;
    bool m_Failed;
};

// The reads of one fixed-size record of a MetadataCursor already known to hold all of it: the same values,
// in native byte order, without a bounds test per value. The cursor moves past what was read.
class MetadataRecordReader
{
public:
    // Works on its own copy of the position and writes it back in the destructor. Until then the
    // cursor still stands at the record's start, so it must not be used while a record reader on
    // it is alive.
    explicit MetadataRecordReader(MetadataCursor& cursor) : m_Cursor(cursor), m_Pos(cursor.m_Pos) {}
    ~MetadataRecordReader() { m_Cursor.m_Pos = m_Pos; }
    MetadataRecordReader(const MetadataRecordReader&) = delete;
    MetadataRecordReader& operator=(const MetadataRecordReader&) = delete;

    // Neither bounds nor byte order are handled here: the caller must have checked that the cursor
    // holds the whole record and that Swap() is false.
    template <typename T> T Read()
    {
        T value;
        std::memcpy(&value, m_Pos, sizeof(T));
        m_Pos += sizeof(T);
        return value;
    }
    void Skip(size_t bytes) { m_Pos += bytes; }
    // Counts from the cursor's first byte, not from the record's start, so both readers skip the
    // same padding.
    void Align4() { m_Pos += (4 - ((size_t)(m_Pos - m_Cursor.m_Begin) & 3)) & 3; }
    static constexpr bool Failed() { return false; }

private:
    MetadataCursor& m_Cursor;
    const uint8_t* m_Pos;
};

// What the metadata read asks of the whole table, gathered while its entries are read so that it does not
// go over them again: whether the path IDs ascend (as lookups need) and the range of the script type
// indices.
struct ObjectTableSummary
{
    // Equal neighbours still count as sorted.
    bool sorted = true;
    // The highest script type index plus one, taken as unsigned: an index below -1 counts as a huge one, so
    // that every index is -1 or names one of N script types exactly when this is at most N.
    uint32_t scriptIndexBound = 0;
};

inline uint32_t ScriptIndexBound(int16_t scriptTypeIndex)
{
    // Widened before adding, so 32767 does not overflow. Examples: -1 gives 0, 4 gives 5, and -2
    // gives 0xFFFFFFFF, which no script type count can reach.
    return (uint32_t)((int32_t)scriptTypeIndex + 1);
}

// The stored bytes of an object table entry of the version, after the padding that aligns it.
constexpr size_t ObjectRecordSize(uint32_t version)
{
    // Works out to 20 bytes below version 14, 24 for version 14, 25 for versions 15 and 16, and 20
    // from version 17. It must agree with what ReadObjectRecord consumes, since the unchecked
    // reads rely on it.
    size_t size = (version < 14 ? 4 : 8) + 12;
    if (version < 17)
        size += 4 + (version == 15 || version == 16 ? 1 : 0);
    return size;
}

// One object table entry's stored fields, read from a MetadataCursor or a MetadataRecordReader.
template <class Reader>
__attribute__((always_inline)) inline void ReadObjectRecord(Reader& in, uint32_t version,
                                                            SerializedObjectInfo& info)
{
    // The 32-bit ID is read as signed, so a negative path ID keeps its value when widened to 64
    // bits.
    if (version < 14)
        info.pathID = in.template Read<int32_t>();
    else
    {
        in.Align4();
        info.pathID = in.template Read<int64_t>();
    }
    info.byteStart = in.template Read<uint32_t>();
    info.byteSize = in.template Read<uint32_t>();
    info.typeID = in.template Read<int32_t>();
    // These defaults stay where the version stores no such field. Below version 11
    // ExtractScriptTypes fills in the script index later; from version 17 the type record's values
    // replace both.
    info.scriptTypeIndex = -1;
    info.isStripped = 0;
    if (version < 17)
    {
        info.classID = in.template Read<int16_t>();
        if (version < 11)
            in.Skip(2);
        else
            info.scriptTypeIndex = in.template Read<int16_t>();
        if (version == 15 || version == 16)
            info.isStripped = in.template Read<uint8_t>();
    }
}

// The object table's entries, appended to `objects`; false at the first entry that cannot be read, names
// a type record that does not exist or bytes outside the data. kVersion stands for every version whose
// entries have its layout (see ReadObjectTable), so that the loop tests no version per entry. Kept out of
// line: the loop keeps its values in registers rather than in the frame of the whole metadata read.
template <uint32_t kVersion>
__attribute__((noinline)) bool
ReadObjectTableOfLayout(MetadataCursor& cursor, int32_t objectCount, uint32_t dataOffset, uint32_t dataEnd,
                        const dynamic_array<int32_t>& recordClassIDs,
                        const dynamic_array<int16_t>& recordScriptIndices,
                        const dynamic_array<uint8_t>& recordStripped,
                        dynamic_array<SerializedObjectInfo>& objects, ObjectTableSummary& summary)
{
    constexpr uint32_t version = kVersion;
    // The fields the entry does not store (version 17 and above: from its type record), and the test of
    // its range against the data; false for an entry the table may not hold.
    // The type records' arrays are read through locals: a store of an entry's 64-bit path ID could alias
    // an array's size and would make the loops load them again per entry.
    const int32_t* const classIDs = recordClassIDs.data();
    const int16_t* const scriptIndices = recordScriptIndices.data();
    const uint8_t* const stripped = recordStripped.data();
    const size_t typeCount = recordClassIDs.size();
    auto complete = [&](SerializedObjectInfo& info)
    {
        if (version >= 17)
        {
            // The type ID selects a type record by position.
            if (info.typeID < 0 || (size_t)info.typeID >= typeCount)
                return false;
            // Versions from 17 store only the record's position in an object entry, so these three
            // values are copied from the arrays ReadMetadata filled, in the same order.
            info.classID = classIDs[(size_t)info.typeID];
            info.scriptTypeIndex = scriptIndices[(size_t)info.typeID];
            info.isStripped = stripped[(size_t)info.typeID];
        }
        // Added in 64 bits: a start of 0xFFFFFFF0 with a data offset of 0x100 would wrap to 0xF0
        // in 32 bits and seem to lie inside the data.
        const uint64_t start = (uint64_t)info.byteStart + dataOffset;
        const uint64_t end = start + info.byteSize;
        if (end > 0xFFFFFFFFu || end > dataEnd)
            return false;
        // From here on the start counts from the file's beginning: a stored 16 with a data offset
        // of 4096 becomes 4112. Below version 9 the data offset is 0, so the value stays as
        // stored.
        info.byteStart = (uint32_t)start;
        return true;
    };
    const size_t first = objects.size();
    // With an empty table the smallest 64-bit value makes the first entry pass the order test.
    // Otherwise the comparison continues from the last entry already held.
    int64_t previousPathID = first == 0 ? std::numeric_limits<int64_t>::min() : objects[first - 1].pathID;
    bool sorted = summary.sorted;
    uint32_t scriptIndexBound = summary.scriptIndexBound;
    auto note = [&](const SerializedObjectInfo& info)
    {
        // Clears the flag once any ID is lower than its predecessor and never sets it again: 3, 7,
        // 7 stays sorted, 3, 7, 5 does not.
        sorted &= info.pathID >= previousPathID;
        previousPathID = info.pathID;
        scriptIndexBound = std::max(scriptIndexBound, ScriptIndexBound(info.scriptTypeIndex));
    };
    auto finish = [&](bool read)
    {
        // The loops work on local copies of the summary, so every exit has to go through here,
        // refused tables included.
        summary.sorted = sorted;
        summary.scriptIndexBound = scriptIndexBound;
        return read;
    };
    const size_t recordSize = ObjectRecordSize(version);
    // A table that lies whole in the metadata, in native byte order, is read straight into the array
    // without a test per value or per entry; the entries read before a refused one stay, as below. The
    // most bytes it can take: the padding before the first entry, then entries that each start aligned
    // (from version 14), so an entry whose size is not a multiple of 4 is followed by 3 bytes at most.
    const uint64_t lead = version < 14 ? 0 : 3;
    // For version 16 an entry takes 25 bytes, and up to 28 with padding. Three entries therefore
    // need at most 3 + 2 * 28 + 25 = 84 bytes; the last one needs no padding after it.
    const uint64_t stride = version < 14 || recordSize % 4 == 0 ? recordSize : recordSize + 3;
    if (!cursor.Swap() && !cursor.Failed() && objectCount > 0 &&
        cursor.Remaining() >= lead + (uint64_t)(objectCount - 1) * stride + recordSize)
    {
        // The new entries start with undefined contents, so ReadObjectRecord and complete must
        // between them assign every field. A field added to SerializedObjectInfo has to be set
        // there for all versions.
        objects.resize_uninitialized(first + (size_t)objectCount);
        SerializedObjectInfo* const out = objects.data() + first;
        MetadataRecordReader record(cursor);
        for (int32_t i = 0; i < objectCount; ++i)
        {
            SerializedObjectInfo& info = out[i];
            ReadObjectRecord(record, version, info);
            if (!complete(info))
            {
                // Drops the refused entry and the unread ones behind it, which would otherwise
                // stay in the table with undefined contents.
                objects.resize_uninitialized(first + (size_t)i);
                return finish(false);
            }
            note(info);
        }
        return finish(true);
    }
    // Reached when bytes must be swapped or when the metadata may be too short for the worst case
    // above. ReadMetadata has already checked the count against the bytes left, which bounds this
    // reservation.
    objects.reserve(first + (size_t)objectCount);
    for (int32_t i = 0; i < objectCount; ++i)
    {
        SerializedObjectInfo info;
        // An entry that lies whole in the block, in native byte order, is read without a test per value.
        if (!cursor.Swap() && !cursor.Failed() &&
            cursor.Remaining() >= (version < 14 ? 0 : cursor.AlignPadding()) + recordSize)
        {
            // This scope must close before the cursor is used again: the record reader's
            // destructor is what moves the cursor past the entry.
            MetadataRecordReader record(cursor);
            ReadObjectRecord(record, version, info);
        }
        else
            ReadObjectRecord(cursor, version, info);
        // Failed() is tested first because a failed read leaves zeros in the entry, and zeros
        // could pass the range test.
        if (cursor.Failed() || !complete(info))
            return finish(false);
        note(info);
        objects.push_back(info);
    }
    return finish(true);
}

// The entries of a version's table, read by the loop of its layout: below 11 (a 32-bit path ID, two unused
// bytes), 11 to 13 (a script type index instead), 14 (an aligned 64-bit path ID), 15 and 16 (a stripped
// byte too), 17 and above (class, script index and stripped byte taken from the type records).
bool ReadObjectTable(MetadataCursor& cursor, uint32_t version, int32_t objectCount, uint32_t dataOffset,
                     uint32_t dataEnd, const dynamic_array<int32_t>& recordClassIDs,
                     const dynamic_array<int16_t>& recordScriptIndices,
                     const dynamic_array<uint8_t>& recordStripped,
                     dynamic_array<SerializedObjectInfo>& objects, ObjectTableSummary& summary)
{
    // The template argument stands for a whole group: version 12 runs as 13 and version 15 as 16,
    // because they take the same branches and have the same record size.
    if (version < 11)
        return ReadObjectTableOfLayout<10>(cursor, objectCount, dataOffset, dataEnd, recordClassIDs,
                                           recordScriptIndices, recordStripped, objects, summary);
    if (version < 14)
        return ReadObjectTableOfLayout<13>(cursor, objectCount, dataOffset, dataEnd, recordClassIDs,
                                           recordScriptIndices, recordStripped, objects, summary);
    if (version == 14)
        return ReadObjectTableOfLayout<14>(cursor, objectCount, dataOffset, dataEnd, recordClassIDs,
                                           recordScriptIndices, recordStripped, objects, summary);
    if (version < 17)
        return ReadObjectTableOfLayout<16>(cursor, objectCount, dataOffset, dataEnd, recordClassIDs,
                                           recordScriptIndices, recordStripped, objects, summary);
    return ReadObjectTableOfLayout<17>(cursor, objectCount, dataOffset, dataEnd, recordClassIDs,
                                       recordScriptIndices, recordStripped, objects, summary);
}

bool UsesBlobTypeTree(uint32_t version)
{
    // Version 11 goes back to the node list although version 10 uses the blob. Reader and writer
    // both ask here, so they cannot disagree on the format.
    return version == 10 || version >= 12;
}

bool ReadBlobTypeTree(TypeTree& tree, MetadataCursor& cursor)
{
    const uint32_t nodeCount = cursor.Read<uint32_t>();
    const uint32_t stringSize = cursor.Read<uint32_t>();
    if (cursor.Failed())
        return false;
    // Computed in 64 bits: 24 x count + size can exceed 32 bits.
    const uint64_t needed = (uint64_t)nodeCount * sizeof(TypeTreeNode) + stringSize;
    // A tree without a root is refused. The size test comes before the arrays are resized, so both
    // later copies stay inside the block.
    if (nodeCount == 0 || needed > cursor.Remaining())
    {
        cursor.Fail();
        return false;
    }
    dynamic_array<TypeTreeNode>& nodes = tree.GetNodes();
    dynamic_array<char>& strings = tree.GetStringBuffer();
    nodes.resize_uninitialized(nodeCount);
    // The nodes are copied as raw memory, so the layout of TypeTreeNode is part of the file
    // format: 2 + 1 + 1 + 5 * 4 = 24 bytes, in the order WriteTypeTree writes them.
    std::memcpy(nodes.data(), cursor.Position(), (size_t)nodeCount * sizeof(TypeTreeNode));
    cursor.Skip((size_t)nodeCount * sizeof(TypeTreeNode));
    strings.resize_uninitialized(stringSize);
    if (stringSize != 0)
        std::memcpy(strings.data(), cursor.Position(), stringSize);
    cursor.Skip(stringSize);

    // A NUL as the very last byte means that every offset inside the buffer starts a text that
    // ends inside the buffer, so the references below need only a range test.
    const bool terminated = stringSize != 0 && strings[stringSize - 1] == 0;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        TypeTreeNode& node = nodes[i];
        if (cursor.Swap())
        {
            // Depth and the array flag are single bytes and need no swap. Swapping has to come
            // first, because the reference tests below use the swapped values.
            SwapEndianBytes(node.m_Version);
            SwapEndianBytes(node.m_TypeRef);
            SwapEndianBytes(node.m_NameRef);
            SwapEndianBytes(node.m_ByteSize);
            SwapEndianBytes(node.m_Index);
            SwapEndianBytes(node.m_MetaFlag);
        }
        // The depth-first layout: the root at depth 0, every later node below
        // it and at most one level deeper than its predecessor.
        if (i == 0 ? node.m_Depth != 0 : (node.m_Depth == 0 || node.m_Depth > nodes[i - 1].m_Depth + 1))
            return false;
        for (uint32_t ref : {node.m_TypeRef, node.m_NameRef})
        {
            // A reference with this bit set is an offset into the shared table of common strings;
            // without it, it is an offset into this tree's own buffer. Each is tested against its
            // own table's size.
            if ((ref & kTypeTreeCommonStringBit) != 0)
            {
                if ((ref & ~kTypeTreeCommonStringBit) >= kCommonStringBufferSize)
                    return false;
            }
            else if (!terminated || ref >= stringSize)
                return false;
        }
    }
    return true;
}

// Reads one node and then its children, depth first. Version 3 stores neither index nor meta
// flags, and version 2 has an extra 4-byte value that is dropped; the defaults below cover what is
// absent. WriteNodeList must match this order exactly.
bool ReadNodeListNode(TypeTree& tree, uint32_t nodeIndex, MetadataCursor& cursor, uint32_t version, int depth)
{
    std::string typeName = cursor.ReadText();
    std::string fieldName = cursor.ReadText();
    const int32_t byteSize = cursor.Read<int32_t>();
    int32_t index = -1;
    int32_t isArray = 0;
    int32_t nodeVersion = 1;
    int32_t metaFlags = 0;
    if (version == 3)
    {
        isArray = cursor.Read<int32_t>();
        nodeVersion = cursor.Read<int32_t>();
    }
    else
    {
        if (version == 2)
            cursor.Read<int32_t>();
        index = cursor.Read<int32_t>();
        isArray = cursor.Read<int32_t>();
        nodeVersion = cursor.Read<int32_t>();
        metaFlags = cursor.Read<int32_t>();
    }
    const uint32_t childCount = cursor.Read<uint32_t>();
    // One test covers all reads above, and it comes before the tree is touched, so a truncated
    // node stores nothing.
    if (cursor.Failed())
        return false;

    // Brings older names in line with the ones SerializeTraits uses for these types, so that
    // comparisons by type name find them equal.
    if (typeName == "SInt32")
        typeName = "int";
    else if (typeName == "UInt32")
        typeName = "unsigned int";
    tree.SetNodeType(nodeIndex, typeName.c_str());
    tree.SetNodeName(nodeIndex, fieldName.c_str());
    // Taken after both names are set and not used once children are added, since growing the node
    // array can move its elements. The recursion passes an index for the same reason.
    TypeTreeNode& node = tree.GetNode(nodeIndex);
    node.m_ByteSize = byteSize;
    node.m_Index = index;
    node.m_IsArray = (uint8_t)isArray;
    node.m_Version = (int16_t)nodeVersion;
    node.m_MetaFlag = (uint32_t)metaFlags;

    // Depth counts from 0 at the root, so nodes at depths 0 to 49 are accepted and one at depth 50
    // is refused even without children.
    if (childCount > kMaxNodeListChildren || depth >= kMaxNodeListDepth)
    {
        TORVO_ERROR(kHeaderInvalidText);
        cursor.Fail();
        return false;
    }
    for (uint32_t i = 0; i < childCount; ++i)
    {
        const uint32_t child = tree.AddChildNode(TypeTreeIterator(&tree, nodeIndex)).GetIndex();
        if (!ReadNodeListNode(tree, child, cursor, version, depth + 1))
            return false;
    }
    return true;
}

bool ReadTypeTreeAt(TypeTree& tree, MetadataCursor& cursor, uint32_t version)
{
    if (UsesBlobTypeTree(version))
        return ReadBlobTypeTree(tree, cursor);
    return ReadNodeListNode(tree, 0, cursor, version, 0);
}
} // namespace

SerializedType::SerializedType() : scriptID{0, 0, 0, 0}, oldTypeHash{0, 0, 0, 0}, equalState(-1) {}
SerializedType::~SerializedType() = default;
SerializedType::SerializedType(SerializedType&&) noexcept = default;
SerializedType& SerializedType::operator=(SerializedType&&) noexcept = default;

bool ReadSerializedTypeTree(TypeTree& tree, const uint8_t** cursor, const uint8_t* end, uint32_t version,
                            bool swap)
{
    // The caller's position is updated on failure too: after a read past the end it equals `end`,
    // so it says nothing about where the damage is.
    MetadataCursor reader(*cursor, end, swap);
    const bool ok = ReadTypeTreeAt(tree, reader, version) && !reader.Failed();
    *cursor = reader.Position();
    return ok;
}

SerializedFileFormat::SerializedFileFormat()
    : m_BaseOffset(0), m_ReadableLength(0), m_Objects(kMemSerialization), m_SwapBytes(false), m_Options(0),
      m_HasTypeTrees(false), m_TargetPlatform(-2), m_Version(0), m_ScriptTypes(kMemDynamicArray)
{
}

SerializedFileFormat::~SerializedFileFormat() = default;

// Answers 0 on success, 1 for a version newer than this code knows and -1 for every other failure.
// Nothing is rolled back on failure, so tables filled before the error remain in the object.
int SerializedFileFormat::ReadHeader(CacheReaderBase& reader, const char* path, uint32_t options,
                                     uint32_t baseOffset, int64_t readableLength)
{
    m_Path = path ? path : "";
    m_BaseOffset = baseOffset;
    m_Options = options | kSerializedFileAlwaysOption;

    // Every read stays inside the reader's bytes, whatever length the caller names.
    const uint64_t sourceLength = reader.GetLength();
    if (baseOffset > sourceLength)
        return -1;
    // A negative readableLength means up to the source's end. With a source of 1000 bytes and a
    // base of 200, asking for 5000 gives 800.
    uint64_t length = sourceLength - baseOffset;
    if (readableLength >= 0 && (uint64_t)readableLength < length)
        length = (uint64_t)readableLength;
    m_ReadableLength = (uint32_t)std::min<uint64_t>(length, 0xFFFFFFFFu);

    if (length < kSerializedFileHeaderSize)
        return -1;
    uint8_t header[kSerializedFileHeaderSize];
    reader.ReadDirect(header, baseOffset, sizeof(header));
    auto field = [&](int index)
    {
        uint32_t value;
        std::memcpy(&value, header + index * 4, 4);
        // Header fields are big-endian whatever the byte order of the rest, so the swap is
        // unconditional: bytes 00 00 00 11 (hex) give 17.
        return SwapEndianBytes32(value);
    };
    const uint32_t metadataSize = field(0);
    const uint32_t fileSize = field(1);
    const uint32_t version = field(2);
    uint32_t dataOffset = field(3);
    m_Version = version;

    if (metadataSize == 0xFFFFFFFFu || version == 1)
        return -1;
    // Tested before the size checks, so a newer file is reported as such even if its sizes would
    // not pass the rules below.
    if (version > kSerializedFileNewestVersion)
        return 1;

    uint8_t byteOrder;
    uint64_t metadataStart;
    uint64_t metadataLength;
    uint32_t dataEnd;
    if (version >= 9)
    {
        // The whole file must be present in the readable range, and the data may start at its end
        // at the latest, as in a file without object data.
        if (dataOffset > fileSize || fileSize > length || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return -1;
        // The metadata must lie inside the file.
        if ((uint64_t)kSerializedFileHeaderSize + metadataSize > fileSize)
            return -1;
        byteOrder = header[16];
        metadataStart = kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        dataEnd = fileSize;
    }
    else
    {
        // Below version 9 the metadata stands at the file's end, led by the byte order flag. With
        // a file size of 1000 and a metadata size of 101, the flag is at 899, the metadata fills
        // 900 to 999 and the object data must end by 899.
        if (metadataSize == 0 || metadataSize > fileSize || fileSize > length)
            return -1;
        reader.ReadDirect(&byteOrder, (size_t)baseOffset + (fileSize - metadataSize), 1);
        metadataStart = (uint64_t)(fileSize - metadataSize) + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        dataEnd = fileSize - metadataSize;
    }
    if (byteOrder > 1)
        return -1;
    // Applies to the metadata here and to the script references ExtractScriptTypes reads; the
    // header has its own fixed order.
    m_SwapBytes = byteOrder == 1;

    // A source whole in memory is decoded where it lies, block 0 held for the decoding (the metadata lies
    // inside the file, which lies inside the source); any other is copied out first.
    dynamic_array<uint8_t> metadata(kMemSerialization);
    const uint8_t* metadataBytes = nullptr;
    const bool inPlace = metadataLength != 0 && reader.IsWholeInMemory();
    if (inPlace)
    {
        const uint8_t* blockBegin = nullptr;
        const uint8_t* blockEnd = nullptr;
        reader.AcquireBlock(0, &blockBegin, &blockEnd);
        // When no address is given, the block is released at once and metadataBytes stays null,
        // which selects the copying path below.
        const uint8_t* source = reader.GetAddressOfMemory();
        if (source != nullptr)
            metadataBytes = source + (size_t)(baseOffset + metadataStart);
        else
            reader.ReleaseBlock(0);
    }
    if (metadataBytes == nullptr)
    {
        // An empty block still reaches ReadMetadata, which fails at its first required value.
        metadata.resize_uninitialized((size_t)metadataLength);
        if (metadataLength != 0)
            reader.ReadDirect(metadata.data(), (size_t)(baseOffset + metadataStart), (size_t)metadataLength);
        metadataBytes = metadata.data();
    }

    const bool decoded =
        ReadMetadata(version, dataOffset, metadataBytes, (size_t)metadataLength, dataEnd, m_SwapBytes);
    // The pointers differ only when the metadata was decoded in place, which is the case in which
    // block 0 is still held. ReadMetadata must have finished by then, as it reads from that
    // memory.
    if (metadataBytes != metadata.data())
        reader.ReleaseBlock(0);
    // Up to version 10 the metadata lists no script types, so they are collected from the objects.
    // This must precede FixUpClassIds, which looks up each script object's entry in m_ScriptTypes.
    if (decoded && (version > 10 || ExtractScriptTypes(reader)))
    {
        FixUpClassIds();
        return 0;
    }
    return -1;
}

// Reads the sections strictly in file order: engine version, platform, type records, objects,
// script types, externals and a closing text. No section has a stored offset, so one misread field
// shifts everything behind it.
bool SerializedFileFormat::ReadMetadata(uint32_t version, uint32_t dataOffset, const uint8_t* metadata,
                                        size_t metadataSize, uint32_t dataEnd, bool swap)
{
    MetadataCursor cursor(metadata, metadata + metadataSize, swap);
    m_Version = version;

    if (version >= 7)
        m_EngineVersion = cursor.ReadText();
    if (version >= 8)
    {
        m_TargetPlatform = cursor.Read<int32_t>();
        if (cursor.Failed())
            return false;
        // Tested as soon as it is known, before any type or object is read.
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            TORVO_ERROR(
                Format("The file can not be loaded because it was created for another build target that is "
                       "not compatible with this platform.\nPlease make sure to build AssetBundles using "
                       "the build target platform that it is used by.\nFile's Build target is: %d\n",
                       m_TargetPlatform)
                    .c_str());
            return false;
        }
    }

    // Per-position values of version-17 type records.
    dynamic_array<int32_t> recordClassIDs(kMemSerialization);
    dynamic_array<int16_t> recordScriptIndices(kMemSerialization);
    dynamic_array<uint8_t> recordStripped(kMemSerialization);

    if (version < 13)
    {
        const int32_t typeCount = cursor.Read<int32_t>();
        if (!cursor.CountFits(typeCount, 4))
            return false;
        // In these versions a type record is a class ID plus its tree, so having records means
        // having trees. The writer accordingly writes a count of 0 when trees are off.
        m_HasTypeTrees = typeCount > 0;
        for (int32_t i = 0; i < typeCount; ++i)
        {
            const int32_t classID = cursor.Read<int32_t>();
            if (cursor.Failed())
                return false;
            std::unique_ptr<TypeTree> tree(new TypeTree(kMemTypeTree));
            if (!ReadTypeTreeAt(*tree, cursor, version) || cursor.Failed())
                return false;
            m_Types[classID].typeTree = std::move(tree);
        }
    }
    else
    {
        m_HasTypeTrees = cursor.Read<uint8_t>() != 0;
        const int32_t typeCount = cursor.Read<int32_t>();
        // The smallest record is a 4-byte class ID and a 16-byte hash.
        if (!cursor.CountFits(typeCount, 20))
            return false;
        for (int32_t i = 0; i < typeCount; ++i)
        {
            const int32_t classID = cursor.Read<int32_t>();
            int32_t key = classID;
            // From version 13 to 16 a negative class ID marks a script type; from version 17 the
            // script class ID itself does, as set below.
            bool isScript = classID < 0;
            if (version >= 17)
            {
                // The unsigned comparison refuses negative IDs too: -1 becomes 4294967295.
                if (!cursor.Failed() && (uint32_t)classID > 65535u)
                {
                    TORVO_ERROR(
                        Format("Invalid serialized file version. File: \"%s\" uses new 32-bit ClassIDs and "
                               "cannot be loaded with this version anymore.",
                               m_Path.c_str())
                            .c_str());
                    return false;
                }
                recordClassIDs.push_back(classID);
                recordStripped.push_back(cursor.Read<uint8_t>());
                recordScriptIndices.push_back(cursor.Read<int16_t>());
                // Objects of these versions name a type by its position. Keyed by class ID,
                // several script types, which share one class ID, would overwrite each other.
                key = i;
                isScript = classID == kScriptBehaviourClassID;
            }
            // Tested before the map is indexed, so a truncated record does not create an entry
            // under a zero key.
            if (cursor.Failed())
                return false;
            SerializedType& type = m_Types[key];
            // The 16 bytes of the script ID are present only for script types. Deciding this
            // differently from the writer would misplace the hash and everything after it.
            if (isScript)
                cursor.ReadWords(type.scriptID);
            cursor.ReadWords(type.oldTypeHash);
            if (m_HasTypeTrees)
            {
                std::unique_ptr<TypeTree> tree(new TypeTree(kMemTypeTree));
                if (!ReadTypeTreeAt(*tree, cursor, version) || cursor.Failed())
                    return false;
                type.typeTree = std::move(tree);
            }
            if (cursor.Failed())
                return false;
        }
    }

    // A 4-byte value present only in versions 7 to 13. It is read to keep the position and then
    // dropped; the writer stores 0.
    if (version >= 7 && version <= 13)
        cursor.Read<int32_t>();

    const int32_t objectCount = cursor.Read<int32_t>();
    // Entries really take at least 20 bytes, so this is only a coarse cap on the count. A table
    // that is cut short is caught while its entries are read.
    if (!cursor.CountFits(objectCount, 16))
        return false;
    // Entries held before this table (none when the metadata is read once) count as the table's own.
    ObjectTableSummary summary;
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        const SerializedObjectInfo& info = m_Objects[i];
        summary.sorted = summary.sorted && (i == 0 || info.pathID >= m_Objects[i - 1].pathID);
        summary.scriptIndexBound = std::max(summary.scriptIndexBound, ScriptIndexBound(info.scriptTypeIndex));
    }
    if (!ReadObjectTable(cursor, version, objectCount, dataOffset, dataEnd, recordClassIDs,
                         recordScriptIndices, recordStripped, m_Objects, summary))
        return false;
    // Lookups are binary searches; a file listing its objects out of order still finds them.
    if (!summary.sorted)
        std::stable_sort(m_Objects.begin(), m_Objects.end(),
                         [](const SerializedObjectInfo& a, const SerializedObjectInfo& b)
                         { return a.pathID < b.pathID; });

    // Without type trees the stored fields cannot be matched by name, so the file must come from a
    // matching engine version. Files with trees, files without objects and callers passing the
    // builtin resources option skip the test.
    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kSerializedFileBuiltinResourcesOption) == 0)
    {
        const size_t lineFeed = m_EngineVersion.find('\n');
        // If the version text has a line feed, only the part after it counts and must be exactly
        // "2"; otherwise the whole text must equal this engine's version.
        const bool matches = lineFeed != std::string::npos
                                 ? m_EngineVersion.compare(lineFeed + 1, std::string::npos, "2") == 0
                                 : m_EngineVersion == kSerializedFileEngineVersion;
        if (!matches)
        {
            TORVO_ERROR(Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual "
                               "version: %s.",
                               m_Path.c_str(), kEngineVersionString, m_EngineVersion.c_str())
                            .c_str());
            return false;
        }
    }

    // These follow the object table in the file, so the script indices collected in the summary
    // can be tested only after this loop.
    if (version >= 11)
    {
        const int32_t count = cursor.Read<int32_t>();
        if (!cursor.CountFits(count, 8))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            ScriptTypeReference reference;
            reference.localFileIndex = cursor.Read<int32_t>();
            if (version < 14)
                reference.pathID = cursor.Read<int32_t>();
            else
            {
                // In version 16 the entry can start unaligned: a file index read at offset 101
                // ends at 105, and 3 bytes are skipped to put the path ID at 108.
                cursor.Align4();
                reference.pathID = cursor.Read<int64_t>();
            }
            if (cursor.Failed())
                return false;
            m_ScriptTypes.push_back(reference);
        }
    }
    // Every script type index is -1 (none) or names a script type.
    if (summary.scriptIndexBound > m_ScriptTypes.size())
        return false;

    const int32_t externalCount = cursor.Read<int32_t>();
    // The minimum is 16 bytes of GUID and 4 of type from version 5, and just the path's closing
    // NUL before that.
    if (!cursor.CountFits(externalCount, version >= 5 ? 20 : 1))
        return false;
    for (int32_t i = 0; i < externalCount; ++i)
    {
        ExternalReference reference;
        // An extra text stored ahead of the GUID from version 6 on. Its value is dropped, but it
        // must be read to reach the GUID.
        if (version >= 6)
            cursor.ReadText();
        if (version >= 5)
        {
            cursor.ReadWords(reference.guid);
            reference.type = cursor.Read<int32_t>();
        }
        reference.pathName = cursor.ReadText();
        if (cursor.Failed())
            return false;
        m_Externals.push_back(std::move(reference));
    }
    // A missing closing text is accepted, because ReadText at the end of the block answers an
    // empty text without failing.
    if (version >= 5)
        cursor.ReadText();
    return !cursor.Failed();
}

// Gives each script object of an old file an index into m_ScriptTypes by reading its m_Script
// reference from the object's own bytes. The offset comes from the type tree, so a script object
// without a tree makes the whole load fail.
bool SerializedFileFormat::ExtractScriptTypes(CacheReaderBase& reader)
{
    for (SerializedObjectInfo& info : m_Objects)
    {
        if (info.classID != kScriptBehaviourClassID)
            continue;
        // Found by binary search over the path IDs, so the table must already be sorted.
        const TypeTree* tree = GetTypeTreeOfObject(info.pathID);
        if (tree == nullptr)
        {
            TORVO_ERROR(kScriptExtractionText);
            return false;
        }
        uint64_t sum = 0;
        bool found = false;
        // Adds up the sizes of the root's fields that stand before m_Script. With a 12-byte field
        // and then a 1-byte field that has the align flag, the sum goes 12, 13, then 16, and the
        // reference is read at 16.
        for (TypeTreeIterator child = tree->Root().FirstChild(); !child.IsNull(); child = child.Next())
        {
            if (std::strcmp(child.Name(), "m_Script") == 0)
            {
                found = true;
                break;
            }
            // A negative size marks a field without a fixed length. The offsets behind it cannot
            // be computed, so the search ends with found still false.
            if (child->m_ByteSize < 0)
                break;
            sum += (uint64_t)child->m_ByteSize;
            if ((child->m_MetaFlag & kAlignMetaFlag) != 0)
                sum = (sum + 3) & ~(uint64_t)3;
        }
        // The reference must lie inside the object's own bytes.
        if (!found || sum + 8 > info.byteSize)
        {
            TORVO_ERROR(kScriptExtractionText);
            return false;
        }
        int32_t words[2];
        // The reference is two 32-bit words, file index then path ID. byteStart already includes
        // the data offset, so only the base offset and the field's offset are added.
        reader.ReadDirect(words, (size_t)m_BaseOffset + info.byteStart + (size_t)sum, sizeof(words));
        if (m_SwapBytes)
        {
            SwapEndianBytes(words[0]);
            SwapEndianBytes(words[1]);
        }
        ScriptTypeReference reference = {words[0], (int64_t)words[1]};
        size_t position = 0;
        // Reuses an equal entry, so all objects of one script share an index. The new position
        // equals the table's size when there is none.
        while (position < m_ScriptTypes.size() &&
               (m_ScriptTypes[position].localFileIndex != reference.localFileIndex ||
                m_ScriptTypes[position].pathID != reference.pathID))
            ++position;
        if (position == m_ScriptTypes.size())
        {
            // The index is kept in an int16_t, so 32767 is the last position that can be stored.
            if (position > 0x7FFF)
            {
                TORVO_ERROR(kScriptExtractionText);
                return false;
            }
            m_ScriptTypes.push_back(reference);
        }
        info.scriptTypeIndex = (int16_t)position;
    }
    return true;
}

// Changes class IDs in the loaded table only; typeID stays, so type tree lookups still work. It
// needs both m_ScriptTypes and m_Externals filled.
void SerializedFileFormat::FixUpClassIds()
{
    for (SerializedObjectInfo& info : m_Objects)
    {
        if (info.classID != kScriptBehaviourClassID)
        {
            switch (info.classID)
            {
            case 241:
                info.classID = 240;
                break;
            case 243:
                info.classID = 273;
                break;
            case 245:
                info.classID = 272;
                break;
            case 1012:
                info.classID = 1011;
                break;
            default:
                break;
            }
            continue;
        }
        // A script object without a valid script index keeps its class ID.
        if (info.scriptTypeIndex < 0 || (size_t)info.scriptTypeIndex >= m_ScriptTypes.size())
            continue;
        const ScriptTypeReference& script = m_ScriptTypes[(size_t)info.scriptTypeIndex];
        // The file index counts externals from 1, and values of 0 or below name none of them:
        // index 1 is m_Externals[0], and an index equal to the list's size is the last valid one.
        if (script.localFileIndex <= 0 || script.pathID != 12000 ||
            (size_t)script.localFileIndex > m_Externals.size())
            continue;
        const ExternalReference& external = m_Externals[(size_t)script.localFileIndex - 1];
        // Either the GUID or the path name is enough. Below version 5 the file stores no GUID, so
        // only the path can match.
        const bool builtin = (external.guid[0] == 0 && external.guid[1] == 0 && external.guid[2] == 14 &&
                              external.guid[3] == 0) ||
                             external.pathName == "library/torvo default resources";
        if (builtin)
        {
            info.classID = 218;
            // Cleared together with the class ID, so that the entry no longer points at a script
            // type.
            info.scriptTypeIndex = -1;
        }
    }
}

// Answers null for an unknown ID. For IDs listed twice it finds the first one in file order, since
// the sort in ReadMetadata is stable. The pointer refers into m_Objects and is valid only until
// that table changes.
const SerializedObjectInfo* SerializedFileFormat::FindObject(int64_t pathID) const
{
    const SerializedObjectInfo* found =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                         [](const SerializedObjectInfo& info, int64_t id) { return info.pathID < id; });
    if (found == m_Objects.end() || found->pathID != pathID)
        return nullptr;
    return found;
}

const TypeTree* SerializedFileFormat::GetTypeTreeOfObject(int64_t pathID) const
{
    const SerializedObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return nullptr;
    // typeID has to be the key ReadMetadata used: the record's position from version 17, the class
    // ID field before. Null also means that the record exists but carries no tree.
    auto type = m_Types.find(info->typeID);
    return type == m_Types.end() ? nullptr : type->second.typeTree.get();
}

// ---------------------------------------------------------------------------
// Writer

namespace
{
// Counterpart of MetadataCursor: grows a byte array and swaps each multi-byte value when the
// file's byte order differs from the native one.
class MetadataOutput
{
public:
    explicit MetadataOutput(bool swap) : m_Bytes(kMemSerialization), m_Swap(swap) {}

    template <typename T> void Write(T value)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        // Kept as an offset, because the resize may move the array.
        const size_t at = m_Bytes.size();
        m_Bytes.resize_uninitialized(at + sizeof(T));
        std::memcpy(m_Bytes.data() + at, &value, sizeof(T));
    }
    void WriteWords(const uint32_t words[4])
    {
        for (int i = 0; i < 4; ++i)
            Write<uint32_t>(words[i]);
    }
    // The size includes the closing NUL that ReadText looks for. A NUL inside the text would end
    // it early on reading.
    void WriteText(const std::string& text) { WriteBytes(text.c_str(), text.size() + 1); }
    void WriteBytes(const void* data, size_t size)
    {
        const size_t at = m_Bytes.size();
        m_Bytes.resize_uninitialized(at + size);
        if (size != 0)
            std::memcpy(m_Bytes.data() + at, data, size);
    }
    void Align4()
    {
        // Counts from the metadata's first byte, as the reader's Align4 does, and not from the
        // start of the file.
        while ((m_Bytes.size() & 3) != 0)
            m_Bytes.push_back(0);
    }
    dynamic_array<uint8_t>& Bytes() { return m_Bytes; }

private:
    dynamic_array<uint8_t> m_Bytes;
    bool m_Swap;
};

void WriteNodeList(MetadataOutput& out, const TypeTreeIterator& node, uint32_t version)
{
    out.WriteText(node.Type());
    out.WriteText(node.Name());
    out.Write<int32_t>(node->m_ByteSize);
    uint32_t childCount = 0;
    // The count is stored ahead of the children, so they are walked once to count and once more to
    // write.
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        ++childCount;
    if (version == 3)
    {
        out.Write<int32_t>(node->m_IsArray);
        out.Write<int32_t>(node->m_Version);
    }
    else
    {
        if (version == 2)
            out.Write<int32_t>(0);
        out.Write<int32_t>(node->m_Index);
        out.Write<int32_t>(node->m_IsArray);
        out.Write<int32_t>(node->m_Version);
        out.Write<int32_t>((int32_t)node->m_MetaFlag);
    }
    out.Write<uint32_t>(childCount);
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        WriteNodeList(out, child, version);
}

void WriteTypeTree(MetadataOutput& out, const TypeTree& tree, uint32_t version)
{
    if (!UsesBlobTypeTree(version))
    {
        WriteNodeList(out, tree.Root(), version);
        return;
    }
    const dynamic_array<TypeTreeNode>& nodes = tree.GetNodes();
    const dynamic_array<char>& strings = tree.GetStringBuffer();
    out.Write<uint32_t>((uint32_t)nodes.size());
    out.Write<uint32_t>((uint32_t)strings.size());
    // Written field by field so that each can be swapped, but in the exact order of TypeTreeNode,
    // because ReadBlobTypeTree copies the records back as raw memory.
    for (const TypeTreeNode& node : nodes)
    {
        out.Write<int16_t>(node.m_Version);
        out.Write<uint8_t>(node.m_Depth);
        out.Write<uint8_t>(node.m_IsArray);
        out.Write<uint32_t>(node.m_TypeRef);
        out.Write<uint32_t>(node.m_NameRef);
        out.Write<int32_t>(node.m_ByteSize);
        out.Write<int32_t>(node.m_Index);
        out.Write<uint32_t>(node.m_MetaFlag);
    }
    out.WriteBytes(strings.data(), strings.size());
}

void PutBigEndian32(uint8_t* at, uint32_t value)
{
    value = SwapEndianBytes32(value);
    std::memcpy(at, &value, 4);
}

const uint32_t kZeroWords[4] = {0, 0, 0, 0};
} // namespace

SerializedFileWriter::SerializedFileWriter(uint32_t version, bool bigEndian)
    : m_Version(version), m_BigEndian(bigEndian), m_WriteTypeTrees(false),
      m_TargetPlatform(kSerializedFileTargetPlatform), m_EngineVersion(kSerializedFileEngineVersion),
      m_ScriptTypes(kMemSerialization)
{
}

// Answers the type ID to pass to AddObject: the position from version 17, the class ID before. The
// tree is kept as a pointer, so it must live until Write is done, and it must not be null if type
// trees are written.
int32_t SerializedFileWriter::AddType(int32_t classID, const TypeTree* tree, const uint32_t* scriptID,
                                      const uint32_t* oldTypeHash, bool stripped, int16_t scriptTypeIndex)
{
    Type type;
    type.classID = classID;
    type.tree = tree;
    // A null script ID or hash is stored as four zero words.
    std::memcpy(type.scriptID, scriptID ? scriptID : kZeroWords, sizeof(type.scriptID));
    std::memcpy(type.hash, oldTypeHash ? oldTypeHash : kZeroWords, sizeof(type.hash));
    type.stripped = stripped;
    type.scriptTypeIndex = scriptTypeIndex;
    m_Types.push_back(type);
    return m_Version >= 17 ? (int32_t)(m_Types.size() - 1) : classID;
}

void SerializedFileWriter::AddObject(int64_t pathID, int32_t typeID, int16_t classID, const void* data,
                                     size_t size, int16_t scriptTypeIndex, bool stripped)
{
    Object object;
    object.pathID = pathID;
    object.typeID = typeID;
    object.classID = classID;
    object.scriptTypeIndex = scriptTypeIndex;
    object.stripped = stripped;
    // The bytes are copied, so the caller's buffer may go away after the call.
    object.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    m_Objects.push_back(std::move(object));
}

void SerializedFileWriter::AddScriptType(int32_t localFileIndex, int64_t pathID)
{
    m_ScriptTypes.push_back({localFileIndex, pathID});
}

void SerializedFileWriter::AddExternal(const std::string& pathName, const uint32_t guid[4], int32_t type)
{
    ExternalReference reference;
    reference.pathName = pathName;
    reference.type = type;
    std::memcpy(reference.guid, guid ? guid : kZeroWords, sizeof(reference.guid));
    m_Externals.push_back(std::move(reference));
}

// Takes one start per object, in the order they were added. Each start fills 4 bytes whatever its
// value, so the metadata's size does not depend on them, and Write can compute offsets from it.
dynamic_array<uint8_t> SerializedFileWriter::WriteMetadata(const dynamic_array<uint32_t>& byteStarts) const
{
    const uint32_t v = m_Version;
    MetadataOutput out(m_BigEndian);
    if (v >= 7)
        out.WriteText(m_EngineVersion);
    if (v >= 8)
        out.Write<int32_t>(m_TargetPlatform);
    if (v < 13)
    {
        // Trees and type records come together in these versions, so turning trees off leaves the
        // file without any type record.
        out.Write<int32_t>(m_WriteTypeTrees ? (int32_t)m_Types.size() : 0);
        if (m_WriteTypeTrees)
            for (const Type& type : m_Types)
            {
                out.Write<int32_t>(type.classID);
                WriteTypeTree(out, *type.tree, v);
            }
    }
    else
    {
        out.Write<uint8_t>(m_WriteTypeTrees ? 1 : 0);
        out.Write<int32_t>((int32_t)m_Types.size());
        for (const Type& type : m_Types)
        {
            out.Write<int32_t>(type.classID);
            bool isScript = type.classID < 0;
            if (v >= 17)
            {
                out.Write<uint8_t>(type.stripped ? 1 : 0);
                out.Write<int16_t>(type.scriptTypeIndex);
                isScript = type.classID == kScriptBehaviourClassID;
            }
            if (isScript)
                out.WriteWords(type.scriptID);
            out.WriteWords(type.hash);
            if (m_WriteTypeTrees)
                WriteTypeTree(out, *type.tree, v);
        }
    }
    if (v >= 7 && v <= 13)
        out.Write<int32_t>(0);

    out.Write<int32_t>((int32_t)m_Objects.size());
    size_t index = 0;
    for (const Object& object : m_Objects)
    {
        // Only the low 32 bits are stored, so path IDs for versions below 14 must fit in an
        // int32_t to be found again.
        if (v < 14)
            out.Write<int32_t>((int32_t)object.pathID);
        else
        {
            out.Align4();
            out.Write<int64_t>(object.pathID);
        }
        out.Write<uint32_t>(byteStarts[index++]);
        out.Write<uint32_t>((uint32_t)object.data.size());
        out.Write<int32_t>(object.typeID);
        if (v < 17)
        {
            out.Write<int16_t>(object.classID);
            if (v < 11)
                out.Write<int16_t>(0);
            else
                out.Write<int16_t>(object.scriptTypeIndex);
            if (v == 15 || v == 16)
                out.Write<uint8_t>(object.stripped ? 1 : 0);
        }
    }
    if (v >= 11)
    {
        out.Write<int32_t>((int32_t)m_ScriptTypes.size());
        for (const ScriptTypeReference& script : m_ScriptTypes)
        {
            out.Write<int32_t>(script.localFileIndex);
            if (v < 14)
                out.Write<int32_t>((int32_t)script.pathID);
            else
            {
                out.Align4();
                out.Write<int64_t>(script.pathID);
            }
        }
    }
    out.Write<int32_t>((int32_t)m_Externals.size());
    for (const ExternalReference& external : m_Externals)
    {
        if (v >= 6)
            out.WriteText("");
        if (v >= 5)
        {
            out.WriteWords(external.guid);
            out.Write<int32_t>(external.type);
        }
        out.WriteText(external.pathName);
    }
    if (v >= 5)
        out.WriteText(m_UserInformation);
    // Bytes() answers a reference, so without the move the array would be copied.
    return std::move(out.Bytes());
}

dynamic_array<uint8_t> SerializedFileWriter::Write() const
{
    // Object data: each object on an 8-byte boundary, relative to the data offset.
    dynamic_array<uint32_t> byteStarts(kMemSerialization);
    size_t dataSize = 0;
    for (const Object& object : m_Objects)
    {
        // Objects of 5 and 10 bytes get the starts 0 and 8 and a data size of 18; no padding
        // follows the last one.
        dataSize = (dataSize + 7) & ~(size_t)7;
        byteStarts.push_back((uint32_t)dataSize);
        dataSize += object.data.size();
    }
    const dynamic_array<uint8_t> metadata = WriteMetadata(byteStarts);

    dynamic_array<uint8_t> file(kMemSerialization);
    uint32_t metadataSize;
    uint32_t dataOffset;
    size_t dataAt;
    if (m_Version >= 9)
    {
        metadataSize = (uint32_t)metadata.size();
        // Rounded up to a multiple of 16: with 100 metadata bytes, 20 + 100 = 120 becomes 128.
        // Object starts are multiples of 8, so they stay 8-byte aligned in the file as well.
        dataOffset = (uint32_t)((kSerializedFileHeaderSize + metadata.size() + 15) & ~(size_t)15);
        dataAt = dataOffset;
        file.resize_initialized(dataOffset + dataSize, 0);
        std::memcpy(file.data() + kSerializedFileHeaderSize, metadata.data(), metadata.size());
        file[16] = m_BigEndian ? 1 : 0;
    }
    else
    {
        // Data first (the header occupies its first 20 bytes), metadata at the end.
        metadataSize = (uint32_t)metadata.size() + 1;
        dataOffset = 0;
        dataAt = 0;
        // Objects below version 9 start after the header bytes.
        const size_t shift = kSerializedFileHeaderSize;
        // ReadHeader uses a data offset of 0 for these versions, so the stored starts count from
        // the file's beginning: 0 and 8 become 20 and 28.
        for (uint32_t& start : byteStarts)
            start += (uint32_t)shift;
        dataAt = shift;
        // Built from the shifted starts, since the stored metadata has to contain them. The extra
        // byte in the size is the byte order flag in front.
        const dynamic_array<uint8_t> shifted = WriteMetadata(byteStarts);
        metadataSize = (uint32_t)shifted.size() + 1;
        const size_t dataEnd = shift + dataSize;
        file.resize_initialized(dataEnd + metadataSize, 0);
        file[dataEnd] = m_BigEndian ? 1 : 0;
        std::memcpy(file.data() + dataEnd + 1, shifted.data(), shifted.size());
    }
    size_t index = 0;
    for (const Object& object : m_Objects)
    {
        // Below version 9 the starts already include the header size that dataAt holds, so it is
        // taken off once: 20 + (28 - 20) = 28.
        const size_t at =
            dataAt + (m_Version >= 9 ? byteStarts[index] : byteStarts[index] - kSerializedFileHeaderSize);
        if (!object.data.empty())
            std::memcpy(file.data() + at, object.data.data(), object.data.size());
        ++index;
    }
    // Filled in last, when all sizes are known. These four fields are big-endian even if the
    // metadata is little-endian, matching the unconditional swap in ReadHeader.
    PutBigEndian32(file.data() + 0, metadataSize);
    PutBigEndian32(file.data() + 4, (uint32_t)file.size());
    PutBigEndian32(file.data() + 8, m_Version);
    PutBigEndian32(file.data() + 12, dataOffset);
    return file;
}
