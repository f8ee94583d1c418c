/*
 * Gives callers shared access to scene-wide objects, looking each up on first use and keeping it
 * in a static. Both cached pointers are tested on every call, because the statics can outlast the
 * objects they point to. Dataset loading and effect spawning keep no state here and work from
 * their arguments and the current effect manager.
 */
#include "game/flow/ViewportController.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameConstants.h"
#include "game/flow/EffectManager.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "platform/runtime/ClassBuilder.h"

ViewportController* ViewportController::get_Instance()
{
    // A failed lookup leaves the cache null, so callers must expect null and a later call comes
    // through here again.
    if (TorvoEngine::Object::RtIsNull(s_instance))
        s_instance = game::FindLiveObject<ViewportController>(s_absent);
    return s_instance;
}

ContraptionDataset* ViewportController::LoadContraptionDataset(TorvoEngine::TextAsset* layout)
{
    // Callers get an empty dataset here instead of null, so they need no special case for a
    // missing layout.
    if (TorvoEngine::Object::RtIsNull(layout))
        return rt::NewObject<ContraptionDataset>();
    return ContraptionDataset::FromXml(layout->get_text());
}

TorvoEngine::Camera* ViewportController::get_WorldCamera()
{
    if (!TorvoEngine::Object::op_Implicit(s_worldCamera))
        s_worldCamera = TorvoEngine::Camera::get_main();
    return s_worldCamera;
}

void ViewportController::SpawnEffect(TorvoEngine::GameObject* prefab, bool force, float x, float y, float z)
{
    // The manager is fetched anew for each effect. The cast yields null for another type, so the
    // test below covers both a wrong and a missing manager.
    auto* pools = rt::As<EffectManager>(GameBehaviour::get_EffectManager());
    if (TorvoEngine::Object::op_Implicit(pools))
        pools->SpawnObject(prefab, force, x, y, z);
}

void ViewportController::RegisterClass(rt::Image* image)
{
    using V = ViewportController;
    // These flags mark the accessors as static; SpawnEffect is registered without them because it
    // is called on an instance.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<V, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "ViewportController",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(V, s_instance, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(V, s_worldCamera, rt::FieldAttr::Private)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, get_Instance, S)
        .TORVO_RT_METHOD(V, LoadContraptionDataset, S)
        .TORVO_RT_METHOD(V, get_WorldCamera, S)
        .TORVO_RT_METHOD(V, get_Camera, S)
        .TORVO_RT_METHOD(V, SpawnEffect);
}
