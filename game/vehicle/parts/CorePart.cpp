/*
 * Prepares a vehicle's core part and decides how its body detects collisions. Initialisation walks
 * down a fixed chain of named visual children, draws the random timers and caches the part's own
 * components. The two later hooks set the detection mode, first at assembly and again at level
 * start, when being enclosed decides it. A missing child ends initialisation with an error, so the
 * timers and the cache after it are not set.
 */
#include "game/vehicle/parts/CorePart.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
// Fails at the lookup itself, so callers can use the result without testing it.
Transform* RequireChild(Transform* parent, const char* name)
{
    Transform* child = Deref(parent)->Find(rt::StringNew(name));
    if (!BasePart::IsLive(child))
        rt::RaiseNullReferenceException();
    return child;
}
} // namespace

void CorePart::Ctor()
{
    m_factor = 1.0f;
    m_ratio = 0.5f;
    // The part starts enabled and stays so until SetEnabled turns it off.
    m_enabled = true;
    BasePart::Ctor();
}

void CorePart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    m_visualRoot = RequireChild(get_transform(), kVisualRootName);
    // Each child is searched for under the one found before it, so the order root, body, tip
    // cannot be changed.
    Transform* body = RequireChild(m_visualRoot, kVisualBodyName);
    m_visualComponent = body->GetComponent<Renderer>();
    m_childComponent = GetComponentInChildren<ParticleSystem>();
    m_visualTip = RequireChild(body, kVisualTipName);
    // An absolute time, not a duration: initialised at 100 s, the part gets a value between 102
    // and 104.
    m_nextTime = Time::get_time() + Random::Range(kNextTimeMin, kNextTimeMax);
    m_phase = Random::Range(0.0f, kPhaseMax);
    m_counter = 0;
    m_flag = false;
    // The index is the only key to the component kind, so the slot order must stay as it is, and
    // kCachedKinds must grow with any slot added.
    auto* cached = rt::NewArray<Component*>(kCachedKinds);
    (*cached)[0] = GetComponent<Rigidbody>();
    (*cached)[1] = GetComponent<Collider>();
    (*cached)[2] = GetComponent<Renderer>();
    (*cached)[3] = GetComponent<AudioSource>();
    (*cached)[4] = GetComponent<ParticleSystem>();
    (*cached)[5] = GetComponent<Transform>();
    m_cachedComponents = cached;
}

void CorePart::SetDetectionMode(int32_t mode)
{
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    // A cached component that is missing or is not a Rigidbody leaves nothing to set, and the call
    // passes quietly.
    if (IsLive(body))
        body->set_collisionDetectionMode(static_cast<CollisionDetectionMode>(mode));
}

void CorePart::OnAssembledBody()
{
    SetDetectionMode(1);
    // Raised whether or not a live body was there to take the mode.
    m_collisionSet = true;
}

void CorePart::OnLevelStartedBody()
{
    // Replaces the mode set at assembly: a part with a live m_linkedBy drops to 0, a free one
    // keeps 1. This is done before the base's own start step runs.
    SetDetectionMode(IsEnclosed() ? 0 : 1);
    BasePart::OnLevelStartedBody();
}

void CorePart::RegisterClass(rt::Image* image)
{
    using C = CorePart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // The three methods ending in Body are registered as virtuals without that suffix, and those
    // are the names to use in a lookup.
    rt::ClassBuilder<C, BasePart>(image, game::kGameNamespace, "CorePart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_factor, F)
        .TORVO_RT_FIELD(C, m_ratio, F)
        .TORVO_RT_FIELD(C, m_enabled, F)
        .TORVO_RT_FIELD(C, m_collisionSet, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_statA, F)
        .TORVO_RT_FIELD(C, m_statB, F)
        .TORVO_RT_FIELD(C, m_visualRoot, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_visualComponent, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_childComponent, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_visualTip, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_nextTime, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_phase, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_counter, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_flag, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_cachedComponents, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .method<&C::InitializeComponentBody>("InitializeComponent", V)
        .method<&C::OnAssembledBody>("OnAssembled", V)
        .method<&C::OnLevelStartedBody>("OnLevelStarted", V)
        .TORVO_RT_METHOD(C, IsEnabled)
        .TORVO_RT_METHOD(C, SetEnabled)
        .TORVO_RT_METHOD(C, GetStatA)
        .TORVO_RT_METHOD(C, GetStatB)
        .TORVO_RT_METHOD(C, IsEnclosed)
        .TORVO_RT_METHOD(C, IsCapable)
        .TORVO_RT_METHOD(C, SetDetectionMode);
}
