/*
 * Counts taps on one object down to zero and then collects it. Start removes the object when its
 * stored flag is already set and otherwise finds the camera. Update turns a new touch into a ray
 * from that camera and lowers the count on a hit, and the last hit runs Collect, which stores the
 * flag Start reads on the next load.
 */
#include "game/level/pickups/HiddenPartPickup.h"

#include <cfloat>
#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void HiddenPartPickup::Ctor()
{
    GameBehaviour::Ctor();
    // Pickups left on the default key share one flag: collecting one removes them all on the next
    // load, so each needs a key of its own.
    m_progressKey = rt::StringNew(kDefaultKey);
    m_tapsNeeded = 3;
}

void HiddenPartPickup::Start()
{
    if (GameProgress::GetBool(m_progressKey, false, 1, nullptr))
    {
        TE::Object::Destroy(get_gameObject());
        return;
    }
    if (!TE::Object::op_Implicit(m_camera))
        m_camera = GameBehaviour::get_MainCamera();
}

void HiddenPartPickup::Update()
{
    if (!TE::Object::op_Implicit(m_camera))
        return;
    // Only the last touch that began this frame counts: two fingers landing together are one tap.
    bool began = false;
    TE::Vector2 at{};
    const int32_t count = TE::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const TE::Touch touch = TE::Input::GetTouch(i);
        if (touch.get_phase() == TE::TouchPhase::Began)
        {
            began = true;
            at = touch.get_position();
        }
    }
    if (!began)
        return;
    // The mask has one bit for the layer: layer 8 gives 1 << 8 = 256. A negative index cannot be
    // shifted, so the mask becomes 0 and the ray meets nothing.
    const int32_t layer = vehicle::physics::NameToLayer(kTapLayer);
    TE::RaycastHit hit{};
    if (!TE::Physics::Raycast(m_camera->ScreenPointToRay(TE::Vector3{at.x, at.y, 0.0f}), hit, FLT_MAX,
                              layer >= 0 ? 1 << layer : 0))
        return;
    TE::Transform* hitTransform = hit.get_transform();
    // The ray may meet another pickup on the same layer; the tap counts for the one whose own
    // transform was hit.
    if (!TE::Object::op_Implicit(hitTransform) || hitTransform != get_transform())
        return;
    if (auto* animation = rt::As<TE::Animation>(m_tapAnimation); TE::Object::op_Implicit(animation))
        animation->Play();
    m_tapsNeeded -= 1;
    // From 3 the count goes 2, 1, 0 and the third tap collects. Later taps still reach the
    // collider but make the count negative, so Collect does not run twice.
    if (m_tapsNeeded == 0)
        Collect();
}

void HiddenPartPickup::Collect()
{
    GameProgress::SetBool(m_progressKey, true, 1);
    TE::Debug::Log(rt::StringNew((rt::StringToUtf8(m_progressKey) + kLogSuffix).c_str()));
    if (TE::Object::op_Implicit(m_customPart))
        CollectibleProgress::Unlock(m_customPart, rt::StringNew(kUnlockSource));
    if (auto* particles = rt::As<TE::ParticleSystem>(m_collectParticles); TE::Object::op_Implicit(particles))
        particles->Emit(kCollectParticles);
    // The true also takes in renderers on inactive children, which would otherwise show if
    // switched on later.
    for (TE::Renderer* renderer : *get_gameObject()->GetComponentsInChildren<TE::Renderer>(true))
        renderer->set_enabled(false);
}

void HiddenPartPickup::RegisterClass(rt::Image* image)
{
    using H = HiddenPartPickup;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<H, GameBehaviour>(image, game::kGameNamespace, "HiddenPartPickup", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(H, m_progressKey, P)
        .TORVO_RT_FIELD(H, m_tapsNeeded, P)
        .TORVO_RT_FIELD(H, m_customPart, P)
        .TORVO_RT_FIELD(H, m_tapAnimation, P)
        .TORVO_RT_FIELD(H, m_collectParticles, P)
        .TORVO_RT_FIELD(H, m_camera, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, Start)
        .TORVO_RT_METHOD(H, Update)
        .TORVO_RT_METHOD(H, Collect);
}
