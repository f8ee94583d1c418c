#pragma once
// One opened engine object file: its decoded tables (SerializedFileFormat) and
// the cache reader over its bytes; reads single objects into engine objects.
// Not thread-safe: callers hold the persistent manager's lock.
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/TypeTree.h"

class CacheReaderBase;
class Object;
template <bool kSwapBytes> class StreamedBinaryReaderT;

constexpr size_t kSerializedFileClassIDSetSize = 327;

// A companion file of a serialized file read whole into memory (buffer under the "Resource" label).
struct ResourceFileImage
{
    uint64_t size = 0;
    uint8_t* buffer = nullptr;

    // Reads the file whole; null when it does not exist as a plain file or cannot be read.
    static ResourceFileImage* Load(const std::string& path);
    static void Free(ResourceFileImage* image);
};

// Companion slots: 0 "resG", 1 "res", 2 "resS" (never filled by the persistent manager).
constexpr int kResourceImageCount = 3;

// One object of a batched read (SerializedFile::ReadObjects): what to read, where, and the answers
// ReadObject gives through outTypeTree and outReadByTypeTree.
struct SerializedObjectRead
{
    int64_t pathID = 0;
    Object* object = nullptr;                 // null: the entry is passed over
    const TypeTree* storedTypeTree = nullptr; // left as it is when the path ID is absent
    bool persistent = true;
    bool readByTypeTree = false;
};

class SerializedFile : public SerializedFileFormat
{
public:
    SerializedFile();

    // Opens the file at `path` with a file cache reader of `cacheBlockSize`
    // bytes. Answers 0, 1 (too new) or -1 (invalid). length -1: the whole file.
    int Open(const char* path, size_t cacheBlockSize, uint32_t options, uint32_t baseOffset = 0,
             int64_t length = -1);
    // The same over a reader the file takes over (memory, archives).
    int OpenReader(CacheReaderBase* reader, const char* name, uint32_t options, uint32_t baseOffset = 0,
                   int64_t length = -1);

    // Takes over the companion images (entries may be null); streamed reads are given them.
    void SetResourceImages(ResourceFileImage* const images[kResourceImageCount]);
    const ResourceFileImage* GetResourceImage(int slot) const { return m_ResourceImages[slot]; }

    // Drops one reference; the last one destroys the file.
    void AddRef() { m_RefCount.fetch_add(1); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    // Fills `object` from the file; nothing happens when the path ID is absent.
    void ReadObject(int64_t pathID, int32_t mode, bool persistent, const TypeTree** outTypeTree,
                    bool* outReadByTypeTree, Object& object);

    // Reads every entry as ReadObject(pathID, mode, persistent, &storedTypeTree, &readByTypeTree,
    // *object) would, in order, each entry's object complete before the next is read: the same checks
    // and the same messages per object, a damaged object failing alone. The file-wide tests and the
    // reader set-up are done once for the whole run rather than once per object.
    void ReadObjects(SerializedObjectRead* reads, size_t count, int32_t mode);

    int32_t GetClassID(int64_t pathID) const;
    bool GetObjectInfo(int64_t pathID, int32_t* outClassID, ScriptTypeReference* outScriptType,
                       MemoryLabel* outMemoryLabel) const;
    // Appends the path IDs of objects whose class has a factory, in table order.
    void GetLoadablePathIDs(dynamic_array<int64_t>& out) const;
    std::bitset<kSerializedFileClassIDSetSize> GetClassIDSet() const;

    static void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags);
    static bool EqualTypeTrees(const TypeTree& a, const TypeTree& b);
    // A descendant found by field names joined by points; the end iterator when absent.
    static TypeTreeIterator FindTypeTreeNode(const TypeTreeIterator& node, const char* path);

    CacheReaderBase* GetReader() const { return m_Reader.get(); }

private:
    ~SerializedFile();
    void ReportLayoutMismatch(int32_t classID, uint32_t expected, size_t consumed, Object& object) const;
    // ReadObject's every case: the common read when it applies, else ReadObjectInGeneral.
    void ReadObjectChecked(int64_t pathID, int32_t mode, bool persistent, const TypeTree** outTypeTree,
                           bool* outReadByTypeTree, Object& object);
    // The common read of the object at table position index, whose type reads as a stream: a read nested
    // in no other, in native byte order, into the file's one stream reader, which keeps its block (or
    // its range, see m_StreamRangeOpen) for the next object.
    __attribute__((always_inline)) inline void ReadCommon(size_t index, const SerializedType& type,
                                                          int32_t mode, bool persistent,
                                                          const TypeTree** outTypeTree,
                                                          bool* outReadByTypeTree, Object& object);
    // Every read that is not the common one (see ReadObject): nested reads, types whose stored layout
    // is not yet compared or differs, the other byte order.
    void ReadObjectInGeneral(int64_t index, int32_t mode, bool persistent, const TypeTree** outTypeTree,
                             bool* outReadByTypeTree, Object& object);
    // Builds the path ID lookup of the object table just read (see m_ObjectSlots).
    void BuildObjectIndex();
    // The table position of the path ID's entry, -1 when absent: the index built at open while it
    // still describes the table, else the table's binary search.
    int64_t FindObjectIndex(int64_t pathID) const
    {
        if (m_ConsecutivePathIDs && m_IndexedObjects == m_Objects.data() &&
            m_IndexedCount == m_Objects.size())
        {
            const uint64_t index = (uint64_t)pathID - (uint64_t)m_FirstPathID;
            return index < m_IndexedCount ? (int64_t)index : -1;
        }
        return FindObjectIndexSlow(pathID);
    }
    int64_t FindObjectIndexSlow(int64_t pathID) const;
    // True when objects of the type take the common read (see ReadObject).
    bool ReadsAsStream(const SerializedType& type) const
    {
        return type.equalState == 0 || (!type.typeTree && (type.equalState == 1 || !m_HasTypeTrees));
    }
    // ReadObjects' common reads from reads[first] on, while the objects read as streams; answers the
    // position of the first entry it left (count when none).
    size_t ReadStreamRun(SerializedObjectRead* reads, size_t first, size_t count, int32_t mode);
    // Ends the open range of m_StreamRangeOpen, keeping its block, as the read that opened it would have.
    void CloseStreamRange();
    // The layout mismatch of a run's object whose range just ended at endPosition.
    __attribute__((noinline, cold)) void ReportRunMismatch(const SerializedObjectRead& read,
                                                           size_t endPosition);
    // The rarer reads, kept out of ReadObject's own frame: the first comparison of a type's stored
    // layout with the live one, the read that matches fields by the stored type tree, and the read of
    // the other byte order.
    void CompareStoredLayout(SerializedType& type, Object& object);
    void ReadByTypeTree(const SerializedObjectInfo& info, const SerializedType& type, uint32_t flags,
                        MemoryLabel label, Object& object);
    void ReadSwapped(const SerializedObjectInfo& info, uint32_t flags, MemoryLabel label, Object& object);
    const SerializedObjectInfo* FindObjectFast(int64_t pathID) const
    {
        const int64_t index = FindObjectIndex(pathID);
        return index < 0 ? nullptr : &m_Objects[(size_t)index];
    }

    MemoryLabel m_ObjectMemoryLabel;
    std::unique_ptr<CacheReaderBase> m_Reader;
    // Object lookup built at open. Consecutive path IDs (the usual case) are found by subtraction;
    // any others through an open-addressing table of table position + 1 (0: empty slot).
    const SerializedObjectInfo* m_IndexedObjects = nullptr; // the table the index describes
    size_t m_IndexedCount = 0;
    int64_t m_FirstPathID = 0;
    bool m_ConsecutivePathIDs = false;
    dynamic_array<uint32_t> m_ObjectSlots;
    // Per object of the table, in table order: its entry of m_Types, looked up once at open (null:
    // none, looked up when read), and its byte range, so that the common read takes all it needs of
    // the object from one small record.
    struct IndexedObject
    {
        SerializedType* type;
        uint32_t byteStart;
        uint32_t byteSize;
    };
    dynamic_array<IndexedObject> m_ObjectEntries;
    // The stream reader of every native-order read, set up once; a nested read while it is in use
    // makes its own.
    std::unique_ptr<StreamedBinaryReaderT<false>> m_StreamReader;
    bool m_StreamReaderBusy = false;
    // The stream reader's range of the last common read is still open: the object was read exactly to
    // its end (CachedReader::IsAtCleanEnd), so the next common read can go on in the same block. Any
    // other use of the reader or of the cache closes it first (CloseStreamRange).
    bool m_StreamRangeOpen = false;
    // The type of the last common read (see ReadObject).
    const SerializedType* m_LastStreamType = nullptr;
    // Set at open: native byte order, a reader and the stream reader there, so a read of an object
    // whose type reads as a stream needs no other test of the file.
    bool m_StreamReadReady = false;
    // The transfer flags of a stream read, but for TransferLockedReferenceLookup (mode 1).
    uint32_t m_StreamFlags = 0;
    // ReadObject calls under way (more than one: reads nested in an object's transfer). Only a read
    // nested in none keeps the stream reader's block for the next object.
    int32_t m_ReadDepth = 0;
    ResourceFileImage* m_ResourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};
    std::atomic<int32_t> m_RefCount;
};
