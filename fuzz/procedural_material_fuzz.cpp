// Reads arbitrary bytes as a ProceduralMaterial or ProceduralTexture record. Bit 0 of the first byte
// picks the class, bit 1 the byte-swapped reader; the rest is the record. A material then loads (its
// package and outputs are missing, so it is broken), answers a lookup and an input change, and is written
// again and read back.
#include <cstddef>
#include <cstdint>

#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/scripting/TextAsset.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/shaders/Material.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/ReadByMode.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;

void Read(Object& object, const dynamic_array<uint8_t>& bytes, uint8_t mode)
{
    fuzz::ReadByMode(mode & 1, bytes, TypeTree(), nullptr,
                     [&](auto& reader) { fuzz::ReadObject(object, reader); });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterTextAssetClassCallbacks, RegisterGameManagerClassCallbacks,
                              RegisterShadersClassCallbacks, RegisterTextureClassCallbacks,
                              RegisterProceduralClassCallbacks});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    if ((mode & 1) == 0)
    {
        ProceduralMaterial* material = CreateObjectOfClass<ProceduralMaterial>();
        Read(*material, bytes, static_cast<uint8_t>(mode >> 1));
        material->AfterLoad(0);
        if (!material->GetInputs().empty())
        {
            const float value[4] = {1, 2, 3, 4};
            material->SetInputValue(material->GetInputs()[0].name.c_str(), value);
        }
        dynamic_array<uint8_t> written;
        MemoryCacheWriter cache(written);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().BeginWriting(&cache);
        material->TransferStreamWrite(writer);
        writer.GetCachedWriter().EndWriting();
        ProceduralMaterial* again = CreateObjectOfClass<ProceduralMaterial>();
        Read(*again, written, 0);
        DestroyObject(again);
        DestroyObject(material);
    }
    else
    {
        ProceduralTexture* texture = CreateObjectOfClass<ProceduralTexture>();
        Read(*texture, bytes, static_cast<uint8_t>(mode >> 1));
        texture->AfterRead();
        DestroyObject(texture);
    }
    return 0;
}
