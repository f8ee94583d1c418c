// Reads arbitrary bytes as a Material or ScriptMapper record. Bit 0 of the first byte picks the class,
// bit 1 the byte-swapped reader; the rest is the record. A material then builds (no shader: nothing to
// build from), is written again and read back; the ScriptMapper answers a lookup by an old name.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/scripting/TextAsset.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "fuzz/EngineObjects.h"

namespace
{
// The cap counts the mode byte, so the longest record is 65535 bytes.
constexpr size_t kMaxInput = 64 * 1024;

// Fills the object from the bytes through a memory cache. The two readers are separate types with
// their own transfer entry points, so each branch repeats the same bracket: BeginReading over the
// whole array, the transfer, EndReading.
void Read(Object& object, const dynamic_array<uint8_t>& bytes, bool swapped)
{
    MemoryCacheReader cache(bytes);
    if (swapped)
    {
        StreamedBinaryReaderSwapped reader(TransferSwapBytes, kMemDefault);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        object.TransferStreamReadSwapped(reader);
        reader.GetCachedReader().EndReading();
    }
    else
    {
        StreamedBinaryReader reader(0, kMemDefault);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        object.TransferStreamRead(reader);
        reader.GetCachedReader().EndReading();
    }
}
} // namespace

// libFuzzer calls this once before the first input; the classes have to be registered by then,
// because each run creates objects of them.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterTextAssetClassCallbacks, RegisterGameManagerClassCallbacks, RegisterShadersClassCallbacks});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    // A one-byte input gives an empty record, which is still read.
    bytes.assign(data + 1, data + size);
    // Bits above the lowest two are ignored: 0x02 reads a byte-swapped Material, 0x01 a plain
    // ScriptMapper, 0x03 a byte-swapped one.
    if ((mode & 1) == 0)
    {
        Material* material = CreateObjectOfClass<Material>();
        Read(*material, bytes, (mode & 2) != 0);
        material->AfterLoad(0);
        // The result is dropped; the call only has to survive whatever the record left in the
        // material.
        material->GetRenderQueue();
        dynamic_array<uint8_t> written;
        MemoryCacheWriter cache(written);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().BeginWriting(&cache);
        material->TransferStreamWrite(writer);
        // Writing has to end before the second material reads the array, since the writer goes
        // through a cache.
        writer.GetCachedWriter().EndWriting();
        Material* again = CreateObjectOfClass<Material>();
        // Always the plain reader, even when the input was swapped, because the writer above was
        // created without flags. The two materials are not compared; the second read just has to
        // complete.
        Read(*again, written, false);
        DestroyObject(again);
        DestroyObject(material);
    }
    else
    {
        ScriptMapper* mapper = CreateObjectOfClass<ScriptMapper>();
        Read(*mapper, bytes, (mode & 2) != 0);
        // Whether the name is found does not matter, so the answer is ignored.
        mapper->FindShader("Diffuse");
        DestroyObject(mapper);
    }
    return 0;
}
