#include "engine/objects/SerializedFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RunFailure.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/Object.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/serialize/CachedReader.h"
#include "engine/serialize/FileCacherRead.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
constexpr int32_t kScriptBehaviourClassID = 114;

bool EqualNodes(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    if (a->m_ByteSize != b->m_ByteSize || a->m_Version != b->m_Version ||
        std::strcmp(a.Name(), b.Name()) != 0 || std::strcmp(a.Type(), b.Type()) != 0 ||
        (a->m_MetaFlag & kMetaFlagAlignBytes) != (b->m_MetaFlag & kMetaFlagAlignBytes))
        return false;
    TypeTreeIterator x = a.FirstChild();
    TypeTreeIterator y = b.FirstChild();
    for (; !x.IsNull() && !y.IsNull(); x = x.Next(), y = y.Next())
        if (!EqualNodes(x, y))
            return false;
    return x.IsNull() && y.IsNull();
}
} // namespace

SerializedFile::SerializedFile()
    : m_ObjectMemoryLabel(kMemBaseObject), m_ObjectSlots(kMemSerialization),
      m_ObjectEntries(kMemSerialization), m_RefCount(1)
{
}

SerializedFile::~SerializedFile()
{
    for (ResourceFileImage*& image : m_ResourceImages)
    {
        ResourceFileImage::Free(image);
        image = nullptr;
    }
}

ResourceFileImage* ResourceFileImage::Load(const std::string& path)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    const uint64_t size = (uint64_t)info.st_size;
    // Offsets into a companion file are 32-bit: a larger file cannot be addressed and is not loaded.
    if (size >= (uint64_t(1) << 32))
    {
        TORVO_ERROR(Format("Resource file '%s' is %llu bytes; files of 4 GB or more are not loaded",
                           path.c_str(), (unsigned long long)size)
                        .c_str());
        return nullptr;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        TORVO_ERROR(Format("Resource file '%s' could not be opened", path.c_str()).c_str());
        return nullptr;
    }
    uint8_t* buffer = size != 0 ? static_cast<uint8_t*>(TORVO_MALLOC(kMemResource, (size_t)size)) : nullptr;
    const bool read = size == 0 || std::fread(buffer, 1, (size_t)size, file) == (size_t)size;
    std::fclose(file);
    if (!read)
    {
        // No image rather than one of unread bytes: the objects that point into it then fail to load.
        TORVO_ERROR(Format("Resource file '%s' could not be read whole", path.c_str()).c_str());
        TORVO_FREE(kMemResource, buffer);
        return nullptr;
    }
    void* memory = TORVO_MALLOC_ALIGNED(kMemFile, sizeof(ResourceFileImage), alignof(ResourceFileImage));
    ResourceFileImage* image = new (memory) ResourceFileImage();
    image->size = size;
    image->buffer = buffer;
    return image;
}

void ResourceFileImage::Free(ResourceFileImage* image)
{
    if (image == nullptr)
        return;
    if (image->buffer != nullptr)
        TORVO_FREE(kMemResource, image->buffer);
    image->~ResourceFileImage();
    TORVO_FREE(kMemFile, image);
}

void SerializedFile::SetResourceImages(ResourceFileImage* const images[kResourceImageCount])
{
    for (int i = 0; i < kResourceImageCount; ++i)
    {
        if (m_ResourceImages[i] != images[i])
            ResourceFileImage::Free(m_ResourceImages[i]);
        m_ResourceImages[i] = images[i];
        if (m_StreamReader)
            m_StreamReader->GetCachedReader().m_ResourceImages[i] = images[i];
    }
}

int SerializedFile::Open(const char* path, size_t cacheBlockSize, uint32_t options, uint32_t baseOffset,
                         int64_t length)
{
    return OpenReader(new FileCacherRead(path, cacheBlockSize), path, options, baseOffset, length);
}

int SerializedFile::OpenReader(CacheReaderBase* reader, const char* name, uint32_t options,
                               uint32_t baseOffset, int64_t length)
{
    // A block kept from the previous reader goes back to it before that reader is destroyed.
    if (m_StreamReader)
    {
        CloseStreamRange();
        m_StreamReader->GetCachedReader().ReleaseHeldBlock();
    }
    m_Reader.reset(reader);
    const int result = ReadHeader(*m_Reader, name, options, baseOffset, length);
    BuildObjectIndex();
    m_StreamFlags = m_Options | TransferFileReferences | (m_SwapBytes ? uint32_t(TransferSwapBytes) : 0u);
    if (!m_StreamReader)
        m_StreamReader.reset(new StreamedBinaryReader(m_StreamFlags, m_ObjectMemoryLabel));
    for (int i = 0; i < kResourceImageCount; ++i)
        m_StreamReader->GetCachedReader().m_ResourceImages[i] = m_ResourceImages[i];
    m_StreamReadReady = m_Reader != nullptr && !m_SwapBytes;
    // The types of the previous table are gone.
    m_LastStreamType = nullptr;
    return result;
}

void SerializedFile::BuildObjectIndex()
{
    const SerializedObjectInfo* const objects = m_Objects.data();
    const size_t count = m_Objects.size();
    m_IndexedObjects = objects;
    m_IndexedCount = count;
    const int64_t first = count == 0 ? 0 : objects[0].pathID;
    m_FirstPathID = first;
    // One pass gives each object's entry and tells whether the path IDs run on from the first. Neighbouring
    // objects mostly share their type: the previous answer is tried first.
    m_ObjectEntries.resize_uninitialized(count);
    IndexedObject* const entries = m_ObjectEntries.data();
    int32_t lastTypeID = 0;
    SerializedType* lastType = nullptr;
    bool consecutive = true;
    for (size_t i = 0; i < count; ++i)
    {
        const SerializedObjectInfo& info = objects[i];
        consecutive = consecutive && (uint64_t)info.pathID - (uint64_t)first == (uint64_t)i;
        if (i == 0 || info.typeID != lastTypeID)
        {
            lastTypeID = info.typeID;
            auto found = m_Types.find(lastTypeID);
            lastType = found != m_Types.end() ? &found->second : nullptr;
        }
        entries[i] = IndexedObject{lastType, info.byteStart, info.byteSize};
    }
    m_ConsecutivePathIDs = consecutive;
    m_ObjectSlots.clear();
    if (!m_ConsecutivePathIDs)
    {
        // At least twice as many slots as objects, a power of two; a table too large for 32-bit
        // positions keeps the binary search.
        size_t slots = 16;
        while (slots < m_Objects.size() * 2)
            slots *= 2;
        if (m_Objects.size() < 0x7FFFFFFFu)
        {
            m_ObjectSlots.resize_initialized(slots, 0u);
            const uint64_t mask = slots - 1;
            for (size_t i = 0; i < m_Objects.size(); ++i)
            {
                uint64_t slot = ((uint64_t)m_Objects[i].pathID * 0x9E3779B97F4A7C15ull) >> 32 & mask;
                while (m_ObjectSlots[slot] != 0 &&
                       m_Objects[m_ObjectSlots[slot] - 1].pathID != m_Objects[i].pathID)
                    slot = (slot + 1) & mask;
                // A repeated path ID keeps its first entry, as the binary search finds the first.
                if (m_ObjectSlots[slot] == 0)
                    m_ObjectSlots[slot] = (uint32_t)(i + 1);
            }
        }
        else
            m_IndexedObjects = nullptr;
    }
}

int64_t SerializedFile::FindObjectIndexSlow(int64_t pathID) const
{
    if (m_IndexedObjects != m_Objects.data() || m_IndexedCount != m_Objects.size() || m_Objects.empty())
    {
        const SerializedObjectInfo* info = FindObject(pathID);
        return info == nullptr ? -1 : (int64_t)(info - m_Objects.data());
    }
    if (m_ConsecutivePathIDs)
    {
        const uint64_t index = (uint64_t)pathID - (uint64_t)m_FirstPathID;
        return index < m_Objects.size() ? (int64_t)index : -1;
    }
    const uint64_t mask = m_ObjectSlots.size() - 1;
    for (uint64_t slot = ((uint64_t)pathID * 0x9E3779B97F4A7C15ull) >> 32 & mask;; slot = (slot + 1) & mask)
    {
        const uint32_t entry = m_ObjectSlots[slot];
        if (entry == 0)
            return -1;
        if (m_Objects[entry - 1].pathID == pathID)
            return (int64_t)entry - 1;
    }
}

void SerializedFile::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

void SerializedFile::ReadObject(int64_t pathID, int32_t mode, bool persistent, const TypeTree** outTypeTree,
                                bool* outReadByTypeTree, Object& object)
{
    // The common read (see ReadCommon) of a file whose path IDs are consecutive, tested first and with
    // nothing else: ready for stream reads (which implies a reader), nested in no other read, an index
    // that still describes the table, a path ID inside it and a type that reads as a stream. A type found
    // to read as a stream keeps doing so (its layout is compared once), so the last one is not tested
    // again. Anything else takes ReadObjectChecked, which answers every case.
    if (m_StreamReadReady && m_ReadDepth == 0 && m_ConsecutivePathIDs &&
        m_IndexedObjects == m_Objects.data() && m_IndexedCount == m_Objects.size()) [[likely]]
    {
        const uint64_t index = (uint64_t)pathID - (uint64_t)m_FirstPathID;
        if (index < m_IndexedCount) [[likely]]
        {
            const SerializedType* type = m_ObjectEntries[(size_t)index].type;
            if (type != nullptr && (type == m_LastStreamType || ReadsAsStream(*type))) [[likely]]
            {
                m_LastStreamType = type;
                return ReadCommon((size_t)index, *type, mode, persistent, outTypeTree, outReadByTypeTree,
                                  object);
            }
        }
    }
    ReadObjectChecked(pathID, mode, persistent, outTypeTree, outReadByTypeTree, object);
}

void SerializedFile::ReadObjectChecked(int64_t pathID, int32_t mode, bool persistent,
                                       const TypeTree** outTypeTree, bool* outReadByTypeTree, Object& object)
{
    // FindObjectIndex with the index's validity tested once for the lookup and the type.
    const bool indexed = m_IndexedObjects == m_Objects.data() && m_IndexedCount == m_Objects.size();
    int64_t index;
    if (indexed && m_ConsecutivePathIDs)
    {
        const uint64_t position = (uint64_t)pathID - (uint64_t)m_FirstPathID;
        index = position < m_IndexedCount ? (int64_t)position : -1;
    }
    else
        index = FindObjectIndexSlow(pathID);
    if (index < 0 || !m_Reader)
    {
        if (outReadByTypeTree)
            *outReadByTypeTree = false;
        return;
    }
    // m_ObjectEntries has an entry per object of the table the index describes.
    SerializedType* type = indexed ? m_ObjectEntries[(size_t)index].type : nullptr;
    if (!m_StreamReadReady || m_ReadDepth != 0 || type == nullptr || !ReadsAsStream(*type))
    {
        if (outReadByTypeTree)
            *outReadByTypeTree = false;
        return ReadObjectInGeneral(index, mode, persistent, outTypeTree, outReadByTypeTree, object);
    }
    ReadCommon((size_t)index, *type, mode, persistent, outTypeTree, outReadByTypeTree, object);
}

void SerializedFile::ReadCommon(size_t index, const SerializedType& type, int32_t mode, bool persistent,
                                const TypeTree** outTypeTree, bool* outReadByTypeTree, Object& object)
{
    // The answers first: after the transfer only the object's range and the options are needed, so
    // fewer values stay live across it.
    if (outTypeTree)
        *outTypeTree = type.typeTree.get();
    if (outReadByTypeTree)
        *outReadByTypeTree = false;
    const IndexedObject& entry = m_ObjectEntries[index];
    const size_t start = (size_t)m_BaseOffset + entry.byteStart;
    const uint32_t byteSize = entry.byteSize;
    struct StreamReadGuard
    {
        SerializedFile& file;
        explicit StreamReadGuard(SerializedFile& f) : file(f)
        {
            file.m_ReadDepth = 1;
            file.m_StreamReaderBusy = true;
        }
        ~StreamReadGuard()
        {
            file.m_StreamReaderBusy = false;
            file.m_ReadDepth = 0;
        }
    } guard(*this);
    Object::SetIsPersistent(&object, persistent);
    StreamedBinaryReader& reader = *m_StreamReader;
    reader.SetFlags(m_StreamFlags | (mode == 1 ? uint32_t(TransferLockedReferenceLookup) : 0u));
    reader.SetMemoryLabel(object.GetMemoryLabel());
    reader.SetUserData(nullptr);
    CachedReader& cache = reader.GetCachedReader();
    // The range of the last object, left open at its clean end, goes on to this one when it starts in the
    // same block, as a run of ReadObjects does.
    if (!m_StreamRangeOpen || !cache.ContinueReading(start, byteSize)) [[unlikely]]
    {
        if (m_StreamRangeOpen)
            cache.EndReadingKeepBlock();
        cache.BeginReading(m_Reader.get(), start, byteSize);
    }
    m_StreamRangeOpen = false;
    object.TransferStreamRead(reader);
    // An object read exactly to its end leaves its range open; any other end is tested and reported.
    if (cache.IsAtCleanEnd()) [[likely]]
        m_StreamRangeOpen = true;
    else
    {
        const size_t rangeStart = cache.GetMinimumPosition();
        const size_t consumed = cache.EndReadingKeepBlock() - rangeStart;
        const size_t expected = cache.GetMaximumPosition() - rangeStart;
        if (consumed != expected)
            ReportLayoutMismatch(m_Objects[index].classID, (uint32_t)expected, consumed, object);
    }
    if ((m_Options & kSerializedFileBuiltinResourcesOption) != 0)
        object.SetHideFlags(0x3F);
}

void SerializedFile::ReadObjects(SerializedObjectRead* reads, size_t count, int32_t mode)
{
    size_t i = 0;
    while (i < count)
    {
        // A run needs what ReadObject's common read needs of the file, and an index that still describes
        // the object table; a nested call, or an entry the run leaves (absent type, a layout to compare
        // or to match by type tree), goes through ReadObject on its own.
        if (m_StreamReadReady && m_ReadDepth == 0 && m_ConsecutivePathIDs &&
            m_IndexedObjects == m_Objects.data() && m_IndexedCount == m_Objects.size())
        {
            i = ReadStreamRun(reads, i, count, mode);
            if (i == count)
                return;
        }
        SerializedObjectRead& read = reads[i++];
        if (read.object != nullptr)
            ReadObject(read.pathID, mode, read.persistent, &read.storedTypeTree, &read.readByTypeTree,
                       *read.object);
    }
}

size_t SerializedFile::ReadStreamRun(SerializedObjectRead* reads, size_t first, size_t count, int32_t mode)
{
    // The reader is marked in use for the whole run, as ReadObject marks it for one object: reads nested
    // in a transfer take their own reader and leave the kept block alone, so the flags and user data set
    // here hold for every object of the run.
    struct StreamReadGuard
    {
        SerializedFile& file;
        explicit StreamReadGuard(SerializedFile& f) : file(f)
        {
            file.m_ReadDepth = 1;
            file.m_StreamReaderBusy = true;
        }
        ~StreamReadGuard()
        {
            file.m_StreamReaderBusy = false;
            file.m_ReadDepth = 0;
        }
    } guard(*this);
    StreamedBinaryReader& reader = *m_StreamReader;
    CachedReader& cache = reader.GetCachedReader();
    reader.SetFlags(m_StreamFlags | (mode == 1 ? uint32_t(TransferLockedReferenceLookup) : 0u));
    reader.SetUserData(nullptr);
    // Neighbouring objects mostly share their type: a type found to read as a stream is not tested again.
    const SerializedType* streamType = nullptr;
    // The cache's range of the last object read is still open (see CachedReader::IsAtCleanEnd): the run
    // goes on from the range a single read left open, and leaves its own last range open in turn.
    bool open = m_StreamRangeOpen;
    m_StreamRangeOpen = false;
    SerializedObjectRead* read = reads + first;
    SerializedObjectRead* const end = reads + count;
    for (; read != end; ++read)
    {
        Object* const object = read->object;
        if (object == nullptr)
            continue;
        const uint64_t index = (uint64_t)read->pathID - (uint64_t)m_FirstPathID;
        if (index >= m_IndexedCount)
        {
            // Absent: nothing is read, as ReadObject answers it.
            read->readByTypeTree = false;
            continue;
        }
        const IndexedObject& entry = m_ObjectEntries[(size_t)index];
        const SerializedType* type = entry.type;
        if (type != streamType)
        {
            if (type == nullptr || !ReadsAsStream(*type))
                break;
            streamType = type;
        }
        // The answers first: nothing after the transfer needs the type or the entry's position.
        read->storedTypeTree = type->typeTree.get();
        read->readByTypeTree = false;
        Object::SetIsPersistent(object, read->persistent);
        reader.SetMemoryLabel(object->GetMemoryLabel());
        const size_t start = (size_t)m_BaseOffset + entry.byteStart;
        if (!open || !cache.ContinueReading(start, entry.byteSize)) [[unlikely]]
        {
            if (open)
                cache.EndReadingKeepBlock();
            cache.BeginReading(m_Reader.get(), start, entry.byteSize);
        }
        object->TransferStreamRead(reader);
        // An object read exactly to its end leaves its range open for the next one; any other end is
        // tested and reported as a single read's is.
        open = cache.IsAtCleanEnd();
        if (!open) [[unlikely]]
        {
            const size_t endPosition = cache.EndReadingKeepBlock();
            if (endPosition != cache.GetMaximumPosition())
                ReportRunMismatch(*read, endPosition);
        }
        if ((m_Options & kSerializedFileBuiltinResourcesOption) != 0)
            object->SetHideFlags(0x3F);
    }
    m_StreamRangeOpen = open;
    return (size_t)(read - reads);
}

void SerializedFile::CloseStreamRange()
{
    if (!m_StreamRangeOpen)
        return;
    m_StreamRangeOpen = false;
    m_StreamReader->GetCachedReader().EndReadingKeepBlock();
}

void SerializedFile::ReportRunMismatch(const SerializedObjectRead& read, size_t endPosition)
{
    const CachedReader& cache = m_StreamReader->GetCachedReader();
    const size_t start = cache.GetMinimumPosition();
    ReportLayoutMismatch(GetClassID(read.pathID), (uint32_t)(cache.GetMaximumPosition() - start),
                         endPosition - start, *read.object);
}

void SerializedFile::ReadObjectInGeneral(int64_t index, int32_t mode, bool persistent,
                                         const TypeTree** outTypeTree, bool* outReadByTypeTree,
                                         Object& object)
{
    const SerializedObjectInfo* info = &m_Objects[(size_t)index];
    // The range a common read left open is closed (its block kept) before the reader or the cache
    // serves this read; a nested read leaves the outer read's reader alone.
    if (!m_StreamReaderBusy)
        CloseStreamRange();
    // Reads of this file nested in the transfer of another one of its objects.
    struct DepthGuard
    {
        int32_t& depth;
        explicit DepthGuard(int32_t& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } depthGuard(m_ReadDepth);
    SerializedType* known = m_IndexedObjects == m_Objects.data() && (size_t)index < m_ObjectEntries.size()
                                ? m_ObjectEntries[(size_t)index].type
                                : nullptr;
    SerializedType& type = known != nullptr ? *known : m_Types[info->typeID];

    // Compare against the entry's class ID: version 17 keys types by position, so a comparison with the
    // type ID would almost never run and every object would take the slower type-tree-matching read.
    if (m_HasTypeTrees && object.GetStoredClassID() == info->classID && type.equalState == -1)
        CompareStoredLayout(type, object);

    uint32_t flags = m_Options | TransferFileReferences;
    if (m_SwapBytes)
        flags |= TransferSwapBytes;
    if (mode == 1)
        flags |= TransferLockedReferenceLookup;
    Object::SetIsPersistent(&object, persistent);

    const size_t start = (size_t)m_BaseOffset + info->byteStart;
    const MemoryLabel label = object.GetMemoryLabel();
    const bool streamRead = !(type.typeTree && type.equalState != 0) && !m_SwapBytes;
    // The stream reader keeps the block of its last object between reads; any other read of the
    // cache gets it back first, so no more blocks are held at once than before.
    if (!streamRead && m_StreamReader && !m_StreamReaderBusy)
        m_StreamReader->GetCachedReader().ReleaseHeldBlock();
    if (type.typeTree && type.equalState != 0)
    {
        ReadByTypeTree(*info, type, flags, label, object);
        if (outReadByTypeTree)
            *outReadByTypeTree = true;
    }
    else if (m_SwapBytes)
        ReadSwapped(*info, flags, label, object);
    else
    {
        // The file's one reader, set up for this object; a read nested in another object's transfer
        // takes a reader of its own.
        std::unique_ptr<StreamedBinaryReader> nested;
        StreamedBinaryReader* reader = nullptr;
        if (!m_StreamReaderBusy)
        {
            if (!m_StreamReader)
                m_StreamReader.reset(new StreamedBinaryReader(flags, label));
            reader = m_StreamReader.get();
            reader->SetFlags(flags);
            reader->SetMemoryLabel(label);
            reader->SetUserData(nullptr);
            m_StreamReaderBusy = true;
        }
        else
        {
            nested.reset(new StreamedBinaryReader(flags, label));
            reader = nested.get();
        }
        CachedReader& cache = reader->GetCachedReader();
        for (int i = 0; i < kResourceImageCount; ++i)
            cache.m_ResourceImages[i] = m_ResourceImages[i];
        cache.BeginReading(m_Reader.get(), start, info->byteSize);
        object.TransferStreamRead(*reader);
        const size_t consumed =
            (nested || m_ReadDepth != 1 ? cache.EndReading() : cache.EndReadingKeepBlock()) - start;
        if (!nested)
            m_StreamReaderBusy = false;
        if (consumed != info->byteSize)
            ReportLayoutMismatch(info->classID, info->byteSize, consumed, object);
    }
    if (outTypeTree)
        *outTypeTree = type.typeTree.get();
    if ((m_Options & kSerializedFileBuiltinResourcesOption) != 0)
        object.SetHideFlags(0x3F);
}

void SerializedFile::CompareStoredLayout(SerializedType& type, Object& object)
{
    TypeTree live(kMemTypeTree);
    GenerateTypeTree(object, live, m_Options | TransferForComparison);
    type.equalState = type.typeTree && EqualTypeTrees(live, *type.typeTree) ? 0 : 1;
}

void SerializedFile::ReadByTypeTree(const SerializedObjectInfo& info, const SerializedType& type,
                                    uint32_t flags, MemoryLabel label, Object& object)
{
    const size_t start = (size_t)m_BaseOffset + info.byteStart;
    SafeBinaryReader reader(flags, label, type.typeTree->Root(), start, (int32_t)info.byteSize,
                            m_Reader.get());
    object.Reset();
    object.TransferSafeRead(reader);
    const size_t consumed = reader.EndReading() - start;
    if (info.byteSize < consumed)
        ReportLayoutMismatch(info.classID, info.byteSize, consumed, object);
}

void SerializedFile::ReadSwapped(const SerializedObjectInfo& info, uint32_t flags, MemoryLabel label,
                                 Object& object)
{
    const size_t start = (size_t)m_BaseOffset + info.byteStart;
    StreamedBinaryReaderSwapped reader(flags, label);
    reader.GetCachedReader().BeginReading(m_Reader.get(), start, info.byteSize);
    object.TransferStreamReadSwapped(reader);
    const size_t consumed = reader.GetCachedReader().EndReading() - start;
    if (consumed != info.byteSize)
        ReportLayoutMismatch(info.classID, info.byteSize, consumed, object);
}

void SerializedFile::ReportLayoutMismatch(int32_t classID, uint32_t expected, size_t consumed,
                                          Object& object) const
{
    // The object holds something other than what the file stored for it (a damaged file): the run cannot
    // be what its data says.
    const char* source = m_Reader ? m_Reader->GetSourceName() : nullptr;
    const char* className = Object::ClassIdToName(classID);
    NoteRunFailure(Format("the file '%s' is corrupted (an object of class %s read %d of its %d bytes)",
                          source ? source : "", className ? className : std::to_string(classID).c_str(),
                          (int)consumed, (int)expected));
    if (classID == kScriptBehaviourClassID)
    {
        // The script's class name when the scripting bridge knows the behaviour's script.
        const std::string scriptName = GetScriptingBridge().GetBehaviourScriptClassName(&object);
        const std::string name = scriptName.empty() ? std::string("script unknown or not yet loaded")
                                                    : Format("probably %s?", scriptName.c_str());
        TORVO_ERROR_OBJ(
            Format("A script behaviour (%s) has a different serialization layout when loading. (Read %d "
                   "bytes but expected %d bytes)\nDid you #ifdef TORVO_EDITOR a section of your "
                   "serialized properties in any of your scripts?",
                   name.c_str(), (int)consumed, (int)expected)
                .c_str(),
            object.GetInstanceID());
        return;
    }
    const char* name = Object::ClassIdToName(classID);
    TORVO_ERROR_OBJ(
        Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
               name ? name : "", (int)consumed, (int)expected)
            .c_str(),
        object.GetInstanceID());
}

int32_t SerializedFile::GetClassID(int64_t pathID) const
{
    const SerializedObjectInfo* info = FindObjectFast(pathID);
    return info ? info->classID : -1;
}

bool SerializedFile::GetObjectInfo(int64_t pathID, int32_t* outClassID, ScriptTypeReference* outScriptType,
                                   MemoryLabel* outMemoryLabel) const
{
    const SerializedObjectInfo* info = FindObjectFast(pathID);
    if (info == nullptr)
        return false;
    if (outClassID)
        *outClassID = info->classID;
    if (outScriptType)
    {
        if (info->scriptTypeIndex >= 0 && (size_t)info->scriptTypeIndex < m_ScriptTypes.size())
            *outScriptType = m_ScriptTypes[(size_t)info->scriptTypeIndex];
        else
            *outScriptType = ScriptTypeReference{-1, 0};
    }
    if (outMemoryLabel)
        *outMemoryLabel = m_ObjectMemoryLabel;
    return true;
}

void SerializedFile::GetLoadablePathIDs(dynamic_array<int64_t>& out) const
{
    for (const SerializedObjectInfo& info : m_Objects)
    {
        const ClassInfo* record = Object::FindClassInfo(info.classID);
        if (record && record->factory)
            out.push_back(info.pathID);
    }
}

std::bitset<kSerializedFileClassIDSetSize> SerializedFile::GetClassIDSet() const
{
    std::bitset<kSerializedFileClassIDSetSize> set;
    for (const SerializedObjectInfo& info : m_Objects)
        if (info.classID >= 0 && (size_t)info.classID < kSerializedFileClassIDSetSize)
            set.set((size_t)info.classID);
    return set;
}

void SerializedFile::GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    tree.Clear();
    const ClassInfo* record = Object::FindClassInfo(object.GetStoredClassID());
    TypeTreeWriter writer(tree, flags);
    writer.SetObjectRange(&object, record ? (size_t)record->size : 0);
    // A script behaviour's fields live in its script instance: their offsets are recorded in that range.
    if (object.GetStoredClassID() == kScriptBehaviourClassID)
        if (ScriptingObjectPtr instance = object.GetCachedScriptObject())
        {
            ScriptingBridge& bridge = GetScriptingBridge();
            const int32_t instanceSize = bridge.ClassGetInstanceSize(bridge.ObjectGetClass(instance));
            if (instanceSize > 0)
                writer.SetSecondRange(instance, (size_t)instanceSize);
        }
    object.TransferTypeTree(writer);
}

bool SerializedFile::EqualTypeTrees(const TypeTree& a, const TypeTree& b)
{
    if (a.GetNodeCount() == 0 || b.GetNodeCount() == 0)
        return a.GetNodeCount() == b.GetNodeCount();
    return EqualNodes(a.Root(), b.Root());
}

TypeTreeIterator SerializedFile::FindTypeTreeNode(const TypeTreeIterator& node, const char* path)
{
    const char* point = std::strchr(path, '.');
    const size_t length = point ? (size_t)(point - path) : std::strlen(path);
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
    {
        const char* name = child.Name();
        if (std::strlen(name) == length && std::strncmp(name, path, length) == 0)
            return point ? FindTypeTreeNode(child, point + 1) : child;
    }
    return TypeTreeIterator();
}
