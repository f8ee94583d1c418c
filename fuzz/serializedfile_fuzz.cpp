// Opens arbitrary bytes as an engine object file, then reads every object it
// lists through the stream readers (native and byte-swapped) and, where the
// file stores a type tree, through the type-tree-matching reader.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/SerializeTraitsMap.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/TransferFunctions.h"
#include "engine/serialize/TypeTree.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "fuzz/QuietLog.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

struct FuzzRecord
{
    int32_t m_Int = 0;
    float m_Float = 0;
    bool m_Flag = false;
    EngineString m_Name;
    std::vector<int16_t> m_Shorts;
    std::map<int32_t, EngineString> m_Map;

    DECLARE_SERIALIZE(FuzzRecord)
};
template <class TransferFunction> void FuzzRecord::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Int);
    TRANSFER(m_Float);
    TRANSFER(m_Flag);
    transfer.Align();
    TRANSFER(m_Name);
    TRANSFER(m_Shorts);
    TRANSFER(m_Map);
}

template <bool kSwap>
void StreamRead(MemoryCacheReader& cache, const SerializedObjectInfo& info, uint32_t base)
{
    FuzzRecord record;
    StreamedBinaryReaderT<kSwap> reader(0, kMemBaseObject);
    reader.GetCachedReader().BeginReading(&cache, (size_t)base + info.byteStart, info.byteSize);
    record.Transfer(reader);
    reader.GetCachedReader().EndReading();
}
} // namespace

// The engine's own start-up of memory: without it every allocation is served by the fallback heap,
// which builds and zeroes a fresh pool for each input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietEngineLog();
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    MemoryCacheReader cache(bytes);
    SerializedFileFormat file;
    if (file.ReadHeader(cache, "fuzz.assets", 0, 0, -1) != 0)
        return 0;
    for (const SerializedObjectInfo& info : file.GetObjects())
    {
        if (file.GetSwapBytes())
            StreamRead<true>(cache, info, file.GetBaseOffset());
        else
            StreamRead<false>(cache, info, file.GetBaseOffset());
        if (const TypeTree* tree = file.GetTypeTreeOfObject(info.pathID))
        {
            FuzzRecord record;
            SafeBinaryReader reader(file.GetSwapBytes() ? 0x200 : 0, kMemBaseObject, tree->Root(),
                                    (size_t)file.GetBaseOffset() + info.byteStart, (int32_t)info.byteSize,
                                    &cache);
            TransferRootSafeRead(record, "FuzzRecord", reader);
            reader.EndReading();
        }
    }
    return 0;
}
