// Reads arbitrary bytes as the stored form of a lens flare asset (native and byte-swapped) and builds the
// quad of each of its elements for a flare ahead of a camera at the origin. Element counts beyond the
// bytes left are refused by the reader; a layout or image index without an image gives no quad; nothing
// may crash or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "engine/camera/Flare.h"
#include "engine/camera/FlareManager.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Object.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "fuzz/EngineObjects.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

template <bool kSwap> void ReadAndBuild(const dynamic_array<uint8_t>& bytes)
{
    Flare* flare = CreateObjectOfClass<Flare>();
    {
        MemoryCacheReader cache(bytes);
        StreamedBinaryReaderT<kSwap> reader(0, kMemBaseObject);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        if constexpr (kSwap)
            flare->TransferStreamReadSwapped(reader);
        else
            flare->TransferStreamRead(reader);
        reader.GetCachedReader().EndReading();
    }
    const Matrix4x4f cameraToWorld(Matrix4x4f::kIdentity);
    size_t quads = 0;
    for (const FlareElement& element : flare->GetElements())
    {
        FlareQuad quad;
        if (BuildFlareElementQuad(element, flare->GetTextureLayout(), 1.0f / 64.0f, 1.0f / 64.0f,
                                  Vector3f(1.0f, 0.5f, -10.0f), 0.8f, ColorRGBAf(1, 1, 1, 1), cameraToWorld,
                                  (quads & 1) != 0, quad))
            ++quads;
        float rect[4];
        if (FlareImageRect(flare->GetTextureLayout(), element.m_ImageIndex, 0.0f, 0.0f, rect) &&
            (rect[0] < -1e-6f || rect[2] > 1.0f + 1e-6f || rect[1] < -1e-6f || rect[3] > 1.0f + 1e-6f))
            __builtin_trap(); // an image lies inside the texture
    }
    Object::DeleteInstance(flare);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterFlareClassCallbacks});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    ReadAndBuild<false>(bytes);
    ReadAndBuild<true>(bytes);
    return 0;
}
