// Reads arbitrary bytes as a light-probe asset, then walks it. The first byte picks the reader (streamed,
// byte-swapped streamed, or by the asset's type tree, plain or swapped); the next two (little-endian)
// give the record's length and the record follows; every 16 bytes after it are one walk: a start cell
// (int32) and a position (three floats). A walk ends in a cell of the asset or in none (-1, and then the
// lighting is zero); it never reads outside the asset's arrays.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/camera/CameraClasses.h"
#include "engine/camera/LightProbes.h"
#include "engine/objects/DestroyObject.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"
#include "fuzz/ReadByMode.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;
TypeTree* g_tree = nullptr;

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterCameraClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    LightProbes* probes = CreateObjectOfClass<LightProbes>();
    g_tree = new TypeTree();
    TypeTreeWriter writer(*g_tree, kNoTransferInstructionFlags);
    probes->TransferTypeTree(writer);
    DestroyObject(probes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    const size_t length = std::min<size_t>((size_t)data[1] | ((size_t)data[2] << 8), size - 3);
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 3, data + 3 + length);
    LightProbes* probes = CreateObjectOfClass<LightProbes>();
    fuzz::ReadByMode(mode, bytes, *g_tree, nullptr, [&](auto& reader) { fuzz::ReadObject(*probes, reader); });
    LightProbeContext context;
    probes->FillContext(context);
    const int32_t cells = (int32_t)probes->GetData().tetrahedra.size();
    for (size_t at = 3 + length; at + 16 <= size; at += 16)
    {
        int32_t hint;
        float position[3];
        std::memcpy(&hint, data + at, 4);
        std::memcpy(position, data + at + 4, 12);
        LightProbeWeights weights;
        GetLightProbeWeights(context, Vector3f(position[0], position[1], position[2]), hint, weights);
        if (weights.tetIndex < -1 || weights.tetIndex >= cells || (context.HasTetrahedra() && (hint < 0 || hint >= cells)))
            Fail("the walk left the cells");
        SphericalHarmonicsL2 sh;
        InterpolateLightProbeCoefficients(context, weights, sh);
        if (weights.tetIndex == -1)
            for (float f : sh.sh)
                if (f != 0.0f)
                    Fail("no cell but lighting");
        const int32_t light = 0;
        InterpolateLightProbeOcclusion(context, weights, &light);
    }
    DestroyObject(probes);
    return 0;
}
