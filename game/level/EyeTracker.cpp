/*
 * Each frame, Update settles on one look vector, from the pointer or from a fixed target, and
 * ApplyLook turns it into a position and scale for each pupil. Both are computed afresh from the
 * rest positions that Start records, so errors do not build up from frame to frame.
 */
#include "game/level/EyeTracker.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameConstants.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Quaternion;
using TE::Vector3;

void EyeTracker::Eye::Ctor()
{
    m_depth = 1.0f;
    m_scaleInfluence = TE::Vector2{1.0f, 1.0f};
}

void EyeTracker::Ctor()
{
    MonoBehaviour::Ctor();
    m_lookGain = 0.2f;
    m_eyeDepth = -0.5f;
    m_eyes = rt::NewObject<rt::List<Eye*>>();
}

void EyeTracker::Start()
{
    // A repeated Start must not record again: by then the pupils have moved, and their shifted
    // positions would become the rest positions.
    if (m_started)
        return;
    m_started = true;
    for (Eye* eye : *m_eyes)
        if (eye != nullptr && TE::Object::op_Implicit(eye->m_pupil))
            eye->m_rest = eye->m_pupil->get_transform()->get_localPosition();
    // A target set before the first Start is dropped here.
    m_hasFixedTarget = false;
}

// The value is a look direction in world axes, not a point: Update hands it to ApplyLook
// unchanged.
void EyeTracker::SetLookTarget(Vector3 target)
{
    if (m_followPointer)
        return;
    m_fixedTarget = target;
    m_hasFixedTarget = true;
}

// Factors multiply up over calls. Only the z at which pupils are placed changes; the turn uses
// m_depth. Call it after Start, which overwrites m_rest.
void EyeTracker::ScaleDepth(float factor)
{
    for (Eye* eye : *m_eyes)
        if (eye != nullptr)
            eye->m_rest.z *= factor;
}

void EyeTracker::Update()
{
    rt::Frame frame;
    if (m_followPointer)
    {
        TE::Camera* camera = nullptr;
        if (TE::GameObject* tagged = TE::GameObject::FindWithTag(rt::StringNew(kPointerCameraTag));
            TE::Object::op_Implicit(tagged))
            camera = tagged->GetComponent<TE::Camera>();
        if (!TE::Object::op_Implicit(camera))
            camera = InputLockRegistry::FindGuiCamera();
        // Without a camera the last look vector stays in force.
        if (TE::Object::op_Implicit(camera))
        {
            const Vector3 world = camera->ScreenToWorldPoint(TE::Input::get_mousePosition());
            const Vector3 d = world - get_transform()->get_position();
            // An offset of (2, 1, 7) gives (0.6, 0.3, 0).
            m_look = Vector3{d.x, d.y, 0.0f} * kPointerWeight;
        }
    }
    // Applied last, so a target set earlier still wins if pointer following is switched on later.
    if (m_hasFixedTarget)
        m_look = m_fixedTarget;
    ApplyLook(m_look);
}

void EyeTracker::ApplyLook(Vector3 look)
{
    Vector3 local = Quaternion::Inverse(get_transform()->get_rotation()) * look;
    // Limits the turn: with the default gain 0.2 and depth -0.5, a look of length 1 tilts by
    // atan(0.4), about 22 degrees.
    if (local.get_sqrMagnitude() > 1.0f)
        local = local.get_normalized();
    const Vector3 v = local * m_lookGain;
    const Vector3 direction = Vector3{v.x, v.y, m_eyeDepth}.get_normalized();
    const Quaternion turn = Quaternion::FromToRotation(Vector3{0.0f, 0.0f, m_eyeDepth}, direction);
    for (Eye* eye : *m_eyes)
    {
        if (eye == nullptr || !TE::Object::op_Implicit(eye->m_pupil))
            continue;
        const Vector3 r{eye->m_rest.x, eye->m_rest.y, eye->m_depth};
        const Vector3 turned = turn * r;
        const Quaternion q = Quaternion::FromToRotation(r, turned);
        // How much of each axis remains visible after the turn: 22 degrees about y gives sx of
        // about 0.93 and leaves sy at 1.
        const float sx = (q * Vector3{1.0f, 0.0f, 0.0f}).x;
        const float sy = (q * Vector3{0.0f, 1.0f, 0.0f}).y;
        const float x = eye->m_lockX ? eye->m_rest.x : turned.x;
        const float kx = eye->m_lockX ? 1.0f : sx;
        const float y = eye->m_lockY ? eye->m_rest.y : turned.y;
        const float ky = eye->m_lockY ? 1.0f : sy;
        TE::Transform* pupil = eye->m_pupil->get_transform();
        // The rest z is kept, so turning never changes the pupil's depth.
        pupil->set_localPosition(Vector3{x, y, eye->m_rest.z});
        const TE::Vector2 influence = eye->m_scaleInfluence;
        // Influence blends between no squash and full squash: 0.93 at influence 0.5 gives 0.965.
        // The scale is set outright, so a pupil's own initial scale is not preserved.
        pupil->set_localScale(
            Vector3{kx * influence.x + (1.0f - influence.x), ky * influence.y + (1.0f - influence.y), 1.0f});
    }
}

void EyeTracker::RegisterClass(rt::Image* image)
{
    using E = EyeTracker;
    using Y = EyeTracker::Eye;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // Run-time state, kept out of serialized data; Start records m_rest anew.
    constexpr uint32_t Kept = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t Serial = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    rt::ClassBuilder<E, TE::MonoBehaviour>(image, game::kGameNamespace, "EyeTracker", Serial)
        .TORVO_RT_FIELD(E, m_followPointer, P)
        .TORVO_RT_FIELD(E, m_lookGain, P)
        .TORVO_RT_FIELD(E, m_eyeDepth, P)
        .TORVO_RT_FIELD(E, m_eyes, P)
        .TORVO_RT_FIELD(E, m_look, Kept)
        .TORVO_RT_FIELD(E, m_fixedTarget, Kept)
        .TORVO_RT_FIELD(E, m_hasFixedTarget, Kept)
        .TORVO_RT_FIELD(E, m_started, Kept)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, Start)
        .TORVO_RT_METHOD(E, SetLookTarget)
        .TORVO_RT_METHOD(E, ScaleDepth)
        .TORVO_RT_METHOD(E, Update)
        .TORVO_RT_METHOD(E, ApplyLook);
    rt::ClassBuilder<Y>(image, game::kGameNamespace, "Eye", Serial)
        .nestedIn<E>()
        .TORVO_RT_FIELD(Y, m_lockX, P)
        .TORVO_RT_FIELD(Y, m_lockY, P)
        .TORVO_RT_FIELD(Y, m_pupil, P)
        .TORVO_RT_FIELD(Y, m_depth, P)
        .TORVO_RT_FIELD(Y, m_scaleInfluence, P)
        .TORVO_RT_FIELD(Y, m_rest, Kept)
        .constructor<&Y::Ctor>();
}
