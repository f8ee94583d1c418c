/*
 * Hangs an item from a pivot, watches for new touches and removes the item once one hits it. Awake
 * prepares the motion component and its pivot, Update turns a touch into a ray each frame, and
 * Collect plays the feedback before destroying the object. Each item casts its own ray and reacts
 * only when the hit is its own transform.
 */
#include "game/ui/screens/TapCollectible.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/ViewportController.h"
#include "game/level/HangingMotion.h"
#include "game/ui/GameData.h"
#include "game/ui/LayerUtil.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void TapCollectible::Awake()
{
    m_motion = get_gameObject()->AddComponent<HangingMotion>();
    m_motion->m_value = m_motionValue;
    m_motion->m_offset = TE::Vector3{0.0f, -0.5f, 1.1f};
    if (!TE::Object::op_Implicit(m_pivot))
    {
        auto* pivot = rt::NewObject<TE::GameObject>(rt::StringNew(kPivotName));
        // The parent is set before the local position, so the -2.5 is measured in the item's
        // space; parenting afterwards would recompute the local position.
        pivot->get_transform()->set_parent(get_transform());
        pivot->get_transform()->set_localPosition(TE::Vector3{0.0f, -2.5f, 0.0f});
        m_pivot = pivot->get_transform();
    }
    m_motion->m_pivot = m_pivot;
    // The anchor is the item's position seen from the pivot, with the height dropped. For an
    // unrotated, unscaled item with the pivot made above, the point is (0, 2.5, 0) and the anchor
    // (0, 0, 0).
    const TE::Vector3 p = m_pivot->InverseTransformPoint(get_transform()->get_position());
    m_motion->m_anchor = TE::Vector3{p.x, 0.0f, p.z};
}

void TapCollectible::Update()
{
    TE::Camera* camera = ViewportController::get_Camera();
    if (!TE::Object::op_Implicit(camera))
        return;
    bool began = false;
    TE::Vector2 at{};
    const int32_t count = TE::Input::get_touchCount();
    // A later touch overwrites an earlier one: if touches 0 and 2 both began this frame, the
    // position of touch 2 is used.
    for (int32_t i = 0; i < count; ++i)
    {
        const TE::Touch touch = TE::Input::GetTouch(i);
        if (touch.m_Phase == TE::TouchPhase::Began)
        {
            began = true;
            at = touch.m_Position;
        }
    }
    if (!began)
        return;
    const TE::Ray ray = camera->ScreenPointToRay(TE::Vector3{at.x, at.y, 0.0f});
    TE::RaycastHit hit{};
    // Turns the layer's number into a one-bit mask, for example layer 9 into 512, so objects on
    // other layers cannot block the ray.
    const int32_t mask = 1 << TE::LayerMask::NameToLayer(rt::StringNew(kLayerName));
    // The distance is the largest finite float, in effect no limit. The ray reports the nearest
    // hit, so an item behind another on this layer is not collected.
    if (TE::Physics::Raycast(ray, hit, 3.4028235e38f, mask) && hit.get_transform() == get_transform())
        Collect();
}

void TapCollectible::Collect()
{
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    TE::Camera* main = TE::Camera::get_main();
    // The sound is attached to the main camera rather than to the item, which is destroyed below.
    // Sound and effect are independent: a missing one does not stop the other or the removal.
    if (data != nullptr && TE::Object::op_Implicit(audio) && TE::Object::op_Implicit(main))
        audio->SpawnOneShotAttached(data->m_collectSound, main->get_transform());
    if (data != nullptr && TE::Object::op_Implicit(data->m_collectEffect))
    {
        auto* effect = rt::As<TE::GameObject>(TE::Object::Instantiate(data->m_collectEffect));
        if (auto* particles = TE::Deref(effect)->GetComponent<TE::ParticleSystem>();
            TE::Object::op_Implicit(particles))
        {
            // Position and layer are copied from the item before Play, so the particles start in
            // its place and on its layer.
            particles->get_transform()->set_position(get_transform()->get_position());
            LayerUtil::SetLayerRecursive(particles->get_gameObject(), get_gameObject()->get_layer(), true);
            particles->Play();
        }
    }
    TE::Object::Destroy(get_gameObject());
}

void TapCollectible::RegisterClass(rt::Image* image)
{
    using T = TapCollectible;
    rt::ClassBuilder<T, GameBehaviour>(image, game::kGameNamespace, "TapCollectible", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_motionValue, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_pivot, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_motion, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Awake)
        .TORVO_RT_METHOD(T, Update)
        .TORVO_RT_METHOD(T, Collect);
}
