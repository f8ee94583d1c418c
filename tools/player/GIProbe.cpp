#include "tools/player/GIProbe.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Light.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/utilities/Hash.h"
#include "engine/gi/EnlightenRuntimeManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/shaders/Material.h"
#include "engine/textures/Texture2D.h"
#include "platform/gikit/UpdateManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

// The decoded RGBM value (range 8) of the atlas texel, green channel.
float DecodeTexel(Texture2D& atlas, int32_t x, int32_t y)
{
    ImageView view;
    if (!atlas.GetWritableImageView(0, 0, &view) || !view.data || x >= view.width || y >= view.height)
        return -1.0f;
    const uint8_t* texel = view.data + size_t(y) * size_t(view.rowBytes) + size_t(x) * 4;
    return float(texel[1]) / 255.0f * float(texel[3]) / 255.0f * Enlighten::kRgbmRange;
}

unsigned long long AtlasHash(Texture2D& atlas)
{
    ImageView view;
    if (!atlas.GetWritableImageView(0, 0, &view) || !view.data)
        return 0;
    uint64_t h1 = 0, h2 = 0;
    SpookyHash128(view.data, size_t(view.rowBytes) * size_t(view.height), &h1, &h2);
    return h1;
}

struct GIProbe : TE::MonoBehaviour
{
    static inline int s_Frames = 0;
    static inline Vector3f s_LightHome{0, 0, 0};

    void Ctor() { MonoBehaviour::Ctor(); }

    void Update()
    {
        ++s_Frames;
        // TORVO_GI_THREADS asks for that many GI solver threads: the CPU share that gives them on this
        // machine goes to the lightmap settings, and the runtime rebuilds its update manager.
        if (s_Frames == 1)
            if (const char* threads = std::getenv("TORVO_GI_THREADS"))
                if (LightmapSettings* settings = GetLightmapSettingsPtr())
                {
                    const int wanted = std::atoi(threads);
                    const int processors = GetProcessorCount();
                    settings->SetRuntimeCPUUsage(wanted <= 1 ? 0 : (wanted * 100 + processors - 1) / processors);
                }
        gi::EnlightenRuntimeManager* manager = gi::GetEnlightenRuntimeManager();
        LightmapSettings* settings = GetLightmapSettingsPtr();
        if (!manager || !manager->GetUpdateManager() || !settings)
            return;
        const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        int bound = 0;
        Texture2D* atlas = nullptr;
        for (const EnlightenRendererInformation& record : mapping.m_Renderers)
        {
            if (record.systemId < 0 || size_t(record.systemId) >= mapping.m_Systems.size())
                continue;
            Hash128 dataHash;
            std::memcpy(dataHash.bytes, mapping.m_Systems[size_t(record.systemId)].radiositySystemHash.bytes, 16);
            atlas = manager->FindSystemAtlasTexture(dataHash, 0);
            ::Object* object = ::Object::IDToPointer(record.renderer);
            BaseRenderer* renderer = object ? LookUpLightmapRenderer(*object) : nullptr;
            ::Material* material =
                renderer ? dynamic_instanceID_cast<::Material>(::Object::IDToPointer(renderer->GetMaterialID(0))) : nullptr;
            if (!atlas || !material)
                continue;
            // The shader decodes each texel before it mixes them: it reads exact texels.
            if (atlas->GetSettings().m_FilterMode != 0)
                atlas->SetFilterMode(0);
            material->SetTexture(FastPropertyName("_MainTex"), atlas->GetInstanceID());
            ++bound;
        }
        // Each frame's GI update (before the scripts) queued one solve: waiting for it here makes the
        // frame count fix what the next frame shows, whatever the threads.
        Enlighten::MultithreadCpuUpdateManager* kit = manager->GetUpdateManager();
        for (int i = 0; i < 5000 && kit->IsBusy(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        MoveLight();
        // Once the light has swung toward +x, the wall's right side is the brighter one.
        if ((s_Frames == 20 || s_Frames == 100) && atlas)
            std::printf("GIProbe: frame %d: wall left %.3f, wall right %.3f\n", s_Frames, DecodeTexel(*atlas, 18, 8),
                        DecodeTexel(*atlas, 29, 8));
        if (s_Frames == 20 && atlas)
        {
            const std::vector<SphericalHarmonicsL2>& probes = manager->GetProbeOutput();
            std::printf("GIProbe: frame 20: %zu systems, %d renderers bound, %d GI threads, wall %.3f, floor by "
                        "the wall %.3f, floor far %.3f, atlas hash %016llx, %zu probes, first probe's ambient %.3f\n",
                        mapping.m_Systems.size(), bound, manager->GetWorkerThreadCount(), DecodeTexel(*atlas, 24, 8),
                        DecodeTexel(*atlas, 8, 15), DecodeTexel(*atlas, 8, 0), AtlasHash(*atlas), probes.size(),
                        probes.empty() ? 0.0 : double(probes[0].sh[0]));
        }
    }

    // From the second second on, the first light swings from side to side along the wall (the bounce on
    // the floor follows it); the headless checks end before.
    static void MoveLight()
    {
        LightManager* lights = GetLightManagerPtr();
        Light* light = lights ? lights->First() : nullptr;
        GameObject* go = light ? light->GetGameObjectPtr() : nullptr;
        Transform* transform = go ? go->GetTransform() : nullptr;
        if (!transform)
            return;
        if (s_Frames == 1)
            s_LightHome = transform->GetPosition();
        if (s_Frames <= 60)
            return;
        const float t = float(s_Frames - 60) / 60.0f;
        transform->SetPosition(s_LightHome + Vector3f(1.5f * std::sin(t), 0, 0));
    }
};
} // namespace

void RegisterGIProbe(rt::Image* image)
{
    rt::ClassBuilder<GIProbe, TE::MonoBehaviour>(image, "Demo", "GIProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(GIProbe, Update);
}
