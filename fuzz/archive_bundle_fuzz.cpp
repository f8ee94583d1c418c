// Reads arbitrary bytes as the stored form of an asset bundle object (native and byte-swapped), then runs
// the lookups a load runs over it: every container key by name and by file name, and every preload slice.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/Object.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "fuzz/EngineObjects.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

template <bool kSwap> void ReadAndLookUp(const dynamic_array<uint8_t>& bytes)
{
    AssetBundle* bundle = CreateObjectOfClass<AssetBundle>();
    {
        MemoryCacheReader cache(bytes);
        StreamedBinaryReaderT<kSwap> reader(0, kMemBaseObject);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        if constexpr (kSwap)
            bundle->TransferStreamReadSwapped(reader);
        else
            bundle->TransferStreamRead(reader);
        reader.GetCachedReader().EndReading();
    }
    dynamic_array<int32_t> slice;
    for (const auto& entry : bundle->m_Container)
    {
        bundle->FindAssetRange(entry.first.c_str());
        bundle->FindAssetRange(AssetBundleFileNameOfKey(entry.first).c_str());
        size_t first = 0, end = 0;
        if (bundle->GetPreloadSlice(entry.second, &first, &end) && end > bundle->m_PreloadTable.size())
            __builtin_trap();
        bundle->AppendPreloadSliceForAsset(entry.second.asset.GetInstanceID(), slice);
        slice.clear();
    }
    std::vector<std::string> scenes;
    bundle->GetSceneNames(scenes);
    Object::DeleteInstance(bundle);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterAssetBundleClassCallbacks});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    ReadAndLookUp<false>(bytes);
    ReadAndLookUp<true>(bytes);
    return 0;
}
