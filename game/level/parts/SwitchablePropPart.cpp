/*
 * Implements the vehicle parts that hold an on/off state or act when the level starts, and
 * registers their classes with the runtime. SwitchablePropPart keeps m_on, its two visuals and the
 * PropController of its object in step; the latching and director parts build on that state, while
 * the pulsing light listens to the prop's events instead. HopperPart stands apart: UpdatePower
 * turns the vehicle's power into a period and a force, and PhysicsStep spends both in the fixed
 * steps. InitializeComponent must run before a toggle or level start can reach the prop, since
 * SwitchablePropPart and LatchingPropPart look it up there.
 */
#include "game/level/parts/SwitchablePropPart.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelPropDirector.h"
#include "game/level/PropController.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

// Shows the visual that fits the current m_on. The prop is only looked up here and hears of the
// state at the first ToggleBody; LatchingPropPart, by contrast, tells its prop at once. Without a
// PropController on the object the later calls to it are skipped.
void SwitchablePropPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    Deref(m_onVisual)->SetActive(m_on);
    Deref(m_offVisual)->SetActive(!m_on);
    m_prop = GetComponent<PropController>();
}

// m_on flips first because everything after it reads the new value: starting from false, the call
// shows the on visual, hides the off visual and passes true to the prop.
void SwitchablePropPart::ToggleBody()
{
    m_on = !m_on;
    Deref(m_onVisual)->SetActive(m_on);
    Deref(m_offVisual)->SetActive(!m_on);
    if (IsLive(m_prop))
        m_prop->SetActiveState(m_on);
    // A sleeping rigid body is not simulated, so it is woken to react to the change. If the cached
    // component is no Rigidbody, this step is skipped.
    if (auto* body = rt::As<Rigidbody>(GetCachedComponent()); IsLive(body))
        body->WakeUp();
}

// Ties the pulse to the prop's events rather than to ToggleBody, so it follows the prop whoever
// switches it. The prop is looked up here if InitializeComponent has not yet found it; with no
// prop nothing is subscribed.
void PulsingLightPart::Awake()
{
    if (!IsLive(m_prop))
        m_prop = GetComponent<PropController>();
    if (!IsLive(m_prop))
        return;
    rt::EventAdd(m_prop->m_onDeactivated, rt::NewDelegate<GameAction, &PulsingLightPart::StopPulse>(this));
    rt::EventAdd(m_prop->m_onActivated, rt::NewDelegate<GameAction, &PulsingLightPart::StartPulse>(this));
}

// Undoes the subscriptions of Awake, so that the prop does not call into a destroyed part. The
// delegates are built anew with the same target and method, so both lists must be kept alike. If
// the prop is already gone there is nothing to detach from.
void PulsingLightPart::OnDestroy()
{
    if (!IsLive(m_prop))
        return;
    rt::EventRemove(m_prop->m_onDeactivated, rt::NewDelegate<GameAction, &PulsingLightPart::StopPulse>(this));
    rt::EventRemove(m_prop->m_onActivated, rt::NewDelegate<GameAction, &PulsingLightPart::StartPulse>(this));
}

// Takes the radius afresh at each activation, so a changed m_activeRadius counts from the next
// switch-on. If the prop is gone, the last base size stays in use.
void PulsingLightPart::StartPulse()
{
    m_pulsing = true;
    m_baseSize = IsLive(m_prop) ? m_prop->m_activeRadius : m_baseSize;
    // A target that was set beforehand wins; the prop's main bone is only the fallback. Without
    // either, Update does nothing.
    if (!IsLive(m_target) && IsLive(m_prop))
        m_target = m_prop->m_mainBone;
    if (!IsLive(m_sphereCollider))
        m_sphereCollider = get_gameObject()->GetComponentInChildren<SphereCollider>();
}

void PulsingLightPart::StopPulse()
{
    m_pulsing = false;
}

// Runs the base's update in every frame, then resizes the light only between StartPulse and
// StopPulse.
void PulsingLightPart::Update()
{
    BasePart::Update();
    if (!m_pulsing || !IsLive(m_target))
        return;
    const float t = Time::get_realtimeSinceStartup();
    // Each sine lies between -1 and 1, so the product never leaves that range: with a base size of
    // 2 and an amplitude of 0.2 the size stays between 1.8 and 2.2. Two different frequencies make
    // the swing uneven instead of a plain wave.
    const float c = std::sin(t * m_frequencyA) * std::sin(t * m_frequencyB) * m_amplitude;
    const float size = m_baseSize + c;
    // The collider below gets the same number as the scale, which keeps the visible light and its
    // trigger size moving together.
    m_target->set_localScale(Vector3{size, size, m_target->get_localScale().z});
    if (IsLive(m_sphereCollider))
        m_sphereCollider->set_radius(size);
}

// Names SwitchablePropPart as the base and lists no virtual methods, so set-up, press and toggle
// are inherited from there. The engine finds Awake, OnDestroy and Update through the names given
// here.
void PulsingLightPart::RegisterClass(rt::Image* image)
{
    using P = PulsingLightPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private;
    rt::ClassBuilder<P, SwitchablePropPart>(image, game::kGameNamespace, "PulsingLightPart",
                                            rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_frequencyA, F)
        .TORVO_RT_FIELD(P, m_frequencyB, F)
        .TORVO_RT_FIELD(P, m_amplitude, F)
        .TORVO_RT_FIELD(P, m_baseSize, H)
        .TORVO_RT_FIELD(P, m_pulsing, H)
        .TORVO_RT_FIELD(P, m_target, F)
        .TORVO_RT_FIELD(P, m_sphereCollider, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, StartPulse)
        .TORVO_RT_METHOD(P, StopPulse)
        .TORVO_RT_METHOD(P, Update);
}

// Gives a period and a width that hold until UpdatePower replaces them once the vehicle is built.
// The first phase is a rising one.
void HopperPart::Ctor()
{
    m_rising = true;
    m_period = 0.25f;
    m_restWidth = 1.0f;
    BasePart::Ctor();
}

// Finds the spring and fixes the two ends of its travel, which share x and y for all hoppers and
// keep the spring's own depth z. A part without the child still works: m_spring is null, z is 0,
// and the later steps move nothing but the body.
void HopperPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    Transform* spring = get_transform()->Find(rt::StringNew(kSpringChild));
    m_spring = IsLive(spring) ? spring->get_gameObject() : nullptr;
    const float z = IsLive(spring) ? spring->get_localPosition().z : 0.0f;
    m_lowPosition = Vector3{0.0f, kLowOffset, z};
    m_highPosition = Vector3{0.0f, kHighOffset, z};
}

// Turns the vehicle's power factor into the length of a phase and the size of the push. It has to
// run again whenever the power or the group changes, because PhysicsStep reads only the stored
// results.
void HopperPart::UpdatePower()
{
    Contraption* vehicle = get_Contraption();
    float p = IsLive(vehicle) ? vehicle->GetPowerFactor(this) : 0.0f;
    // Taken before the damping below, though the sign would be the same after it. TogglePressed
    // uses it to refuse switching on a part without power.
    m_powered = p > 0.0f;
    // Power above 1 counts less than in proportion: a factor of 16 becomes 8, which gives a period
    // of 1/56 s instead of 1/112 s. Factors up to 1 are left as they are.
    if (p > 1.0f)
        p = std::pow(p, 0.75f);
    const bool group = IsLive(vehicle) && vehicle->GetGroupFlag(m_assignedIndex);
    const float z = IsLive(m_spring) ? m_spring->get_transform()->get_localPosition().z : m_highPosition.z;
    m_highPosition = Vector3{0.0f, kHighOffset, z};
    // IEEE division: no power gives an infinite period, and the phase never ends.
    m_period = 1.0f / (p * 7.0f);
    m_restWidth = 1.1f;
    // A set group flag gives the full force and a clear one half of it: at p = 1 and a setting of
    // 100 that is 100 or 50.
    m_force = (group ? p : p * 0.5f) * m_forceSetting;
}

// Puts the spring back to the start of the current phase. In a rising phase the scale and the
// phase time start over too; in a falling one only the position changes, and the time already
// spent still counts.
void HopperPart::ResetVisual()
{
    if (!IsLive(m_spring))
        return;
    Transform* t = m_spring->get_transform();
    if (m_rising)
    {
        t->set_localPosition(m_highPosition);
        t->set_localScale(Vector3{m_restWidth, 1.0f, t->get_localScale().z});
        m_phaseTime = 0.0f;
    }
    else
        t->set_localPosition(m_lowPosition);
}

// Does one fixed step in two parts: the drag, then the pulse with its spring movement. Nothing
// happens until the vehicle's state flag is set.
void HopperPart::PhysicsStep(float dt)
{
    Contraption* vehicle = get_Contraption();
    if (!IsLive(vehicle) || !vehicle->get_StateFlag())
        return;
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    Transform* own = get_transform();
    const Vector3 up = own->get_up();
    // The drag stands before the m_enabled test, so a switched-off part whose phase is rising
    // still brakes.
    if (m_rising && IsLive(body))
    {
        const Vector3 right = own->get_right();
        const Vector3 point = own->get_position() + up * kDragHeight;
        // The environment's velocity is taken off so that drag acts on motion relative to it. It
        // is cleared right after use, so each contribution counts for a single rising step.
        const Vector3 v = body->get_velocity() - m_environmentVelocity;
        m_environmentVelocity = Vector3{};
        const float alongUp = Vector3::Dot(v, up);
        const float a = std::fabs(alongUp);
        // The square loses the sign, so it is put back against the motion: 5 up gives -25, 5 down
        // gives 25, and 8 up gives -64, held at -60.
        const float f = std::clamp(alongUp > 0.0f ? -a * a : a * a, -kDragLimit, kDragLimit);
        body->AddForceAtPosition(up * f, point, ForceMode::Force);
        const float alongRight = Vector3::Dot(v, right);
        const float b = std::fabs(alongRight);
        // Sideways drag is half as strong: a speed of 8 gives 32, and the limit is reached only
        // near 11.
        const float g = std::clamp(0.5f * (alongRight > 0.0f ? -b * b : b * b), -kDragLimit, kDragLimit);
        body->AddForceAtPosition(right * g, point, ForceMode::Force);
    }
    if (!m_enabled)
        return;
    m_phaseTime += dt;
    // Held at 1 because the last step of a phase overshoots the period. With an infinite period t
    // stays 0.
    const float t = std::min(m_phaseTime / m_period, 1.0f);
    float pulse;
    Transform* spring = IsLive(m_spring) ? m_spring->get_transform() : nullptr;
    if (m_rising)
    {
        const Vector3 at = Vector3::Lerp(m_highPosition, m_lowPosition, t);
        // The cube keeps the spring near its rest shape early on and deforms it late: at t = 0.5,
        // d is 0.125. At t = 1 the width is 0.4, the height 2 and y is -0.05 - 0.45 = -0.5.
        const float d = t * t * t;
        if (spring != nullptr)
        {
            spring->set_localScale(Vector3{d * 0.4f + (1.0f - d) * m_restWidth, 1.0f + d, spring->get_localScale().z});
            spring->set_localPosition(Vector3{at.x, at.y + d * kSquashDrop, at.z});
        }
        pulse = m_force;
    }
    else
    {
        const Vector3 at = Vector3::Lerp(m_lowPosition, m_highPosition, t);
        // Starts exactly where the rising phase ended: at t = 0, d is 0 and s is 2, so width 0.4,
        // height 2 and y -0.5 match and the spring does not jump. The sixth power holds this
        // stretched shape for long, d being only 1/64 at half time, and then lets it snap back.
        const float d = t * t * t * t * t * t;
        const float s = d + (1.0f - d) * 2.0f;
        if (spring != nullptr)
        {
            spring->set_localScale(Vector3{d * m_restWidth + (1.0f - d) * 0.4f, s, spring->get_localScale().z});
            spring->set_localPosition(Vector3{at.x, at.y + (s - 1.0f) * kSquashDrop, at.z});
        }
        pulse = m_force * -0.2f;
    }
    if (IsLive(body))
        body->AddForce(up * pulse, ForceMode::Force);
    // The surplus time is dropped, so a phase lasts a whole number of steps: with a period of 1/7
    // s and steps of 0.02 s it flips on the eighth step, at 0.16 s.
    if (m_phaseTime > m_period)
    {
        m_phaseTime = 0.0f;
        m_rising = !m_rising;
    }
}

// A part that is off needs power to be switched on, while one that is on can be switched off even
// after its power is gone.
void HopperPart::TogglePressed()
{
    if (m_powered || m_enabled)
        SetPowered(!m_enabled);
}

// The state is stored before the recount, so IsActiveBody already answers with the new value while
// the group is counted.
void HopperPart::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (Contraption* vehicle = get_Contraption(); IsLive(vehicle))
        vehicle->RecountGroupPower(m_assignedIndex);
}

// The names in quotes are those of the part base's virtual methods; the V attribute ties each to
// the body that replaces it here.
void HopperPart::RegisterClass(rt::Image* image)
{
    using H = HopperPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<H, BasePart>(image, game::kGameNamespace, "HopperPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(H, m_forceSetting, F)
        .TORVO_RT_FIELD(H, m_enabled, P)
        .TORVO_RT_FIELD(H, m_force, P)
        .TORVO_RT_FIELD(H, m_spring, P)
        .TORVO_RT_FIELD(H, m_rising, P)
        .TORVO_RT_FIELD(H, m_phaseTime, P)
        .TORVO_RT_FIELD(H, m_period, P)
        .TORVO_RT_FIELD(H, m_lowPosition, P)
        .TORVO_RT_FIELD(H, m_highPosition, P)
        .TORVO_RT_FIELD(H, m_powered, P)
        .TORVO_RT_FIELD(H, m_restWidth, P)
        .constructor<&H::Ctor>()
        .method<&H::CanBeActivatedBody>("CanBeActivated", V)
        .method<&H::IsToggleBody>("IsToggle", V)
        .method<&H::IsActiveBody>("IsActive", V)
        .method<&H::IsListedInRunBody>("IsListedInRun", V)
        .method<&H::InitializeComponentBody>("InitializeComponent", V)
        .method<&H::OnVehicleBuiltBody>("OnVehicleBuilt", V)
        .method<&H::OnPressBody>("OnPress", V)
        .method<&H::SetPoweredBody>("SetPowered", V)
        .TORVO_RT_METHOD(H, GetRotation)
        .TORVO_RT_METHOD(H, UpdatePower)
        .TORVO_RT_METHOD(H, ResetVisual)
        .TORVO_RT_METHOD(H, FixedUpdate)
        .TORVO_RT_METHOD(H, PhysicsStep)
        .TORVO_RT_METHOD(H, TogglePressed)
        .TORVO_RT_METHOD(H, SetEnabled);
}

// m_prop is used without a liveness test here and in OnLevelStartedBody, so a PropController on
// the same object is a precondition of this class.
void LatchingPropPart::InitializeComponentBody()
{
    Deref(m_onVisual)->SetActive(m_on);
    Deref(m_offVisual)->SetActive(!m_on);
    m_prop = GetComponent<PropController>();
    Deref(m_prop)->SetActiveState(m_on);
}

// Sets the state outright instead of calling Toggle, so a part configured as on stays on and a
// repeated call changes nothing. The visuals and prop are switched before the base handles the
// start.
void LatchingPropPart::OnLevelStartedBody()
{
    m_on = true;
    Deref(m_onVisual)->SetActive(true);
    Deref(m_offVisual)->SetActive(false);
    Deref(m_prop)->SetActiveState(true);
    BasePart::OnLevelStartedBody();
}

// Registering the empty OnPress body matters: without it a press would reach the inherited one and
// toggle the part.
void LatchingPropPart::RegisterClass(rt::Image* image)
{
    using L = LatchingPropPart;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<L, SwitchablePropPart>(image, game::kGameNamespace, "LatchingPropPart",
                                            rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&L::Ctor>()
        .method<&L::InitializeComponentBody>("InitializeComponent", V)
        .method<&L::CanBeActivatedBody>("CanBeActivated", V)
        .method<&L::IsListedInRunBody>("IsListedInRun", V)
        .method<&L::CanBeStackedBody>("CanBeStacked", V)
        .method<&L::OnPressBody>("OnPress", V)
        .method<&L::OnLevelStartedBody>("OnLevelStarted", V);
}

// The part must belong to a vehicle. In controller state 2 it leaves both the mode and the joints
// alone, so the two changes come together or not at all.
void ReinforcingPart::OnLevelStartedBody()
{
    Contraption* vehicle = Deref(get_Contraption());
    if (vehicle->IsControllerInState2())
        return;
    vehicle->SetControllerMode(kReinforcedMode);
    vehicle->MakeJointsUnbreakable();
}

void ReinforcingPart::RegisterClass(rt::Image* image)
{
    using R = ReinforcingPart;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<R, BasePart>(image, game::kGameNamespace, "ReinforcingPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&R::Ctor>()
        .method<&R::OnLevelStartedBody>("OnLevelStarted", V);
}

// Compares the part's new state with the director's mode after the base has flipped m_on. The
// director is switched by a toggle, so it is called only on a difference: if the mode is already
// on when the part goes on, a call would turn it off.
void DirectorModePart::ToggleBody()
{
    SwitchablePropPart::ToggleBody();
    Contraption* vehicle = get_Contraption();
    if (IsLive(vehicle) && vehicle->get_SecondFlag())
        return;
    LevelPropDirector* director = LevelPropDirector::get_Instance();
    if (director == nullptr)
        return;
    if (m_on != director->get_Mode())
        director->ToggleMode();
}

// The mode test keeps the toggle from turning the mode on when it is already off.
void DirectorModePart::OnDestroy()
{
    if (LevelPropDirector* director = LevelPropDirector::get_Instance();
        director != nullptr && director->get_Mode())
        director->ToggleMode();
}

// Registering ToggleBody under the name Toggle is what makes the inherited press handler, which
// calls Toggle virtually, reach this class's version.
void DirectorModePart::RegisterClass(rt::Image* image)
{
    using D = DirectorModePart;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<D, SwitchablePropPart>(image, game::kGameNamespace, "DirectorModePart",
                                            rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&D::Ctor>()
        .method<&D::ToggleBody>("Toggle", V)
        .TORVO_RT_METHOD(D, OnDestroy);
}

// Derives directly from MonoBehaviour, so unlike the parts it takes no part in set-up, presses or
// level starts.
void MarkerBehaviour::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<MarkerBehaviour, MonoBehaviour>(image, game::kGameNamespace, "MarkerBehaviour",
                                                     rt::TypeAttr::Public)
        .constructor<&MarkerBehaviour::Ctor>();
}

// The private m_prop is filled at set-up, whereas the visuals and the state are public. The
// classes derived from this one inherit these entries and list only what they replace or add.
void SwitchablePropPart::RegisterClass(rt::Image* image)
{
    using S = SwitchablePropPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<S, BasePart>(image, game::kGameNamespace, "SwitchablePropPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_onVisual, F)
        .TORVO_RT_FIELD(S, m_offVisual, F)
        .TORVO_RT_FIELD(S, m_on, F)
        .TORVO_RT_FIELD(S, m_prop, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .method<&S::InitializeComponentBody>("InitializeComponent", V)
        .method<&S::CanBeActivatedBody>("CanBeActivated", V)
        .method<&S::IsToggleBody>("IsToggle", V)
        .method<&S::IsActiveBody>("IsActive", V)
        .method<&S::OnPressBody>("OnPress", V)
        .method<&S::ToggleBody>("Toggle", V)
        .TORVO_RT_METHOD(S, get_IsOn);
}
