// The scene's viewport controller as the scenery reaches it: the cached scene instance, the reading of a
// saved vehicle layout from a text asset and the pooled effects played at a point.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/LiveLookup.h"

namespace TorvoEngine
{
struct TextAsset;
}
struct ContraptionDataset;
namespace TorvoEngine
{
struct Camera;
struct GameObject;
}

struct ViewportController : TorvoEngine::MonoBehaviour
{
    static inline ViewportController* s_instance = nullptr;
    static inline game::AbsentMark s_absent;
    static inline TorvoEngine::Camera* s_worldCamera = nullptr;

    void Ctor() { MonoBehaviour::Ctor(); }
    // The first scene object of this type, cached after the first lookup.
    static ViewportController* get_Instance();
    // A new dataset read from the asset's text as XML; an empty dataset when there is no asset or the
    // XML cannot be read.
    static ContraptionDataset* LoadContraptionDataset(TorvoEngine::TextAsset* layout);
    // The engine's main camera, looked up again when the cached one is not live.
    static TorvoEngine::Camera* get_WorldCamera();
    // The same cached main camera, under the name the level items use.
    static TorvoEngine::Camera* get_Camera() { return get_WorldCamera(); }
    // Plays a pooled copy of the prefab's particle system at the point through the scene's effect pools
    // (the "Effects" object's): a free copy is moved there, rewound and played; otherwise a new copy is
    // made there under the pools' object while the pool is below its limit or the spawn is forced. Nothing
    // plays in a scene without effect pools.
    void SpawnEffect(TorvoEngine::GameObject* prefab, bool force, float x, float y, float z);

    static void RegisterClass(rt::Image* image);
};
