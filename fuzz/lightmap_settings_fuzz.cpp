// Reads arbitrary bytes as a lightmap settings record or a reflection probe's record. The first byte's
// low two bits pick the reader (streamed, byte-swapped streamed, or by the record's type tree, plain or
// swapped) and its bit 2 the record (clear: lightmap settings, set: reflection probe); the record follows.
// The read manager then runs its after-load step, appends its slots as a scene's, and has that scene and
// the first of its mapping's groups removed again: the snapshot must list one texture pair per slot
// throughout, and nothing may read outside the arrays the record brought. A read probe gives its texture
// and the resolution its textures would be made with, which must lie within 16..2048.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/camera/CameraClasses.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"
#include "fuzz/ReadByMode.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
TypeTree* g_tree = nullptr;
TypeTree* g_probeTree = nullptr;
ReflectionProbe* g_probe = nullptr;

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

void CheckSnapshot(const LightmapSettings& settings)
{
    if (settings.GetSharedData().GetLightmapCount() != (int32_t)settings.GetLightmaps().size())
        Fail("the snapshot lost step with the slots");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterCameraClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    LightmapSettings* settings = CreateObjectOfClass<LightmapSettings>();
    g_tree = new TypeTree();
    TypeTreeWriter writer(*g_tree, kNoTransferInstructionFlags);
    settings->TransferTypeTree(writer);
    DestroyObject(settings);
    // The probe lives on a game object (its resolution warning names it) and is read again each time.
    const char* const names[] = {"Transform", "ReflectionProbe", nullptr};
    GameObject* gameObject = CreateGameObject("Fuzz Probe", names);
    g_probe = gameObject != nullptr ? gameObject->QueryComponent<ReflectionProbe>() : nullptr;
    if (g_probe == nullptr)
        Fail("no reflection probe component");
    g_probeTree = new TypeTree();
    TypeTreeWriter probeWriter(*g_probeTree, kNoTransferInstructionFlags);
    g_probe->TransferTypeTree(probeWriter);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    if ((data[0] & 4) != 0)
    {
        fuzz::ReadByMode(data[0], bytes, *g_probeTree, nullptr,
                         [&](auto& reader) { fuzz::ReadObject(*g_probe, reader); });
        g_probe->GetTexture();
        g_probe->GetWorldBounds();
        const int32_t resolution = ClampProbeResolution(*g_probe);
        if (resolution < ReflectionProbe::kMinResolution || resolution > ReflectionProbe::kMaxResolution)
            Fail("a probe resolution outside 16..2048");
        return 0;
    }
    LightmapSettings* settings = CreateObjectOfClass<LightmapSettings>();
    fuzz::ReadByMode(data[0], bytes, *g_tree, nullptr,
                     [&](auto& reader) { fuzz::ReadObject(*settings, reader); });
    settings->AfterLoad(0);
    CheckSnapshot(*settings);
    const std::vector<LightmapData> slots = settings->GetLightmaps();
    settings->AppendLightmaps(1, slots);
    CheckSnapshot(*settings);
    settings->RemoveSceneLightmaps(1);
    CheckSnapshot(*settings);
    if (settings->GetLightmaps().size() != slots.size())
        Fail("the scene's slots did not come out again");
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    mapping.ResetGroups(2);
    mapping.RemoveGroup(0);
    settings->GetLightmapDecodeValues();
    DestroyObject(settings);
    return 0;
}
