/*
 * Drives the canopy from two flags: m_open selects drag and the direction of a transition,
 * m_toggling says whether one is running. Set-up finds the child objects and fixes the two end
 * positions, and the built vehicle then supplies m_canToggle and m_push, so both must come before
 * presses and physics steps. A press only changes m_toggling. PhysicsStep does the rest: it
 * applies drag first and then advances the transition, which flips m_open at its end.
 */
#include "game/vehicle/parts/CanopyPart.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace canopy_part
{
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

// Zero counts as plus, so the result is never 0 and can be used directly as a factor.
float SignOrPlus(float value)
{
    return value < 0.0f ? -1.0f : 1.0f;
}

// Cuts the size and keeps the sign: -75 becomes -60, while 42 passes unchanged.
float Limit(float value)
{
    return std::fabs(value) > CanopyPart::kForceLimit ? SignOrPlus(value) * CanopyPart::kForceLimit : value;
}
} // namespace canopy_part

void CanopyPart::Ctor()
{
    // The part starts open, so its first transition is a closing one.
    m_open = true;
    m_transitionTime = 0.25f;
    m_openScaleX = 1.0f;
    BasePart::Ctor();
}

// Works in the x-y plane, where the z of each cross product gives the side the velocity lies on.
// The signs make both forces oppose the motion. With up (0, 1) and right (1, 0), falling at 6
// gives +36 along up, and falling at 8 gives 64, cut to 60. Moving right at 10 gives 0.5 x 100 =
// 50 with a minus sign, so -50 along right.
TE::Vector2 CanopyPart::DragForces(Vector3 v, Vector3 up, Vector3 right)
{
    const Vector3 n = v.get_normalized();
    const float a = (v * Vector3::Dot(up, n)).get_magnitude();
    const float s = canopy_part::SignOrPlus(Vector3::Cross(v, right).z);
    const float b = (v * Vector3::Dot(right, n)).get_magnitude();
    const float t = canopy_part::SignOrPlus(Vector3::Cross(up, v).z);
    return TE::Vector2{canopy_part::Limit(s * a * a), canopy_part::Limit(t * 0.5f * b * b)};
}

void CanopyPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    m_canopyRoot = FindChildObject(kRootName);
    if (!canopy_part::Alive(m_canopyRoot))
        return;
    if (TE::Transform* canopy = m_canopyRoot->get_transform()->Find(rt::StringNew(kCanopyName)); canopy_part::Alive(canopy))
        m_canopy = canopy->get_gameObject();
    // Both end positions keep the root's own z, so moving between them never changes its depth.
    const float z = m_canopyRoot->get_transform()->get_localPosition().z;
    m_closedPosition = Vector3{0.0f, -0.05f, z};
    m_openPosition = Vector3{0.0f, 0.25f, z};
}

void CanopyPart::OnVehicleBuiltBody()
{
    rt::List<BasePart*>* group = canopy_part::Alive(m_contraption) ? m_contraption->GetConnectedParts(this) : nullptr;
    // A canopy with no other part in its group cannot be started by a press.
    m_canToggle = group != nullptr && group->get_Count() > 1;
    m_push = m_enginePower * 0.25f;
}

// Replaces the open position's height of 0.25 with 0, so later transitions start or end there too.
// m_open and m_elapsed are left as they are.
void CanopyPart::ResetVisual()
{
    if (!canopy_part::Alive(m_canopyRoot))
        return;
    TE::Transform* root = m_canopyRoot->get_transform();
    m_openPosition = Vector3{0.0f, 0.0f, root->get_localPosition().z};
    m_transitionTime = 0.25f;
    m_openScaleX = 1.0f;
    root->set_localPosition(m_openPosition);
    root->set_localScale(Vector3{1.0f, 1.0f, root->get_localScale().z});
}

void CanopyPart::OnPressBody()
{
    // The second test lets a running transition be called off even when m_canToggle is false.
    // Calling off keeps m_elapsed and the half-way pose, so the next press resumes there: stopped
    // at 0.1 of 0.25 s, it goes on from 0.4 of the way.
    if (m_canToggle || m_toggling)
        SetPowered(!m_toggling);
}

// Switches state at once, with no transition, push or sound. StepTransition changes m_open itself
// and does not pass through here.
void CanopyPart::SetOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    if (canopy_part::Alive(m_canopy))
    {
        if (TE::Renderer* renderer = m_canopy->GetComponent<TE::Renderer>(); canopy_part::Alive(renderer))
            renderer->set_enabled(open);
        if (TE::Collider* collider = m_canopy->GetComponent<TE::Collider>(); canopy_part::Alive(collider))
        {
            collider->set_enabled(open);
            collider->set_isTrigger(!open);
        }
    }
    if (canopy_part::Alive(m_canopyRoot))
        m_canopyRoot->get_transform()->set_localPosition(open ? m_openPosition : m_closedPosition);
}

void CanopyPart::PhysicsStep()
{
    // While the flag is off, drag and transition both stand still, and m_elapsed keeps its value.
    if (!canopy_part::Alive(m_contraption) || !m_contraption->get_StateFlag())
        return;
    auto* body = rt::As<TE::Rigidbody>(GetCachedComponent());
    // m_open changes only when a transition ends, so a closing canopy brakes until its last step
    // and an opening one does not brake yet.
    if (m_open && canopy_part::Alive(body))
    {
        TE::Transform* transform = get_transform();
        const Vector3 up = transform->get_up();
        const Vector3 right = transform->get_right();
        const Vector3 at = transform->get_position() + up * kLift;
        const Vector3 v = body->get_velocity() - m_environmentVelocity;
        // Cleared only after the subtraction above has used it, so the same contribution is not
        // counted again in the next step.
        m_environmentVelocity = Vector3{0.0f, 0.0f, 0.0f};
        const TE::Vector2 drag = DragForces(v, up, right);
        body->AddForceAtPosition(up * drag.x, at, TE::ForceMode::Force);
        body->AddForceAtPosition(right * drag.y, at, TE::ForceMode::Force);
    }
    if (m_toggling)
        StepTransition(TE::Time::get_deltaTime());
}

void CanopyPart::StepTransition(float dt)
{
    m_elapsed += dt;
    // Capped at 1 because the last step usually overshoots: 0.26 s of 0.25 s would otherwise carry
    // the scale past its end value.
    const float c = std::min(m_elapsed / m_transitionTime, 1.0f);
    TE::Transform* root = canopy_part::Alive(m_canopyRoot) ? m_canopyRoot->get_transform() : nullptr;
    const float z = root != nullptr ? root->get_localScale().z : 1.0f;
    Vector3 position, scale;
    float push;
    if (m_open)
    {
        position = Vector3::Lerp(m_openPosition, m_closedPosition, c);
        // The cube makes closing start slowly: half-way, d is 0.125, so with an open width of 1
        // the scale is 0.925 wide and 1.125 high. It ends at 0.4 by 2, exactly where opening
        // begins, so the shape does not jump between the two.
        const float d = c * c * c;
        scale = Vector3{0.4f * d + (1.0f - d) * m_openScaleX, 1.0f + d, z};
        push = m_push;
    }
    else
    {
        position = Vector3::Lerp(m_closedPosition, m_openPosition, c);
        // The sixth power holds the canopy narrow for longer: half-way, d is about 0.016 and the
        // width still about 0.41, with most of the spreading near the end.
        const float d = std::pow(c, 6.0f);
        scale = Vector3{d * m_openScaleX + (1.0f - d) * 0.4f, d + (1.0f - d) * 2.0f, z};
        // Opening pushes against the part's up axis with a fifth of the closing push.
        push = m_push * -0.2f;
    }
    if (root != nullptr)
    {
        root->set_localScale(scale);
        // Lowers the root as it stretches: no shift at height 1, 0.45 down at height 2.
        root->set_localPosition(Vector3{position.x, position.y + (scale.y - 1.0f) * -0.45f, position.z});
    }
    if (auto* body = rt::As<TE::Rigidbody>(GetCachedComponent()); canopy_part::Alive(body))
        body->AddForce(get_transform()->get_up() * push, TE::ForceMode::Force);
    // The time must be passed, not just reached. With steps of 0.02 s, a 0.25 s transition ends on
    // the 13th step.
    if (m_elapsed <= m_transitionTime)
        return;
    // Reset here so the next transition starts from its first pose.
    m_elapsed = 0.0f;
    // Kept from before the flip, because the sound depends on the state being left.
    const bool wasOpen = m_open;
    m_open = !m_open;
    m_toggling = false;
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (data != nullptr && !TE::Object::RtIsNull(audio))
        audio->SpawnAudioSourceAt(wasOpen ? data->m_canopyCloseSound : data->m_canopyOpenSound,
                                  get_transform()->get_position());
}

void CanopyPart::RegisterClass(rt::Image* image)
{
    using C = CanopyPart;
    // Methods marked V are registered under the operation's name without the Body ending.
    // PhysicsStep is not registered itself and is reached through FixedUpdate.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private;
    rt::ClassBuilder<C, BasePart>(image, game::kGameNamespace, "CanopyPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_toggling, H)
        .TORVO_RT_FIELD(C, m_push, H)
        .TORVO_RT_FIELD(C, m_canopyRoot, H)
        .TORVO_RT_FIELD(C, m_canopy, H)
        .TORVO_RT_FIELD(C, m_open, H)
        .TORVO_RT_FIELD(C, m_elapsed, H)
        .TORVO_RT_FIELD(C, m_transitionTime, Pub)
        .TORVO_RT_FIELD(C, m_closedPosition, H)
        .TORVO_RT_FIELD(C, m_openPosition, H)
        .TORVO_RT_FIELD(C, m_canToggle, H)
        .TORVO_RT_FIELD(C, m_openScaleX, Pub)
        .constructor<&C::Ctor>()
        .method<&C::InitializeComponentBody>("InitializeComponent", V)
        .method<&C::OnVehicleBuiltBody>("OnVehicleBuilt", V)
        .method<&C::OnPressBody>("OnPress", V)
        .method<&C::SetPoweredBody>("SetPowered", V)
        .method<&C::CanBeActivatedBody>("CanBeActivated", V)
        .method<&C::IsActiveBody>("IsActive", V)
        .method<&C::IsToggleBody>("IsToggle", V)
        .TORVO_RT_METHOD(C, ResetVisual)
        .TORVO_RT_METHOD(C, NextRotation)
        .TORVO_RT_METHOD(C, SetOpen)
        .TORVO_RT_METHOD(C, SetToggling)
        .TORVO_RT_METHOD(C, get_IsOpen)
        .TORVO_RT_METHOD(C, get_IsToggling)
        .TORVO_RT_METHOD(C, FixedUpdate)
        .TORVO_RT_METHOD(C, StepTransition);
}
