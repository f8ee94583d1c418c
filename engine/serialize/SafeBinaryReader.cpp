/*
 * Reads an object from bytes laid out by a stored type tree, matching fields by name so that the
 * requested layout may differ in order, types and content. BeginTransfer finds a child of the
 * field on top of m_FieldStack, works out its position by skipping the siblings before it, and
 * pushes it; EndTransfer pops it. Arrays add an entry to m_ArrayStack that counts elements. Where
 * types differ, a conversion registered for the two type names reads the bytes of the top field.
 * Each begin that does not return kNotFound needs its matching end, or later lookups search the
 * wrong parent.
 */
#include "engine/serialize/SafeBinaryReader.h"

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/SharedConstantStrings.h"

namespace
{
// Names are equal when both are null, when both are the same common string,
// or when their bytes are equal (not both common).
bool NamesEqual(const char* a, const char* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    if (IsCommonString(a) && IsCommonString(b))
        return false;
    return std::strcmp(a, b) == 0;
}

typedef std::map<std::pair<std::string, std::string>, SafeBinaryConversion> ConversionMap;
typedef std::map<std::pair<std::string, std::string>, std::vector<std::string>> RenameMap;

// Both registries are filled at start-up and only read afterwards.
ConversionMap& GetConversions()
{
    // Built on first use, so registration from static constructors works in whatever order they
    // run, and never deleted, so it stays usable during shutdown.
    static ConversionMap* s_Map = new ConversionMap();
    return *s_Map;
}

RenameMap& GetRenames()
{
    static RenameMap* s_Map = new RenameMap();
    return *s_Map;
}

// Either flag makes the space an element takes depend on padding, so count times size is not
// enough: a 5-byte element aligned to 4 takes 8 bytes.
constexpr uint32_t kNoFixedStride = kMetaFlagAlignBytes | kMetaFlagAnyChildUsesAlignBytes;
} // namespace

SafeBinaryReader::SafeBinaryReader(TransferInstructionFlags flags, MemoryLabel label,
                                   const TypeTreeIterator& storedRoot, size_t basePosition, int32_t byteSize,
                                   CacheReaderBase* cache)
    : TransferBase(flags, label), m_BasePosition(basePosition), m_ByteSize(byteSize),
      m_OldBaseType(storedRoot), m_FieldStack(kMemSerialization), m_ArrayStack(kMemSerialization),
      m_DidReadLastProperty(false)
{
    m_FieldStack.reserve(64);
    m_ArrayStack.reserve(64);
    // A negative byteSize becomes an empty range instead of a huge size_t.
    m_Cache.BeginReading(cache, basePosition, byteSize > 0 ? (size_t)byteSize : 0);
}

SafeBinaryReader::~SafeBinaryReader() = default;

size_t SafeBinaryReader::EndReading()
{
    return m_Cache.EndReading();
}

// The child cache starts at the field's own position, because the first child begins where its
// parent does.
void SafeBinaryReader::PushField(const TypeTreeIterator& node, const char* requestedType, int64_t position)
{
    FieldEntry entry;
    entry.node = node;
    entry.requestedType = requestedType;
    entry.position = position;
    entry.version = 1;
    entry.cachedChildPosition = position;
    entry.cachedChild = node.FirstChild();
    m_FieldStack.push_back(entry);
}

// Returns the position just after a stored field. Only array counts are read from the cache; the
// rest follows from the type tree. Positions count from the start of the cache, not of the object.
int64_t SafeBinaryReader::SkipField(const TypeTreeIterator& node, int64_t position)
{
    const TypeTreeNode* n = node.GetNode();
    // A known size is enough unless something inside aligns; then the padding depends on the start
    // position and the children have to be walked.
    if (n->m_ByteSize != -1 && (n->m_MetaFlag & kMetaFlagAnyChildUsesAlignBytes) == 0)
    {
        position += n->m_ByteSize;
    }
    else if (n->m_IsArray)
    {
        int32_t count = 0;
        m_Cache.ReadAt(&count, 4, (size_t)position);
        if (IsSwappingBytes())
            SwapEndianBytes(count);
        position += 4;
        const TypeTreeIterator first = node.FirstChild();
        const TypeTreeIterator data = first.IsNull() ? first : first.Next();
        if (count != 0 && data.IsNull())
            return position;
        const int64_t end = (int64_t)m_Cache.GetMaximumPosition();
        // Comparing the count with the bytes left bounds the work below: with 20 bytes left, a
        // count of 21 is refused even for one-byte elements.
        if (count < 0 || count > end - position)
        {
            // A count the object's bytes cannot hold: report once and end the walk past the data.
            m_Cache.CheckPosition((size_t)position, (size_t)(count < 0 ? INT_MAX : count));
            return end + 1;
        }
        const TypeTreeNode* element = count != 0 ? data.GetNode() : nullptr;
        if (element == nullptr)
        {
        }
        else if (element->m_ByteSize == -1 || (element->m_MetaFlag & kNoFixedStride) != 0)
        {
            // An element can hold a damaged count of its own; the end + 1 it returns stops this
            // loop as well.
            for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds() && position <= end; ++i)
                position = SkipField(data, position);
        }
        else
        {
            position += (int64_t)count * element->m_ByteSize;
        }
    }
    else
    {
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
            position = SkipField(child, position);
    }
    // Rounds up to a multiple of 4, so 13 gives 16 and 16 stays 16. Fields skipped by their fixed
    // size pass through here too.
    if ((n->m_MetaFlag & kMetaFlagAlignBytes) != 0)
        position = (position + 3) & ~int64_t(3);
    return position;
}

// On kNotFound nothing is pushed and the caller must not call EndTransfer. With each other result,
// kNeedsConversion included, the field is on the stack and has to be ended.
int32_t SafeBinaryReader::BeginTransfer(const char* name, const char* typeName,
                                        SafeBinaryConversion* conversion, bool acceptAnyType)
{
    if (conversion != nullptr)
        *conversion = nullptr;
    // EndTransfer sets this to true, so it stays false after a field that was not found.
    m_DidReadLastProperty = false;

    if (m_FieldStack.empty())
    {
        if (m_OldBaseType.IsNull())
            return kNotFound;
        // The root has no siblings to search, so a wrong name is only logged and reading goes on.
        // Its type is not compared either.
        if (!NamesEqual(name, m_OldBaseType.Name()))
            ReportLogEntry("name != m_OldBaseType.Name ()", __LINE__, kLogModeError);
        PushField(m_OldBaseType, typeName, (int64_t)m_BasePosition);
        return kMatchesType;
    }

    // A reference into m_FieldStack: it must not be used after PushField below, which may
    // reallocate the stack.
    FieldEntry& parent = m_FieldStack.back();
    TypeTreeIterator match;
    int64_t position = 0;

    // Fields read in stored order are found where the last search ended.
    {
        // Starts at the last match itself, not after it, so asking again for an array's data child
        // finds it at once.
        TypeTreeIterator child = parent.cachedChild;
        int64_t p = parent.cachedChildPosition;
        for (; !child.IsNull(); child = child.Next())
        {
            if (NamesEqual(child.Name(), name))
            {
                match = child;
                position = p;
                break;
            }
            p = SkipField(child, p);
        }
    }
    if (match.IsNull())
    {
        // Serves fields asked for out of stored order. Current and former names are tested in the
        // same pass, so whichever is stored first wins.
        TypeTreeIterator child = parent.node.FirstChild();
        int64_t p = parent.position;
        for (; !child.IsNull(); child = child.Next())
        {
            const char* storedName = child.Name();
            if (NamesEqual(storedName, name) || IsFormerFieldName(parent.requestedType, name, storedName))
            {
                match = child;
                position = p;
                break;
            }
            p = SkipField(child, p);
        }
        if (match.IsNull())
            return kNotFound;
    }

    // Saved before the element offset is added below, so in an array this remains the position of
    // element 0. Saving the later value would count the offset twice for the next element.
    parent.cachedChild = match;
    parent.cachedChildPosition = position;

    const TypeTreeNode* node = match.GetNode();
    // The first child is the array's count. Reading it must not advance the index of an enclosing
    // array, whose entry is still on top at that moment.
    if (parent.node->m_IsArray && match != parent.node.FirstChild() && !m_ArrayStack.empty())
    {
        ArrayEntry& array = m_ArrayStack.back();
        const int32_t k = array.index;
        if (node->m_ByteSize == -1 || (node->m_MetaFlag & kNoFixedStride) != 0)
        {
            int64_t p = position;
            int32_t i = 0;
            // Elements of varying size are reached by skipping on from the last one found, which
            // keeps an in-order read linear. Going backwards starts over at element 0, and so does
            // the first lookup, because cachedIndex begins at INT_MAX.
            if (k >= array.cachedIndex)
            {
                p = array.cachedPosition;
                i = array.cachedIndex;
            }
            for (; i < k && !m_Cache.IsOutOfBounds(); ++i)
                p = SkipField(match, p);
            array.cachedIndex = k;
            array.cachedPosition = p;
            position = p;
        }
        else
        {
            // With 12-byte elements and k = 3, the element starts 36 bytes after element 0.
            position += (int64_t)k * node->m_ByteSize;
        }
        array.index++;
    }

    PushField(match, typeName, position);

    if (acceptAnyType || NamesEqual(match.Type(), typeName))
    {
        // The fast path is reported only for fields of fixed size without alignment, where
        // neighbouring elements lie exactly m_ByteSize apart.
        if (node->m_ByteSize != -1 && (node->m_MetaFlag & kNoFixedStride) == 0)
            return kFastPathMatchesType;
        return kMatchesType;
    }
    // Null here means that no conversion is registered for the pair. A conversion that is found
    // reads from the field just pushed, so it has to run before EndTransfer.
    if (conversion != nullptr)
        *conversion = FindSafeBinaryConversion(match.Type(), typeName);
    return kNeedsConversion;
}

void SafeBinaryReader::EndTransfer()
{
    if (!m_FieldStack.empty())
        m_FieldStack.pop_back();
    m_DidReadLastProperty = true;
}

// Opens the array field, reads its count through a nested size field, then pushes the entry that
// counts elements. A differing type on the array itself is accepted; only a missing field fails,
// and then neither stack has grown.
int32_t SafeBinaryReader::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    size = 0;
    if (BeginTransfer(name, typeName, nullptr, false) == kNotFound)
        return kNotFound;
    const TypeTreeIterator arrayNode = m_FieldStack.back().node;

    int32_t count = 0;
    SafeBinaryConversion conversion = nullptr;
    const int32_t found = BeginTransfer("size", "int", &conversion, false);
    // If the size field was not found nothing was pushed, so this is the array's own position.
    int64_t dataPosition = m_FieldStack.back().position;
    if (found != kNotFound)
    {
        if (found > 0)
        {
            ReadStoredBytes(&count, sizeof(count));
            if (IsSwappingBytes())
                SwapEndianBytes(count);
        }
        else if (conversion != nullptr)
            conversion(&count, *this);
        dataPosition = m_FieldStack.back().position + 4;
        EndTransfer();
    }

    // A count the object's bytes cannot hold is damaged data: reported and read as empty.
    const TypeTreeIterator sizeNode = arrayNode.FirstChild();
    const TypeTreeIterator dataNode = sizeNode.IsNull() ? sizeNode : sizeNode.Next();
    // Elements without a fixed stride are counted as one byte each, which makes the check below a
    // loose upper limit for them.
    int64_t elementBytes = 1;
    if (!dataNode.IsNull() && dataNode->m_ByteSize > 0 && (dataNode->m_MetaFlag & kNoFixedStride) == 0)
        elementBytes = dataNode->m_ByteSize;
    const int64_t remaining = (int64_t)m_Cache.GetMaximumPosition() - dataPosition;
    // Dividing keeps the test free of overflow. With 40 bytes left and 12-byte elements, 40 / 12 =
    // 3, so a count of 4 is reported as 48 bytes and becomes 0.
    if (count < 0 || (count != 0 && (remaining < 0 || count > remaining / elementBytes)))
    {
        if (!m_Cache.IsOutOfBounds())
            m_Cache.CheckPosition((size_t)(dataPosition < 0 ? 0 : dataPosition),
                                  count < 0 ? (size_t)INT_MAX : (size_t)(count * elementBytes));
        count = 0;
    }

    ArrayEntry entry;
    entry.index = 0;
    entry.cachedPosition = -1;
    entry.cachedIndex = INT_MAX;
    m_ArrayStack.push_back(entry);
    size = count;
    return kMatchesType;
}

// Undoes both pushes of BeginArrayTransfer. After a kNotFound it must not be called, as it would
// close the enclosing field instead.
void SafeBinaryReader::EndArrayTransfer()
{
    if (!m_ArrayStack.empty())
        m_ArrayStack.pop_back();
    EndTransfer();
}

void SafeBinaryReader::SetVersion(int32_t version)
{
    if (!m_FieldStack.empty())
        m_FieldStack.back().version = version;
}

// Compares the version in the stored tree with the one given to SetVersion, which is 1 until set.
// With no open field this answers true, whereas IsVersion and IsVersionAtMost answer false.
bool SafeBinaryReader::IsCurrentVersion() const
{
    if (m_FieldStack.empty())
        return true;
    const FieldEntry& entry = m_FieldStack.back();
    return entry.node->m_Version == entry.version;
}

bool SafeBinaryReader::IsVersion(int32_t version) const
{
    return !m_FieldStack.empty() && m_FieldStack.back().node->m_Version == version;
}

bool SafeBinaryReader::IsVersionAtMost(int32_t version) const
{
    return !m_FieldStack.empty() && m_FieldStack.back().node->m_Version <= version;
}

TypeTreeIterator SafeBinaryReader::GetCurrentStoredNode() const
{
    return m_FieldStack.empty() ? TypeTreeIterator() : m_FieldStack.back().node;
}

// Reads at the top field's position rather than at a running cursor, so repeated calls return the
// same bytes. Without an open field the destination is zeroed. Swapping the byte order is left to
// the caller.
void SafeBinaryReader::ReadStoredBytes(void* destination, size_t n)
{
    if (m_FieldStack.empty() || m_FieldStack.back().position < 0)
    {
        std::memset(destination, 0, n);
        return;
    }
    m_Cache.ReadAt(destination, n, (size_t)m_FieldStack.back().position);
}

int64_t SafeBinaryReader::GetCurrentFieldPosition() const
{
    return m_FieldStack.empty() ? 0 : m_FieldStack.back().position;
}

int32_t SafeBinaryReader::GetCurrentFieldByteSize() const
{
    return m_FieldStack.empty() ? -1 : m_FieldStack.back().node->m_ByteSize;
}

// Lets the same elements be transferred again: the next BeginTransfer on the data child yields
// element 0.
void SafeBinaryReader::ResetArrayElementIndex()
{
    if (!m_ArrayStack.empty())
        m_ArrayStack.back().index = 0;
}

// Moves the open element field to another element without a new BeginTransfer. The child cache has
// to move with it, or children would be looked up in the previous element, and the index advances
// just as BeginTransfer would have advanced it.
void SafeBinaryReader::SetDirectElementPosition(int64_t position)
{
    if (m_FieldStack.empty())
        return;
    FieldEntry& entry = m_FieldStack.back();
    entry.position = position;
    entry.cachedChildPosition = position;
    entry.cachedChild = entry.node.FirstChild();
    if (!m_ArrayStack.empty())
        m_ArrayStack.back().index++;
}

void SafeBinaryReader::TransferTypeless(uint32_t* byteSize, const char* name, TransferMetaFlags)
{
    int32_t size = 0;
    // A missing field gives size 0 and returns before EndArrayTransfer, since nothing was opened.
    if (BeginArrayTransfer(name, "TypelessData", size) == kNotFound)
    {
        *byteSize = 0;
        return;
    }
    *byteSize = (uint32_t)size;
    EndArrayTransfer();
}

void SafeBinaryReader::TransferTypelessData(uint32_t byteSize, void* data)
{
    if (byteSize != 0 && data != nullptr)
        m_Cache.Read(data, byteSize);
}

void SafeBinaryReader::TransferStreamingInfo(const char* name, StreamingInfo& info)
{
    // Accepts whatever type is stored, because the members are matched by name. A missing field
    // leaves info as it was.
    if (BeginTransfer(name, "StreamingInfo", nullptr, true) == kNotFound)
        return;
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndTransfer();
}

// Registering the same pair again replaces the earlier conversion.
void RegisterSafeBinaryConversion(const char* storedType, const char* requestedType,
                                  SafeBinaryConversion conversion)
{
    GetConversions()[std::make_pair(std::string(storedType), std::string(requestedType))] = conversion;
}

SafeBinaryConversion FindSafeBinaryConversion(const char* storedType, const char* requestedType)
{
    const ConversionMap& map = GetConversions();
    if (map.empty() || storedType == nullptr || requestedType == nullptr)
        return nullptr;
    const auto it = map.find(std::make_pair(std::string(storedType), std::string(requestedType)));
    return it != map.end() ? it->second : nullptr;
}

void ClearSafeBinaryConversions()
{
    GetConversions().clear();
}

namespace
{
template <class T> T ReadStored(SafeBinaryReader& reader)
{
    T value;
    reader.ReadStoredBytes(&value, sizeof(T));
    if (reader.IsSwappingBytes())
        SwapEndianBytes(value);
    return value;
}

// The integer rule: the stored value at its width, extended by its own
// signedness, truncated to the requested width; a requested bool is 0 or 1.
template <class Stored, class Requested> bool ConvertInteger(void* data, SafeBinaryReader& reader)
{
    const Stored stored = ReadStored<Stored>(reader);
    // Going through int64_t extends the sign: SInt8 -1 becomes UInt16 65535, while UInt8 255
    // becomes int 255.
    const uint64_t wide = std::is_signed_v<Stored> ? (uint64_t)(int64_t)stored : (uint64_t)stored;
    if constexpr (std::is_same_v<Requested, bool>)
    {
        // Tests the full width, so int 256 reads as true although its lowest byte is 0.
        const bool value = wide != 0;
        std::memcpy(data, &value, sizeof(bool));
    }
    else
    {
        const Requested value = (Requested)wide;
        std::memcpy(data, &value, sizeof(Requested));
    }
    return true;
}

template <class From, class To> bool ConvertFloat(void* data, SafeBinaryReader& reader)
{
    // A plain cast, so precision can be lost: int 16777217 becomes float 16777216.
    const To value = (To)ReadStored<From>(reader);
    std::memcpy(data, &value, sizeof(To));
    return true;
}

// Stored "bool" is read as its raw byte.
typedef uint8_t StoredBool;

template <class Stored> void RegisterIntegerConversionsFrom(const char* storedName)
{
    const struct
    {
        const char* name;
        SafeBinaryConversion conversion;
    } targets[] = {
        {"UInt64", &ConvertInteger<Stored, uint64_t>}, {"SInt64", &ConvertInteger<Stored, int64_t>},
        {"int", &ConvertInteger<Stored, int32_t>},     {"unsigned int", &ConvertInteger<Stored, uint32_t>},
        {"UInt16", &ConvertInteger<Stored, uint16_t>}, {"SInt16", &ConvertInteger<Stored, int16_t>},
        {"UInt8", &ConvertInteger<Stored, uint8_t>},   {"SInt8", &ConvertInteger<Stored, int8_t>},
        {"bool", &ConvertInteger<Stored, bool>},
    };
    // The pair of equal names is left out, since BeginTransfer reports a match there and does not
    // look for a conversion.
    for (const auto& target : targets)
        if (std::strcmp(target.name, storedName) != 0)
            RegisterSafeBinaryConversion(storedName, target.name, target.conversion);
}
} // namespace

// Overwrites existing entries for these pairs, so a custom conversion for one of them has to be
// registered afterwards.
void RegisterDefaultSafeBinaryConversions()
{
    RegisterSafeBinaryConversion("float", "double", &ConvertFloat<float, double>);
    RegisterSafeBinaryConversion("double", "float", &ConvertFloat<double, float>);
    RegisterSafeBinaryConversion("int", "float", &ConvertFloat<int32_t, float>);
    RegisterIntegerConversionsFrom<uint64_t>("UInt64");
    RegisterIntegerConversionsFrom<int32_t>("int");
    RegisterIntegerConversionsFrom<uint32_t>("unsigned int");
    RegisterIntegerConversionsFrom<uint16_t>("UInt16");
    RegisterIntegerConversionsFrom<int16_t>("SInt16");
    RegisterIntegerConversionsFrom<uint8_t>("UInt8");
    RegisterIntegerConversionsFrom<int8_t>("SInt8");
    RegisterIntegerConversionsFrom<StoredBool>("bool");
}

// Filed under the new name, because a lookup starts from the name the code asks for. One field can
// gather several old names.
void RegisterRenamedField(const char* typeName, const char* oldName, const char* newName)
{
    GetRenames()[std::make_pair(std::string(typeName), std::string(newName))].push_back(oldName);
}

// BeginTransfer passes the parent's requested type as typeName, not its stored type, so renames
// have to be registered under the requested type's name.
bool IsFormerFieldName(const char* typeName, const char* currentName, const char* storedName)
{
    const RenameMap& map = GetRenames();
    if (map.empty() || typeName == nullptr || currentName == nullptr || storedName == nullptr)
        return false;
    const auto it = map.find(std::make_pair(std::string(typeName), std::string(currentName)));
    if (it == map.end())
        return false;
    for (const std::string& former : it->second)
        if (former == storedName)
            return true;
    return false;
}

void ClearRenamedFields()
{
    GetRenames().clear();
}
