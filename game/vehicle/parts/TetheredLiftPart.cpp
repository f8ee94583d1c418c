/*
 * Simulates a lift that pulls itself along its lift direction while a spring joint ties it to a
 * part below. AttachTether turns the placed part into a running one: it swaps the visuals, finds
 * the part to hang from, makes any stacked copies and builds the body, spring, stabiliser and
 * rope. FixedUpdate then applies the lift and drops the tether when its other end is gone, and a
 * collision with certain layers or a certain tag leads to Pop. Lifts hanging from the same part
 * share one AnchorStabilizer there, which lives by a user count: AttachTether acquires it and Pop
 * releases it.
 */
#include "game/vehicle/parts/TetheredLiftPart.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/EffectManager.h"
#include "game/flow/GameSession.h"
#include "game/ui/GameData.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/common/AnchorLine.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void TetheredLiftPart::Ctor()
{
    m_liftForce = 10.0f;
    m_maxLiftSpeed = 10.0f;
    m_flagA = true;
    m_liftDirection = Vector3::get_up();
    // One means a single lift; AttachTether makes copies only for higher values.
    m_stackCount = 1;
    BasePart::Ctor();
}

// Switches the renderers under the object and leaves the object itself active, so other components
// on it keep working. A null object is ignored.
void TetheredLiftPart::SetRenderersEnabled(GameObject* object, bool enabled)
{
    if (object == nullptr)
        return;
    rt::Array<Renderer*>* renderers = object->GetComponentsInChildren<Renderer>();
    for (int32_t i = 0; renderers != nullptr && i < renderers->Length(); ++i)
        (*renderers)[i]->set_enabled(enabled);
}

void TetheredLiftPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    // Switched off while it is only being placed, so that FixedUpdate does not lift it yet.
    set_enabled(false);
    // The visuals are swapped only as a pair. A part with just one of them keeps it as it is, here
    // and in AttachTether.
    if (IsLive(m_runVisual) && IsLive(m_buildVisual))
    {
        SetRenderersEnabled(m_runVisual, false);
        SetRenderersEnabled(m_buildVisual, true);
    }
}

// Reuses a body that is already there, so repeated calls add no second one. AttachTether relies on
// this when it calls CreateRigidbody on its target.
void TetheredLiftPart::CreateRigidbodyBody()
{
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    if (!IsLive(body))
    {
        body = get_gameObject()->AddComponent<Rigidbody>();
        m_rigidbody = body;
    }
    body->set_interpolation(RigidbodyInterpolation::Interpolate);
}

// Searches straight down the column, nearest cell first: a lift at (3, 5) looks at (3, 4), then
// (3, 3), for kSearchDepth cells. Empty cells and parts that cannot hold a tether are passed over
// and do not end the search. The caller must have checked that m_contraption is live.
BasePart* TetheredLiftPart::FindTetherTarget()
{
    for (int32_t i = 0; i < kSearchDepth; ++i)
    {
        BasePart* below = m_contraption->FindPartAt(m_coordX, m_coordY - 1 - i);
        if (IsLive(below) && (below->GetNeighbourSupport() != 0 ||
                              below->m_partType == vehicle::kTypeDriver || below->m_partType == kBuiltType))
            return below;
    }
    return nullptr;
}

void TetheredLiftPart::AttachTether()
{
    if (IsLive(m_runVisual) && IsLive(m_buildVisual))
    {
        SetRenderersEnabled(m_buildVisual, false);
        SetRenderersEnabled(m_runVisual, true);
    }
    BasePart* target = IsLive(m_contraption) ? FindTetherTarget() : nullptr;
    m_tetherTarget = target;
    // Changed before the count below, so that the lift is counted under its running type.
    m_partType = kRunningType;
    if (IsLive(m_contraption))
        m_contraption->AddActiveCount(m_partType, GetFacingDirection(), 1);

    Transform* own = get_transform();
    // A stack unrolls one copy at a time: a count of 3 makes a copy with 2, which makes one with
    // 1, three lifts in all. The copy is taken before the spring and rope are added and before
    // this lift is moved, so it brings neither along and starts from the same position.
    if (m_stackCount > 1 && IsLive(m_contraption))
    {
        // The copy joins the part list behind this one; the assembly's pass over the list, by index
        // with the count read again, reaches it and it attaches in turn.
        auto* copy = rt::Cast<GameObject>(
            Object::Instantiate(get_gameObject(), own->get_position(), own->get_rotation()));
        auto* part = Deref(Deref(copy)->GetComponent<TetheredLiftPart>());
        part->m_stackCount = m_stackCount - 1;
        m_contraption->AddPart(part);
        copy->get_transform()->set_parent(m_contraption->get_transform());
    }

    if (!IsLive(GetComponent<SphereCollider>()))
        get_gameObject()->AddComponent<SphereCollider>()->set_radius(kBodyRadius);
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    if (!IsLive(body))
    {
        body = get_gameObject()->AddComponent<Rigidbody>();
        m_rigidbody = body;
    }
    body->set_mass(kMass);
    body->set_drag(kDrag);
    body->set_angularDrag(kAngularDrag);
    body->set_constraints(static_cast<RigidbodyConstraints>(kConstraints));
    // With nothing to hang from, the lift keeps its collider and body and flies free, without
    // spring, stabiliser or rope. Past this point m_contraption is known to be live, since a
    // target is searched for only then.
    if (target == nullptr)
        return;

    // The spring needs a body at its other end, so the target gets one before the joint connects
    // to it.
    target->CreateRigidbody();
    const Vector3 p = own->get_position();
    const Vector3 targetPosition = target->get_transform()->get_position();
    const float d = Vector3::Distance(targetPosition, p);
    const bool onDriver = target->m_partType == vehicle::kTypeDriver;
    const Vector3 offset = onDriver ? Vector3{0, 0, 0} : Vector3::get_up() * 0.5f;
    const float slack = onDriver ? kDriverSlack : 0.0f;
    // A temporary move: the lift sits at the tether point while the joint is set up and the anchor
    // is measured. The last line of the method places it back near p, which is why p and d were
    // read beforehand.
    own->set_position(targetPosition + offset);

    m_spring = Deref(get_gameObject()->AddComponent<SpringJoint>());
    m_spring->set_connectedBody(rt::As<Rigidbody>(target->GetCachedComponent()));
    m_contraption->AddJointConnection(this, target, m_spring);
    m_spring->set_minDistance(0.0f);
    // The rope length comes from the original distance less the half unit between the lift's
    // centre and its anchor. At d = 2, without slack, that is 1.5 times a random factor, so lifts
    // on one part hang at different lengths.
    m_spring->set_maxDistance(slack + (d - 0.5f) * Random::Range(kMinSpread, kMaxSpread));
    m_spring->set_anchor(Vector3::get_up() * -0.5f);
    m_spring->set_spring(kSpring);
    m_spring->set_damper(kDamper);
    m_spring->set_enablePreprocessing(false);

    // The stabiliser sits on the target, not on the lift. The first lift to arrive adds it, and
    // later ones find it and only raise its user count.
    m_stabilizer = target->GetComponent<AnchorStabilizer>();
    if (!IsLive(m_stabilizer))
        m_stabilizer = target->get_gameObject()->AddComponent<AnchorStabilizer>();
    Deref(m_stabilizer)->Acquire();

    GameObject* ropeHolder = IsLive(m_runVisual) ? m_runVisual : get_gameObject();
    m_rope = Deref(ropeHolder->AddComponent<AnchorLine>());

    // Turns the tether point into the target's own space, so it follows the target as that turns.
    // On an upright target this gives (0, 0.5, 0); on one turned 90 degrees about its forward axis
    // it gives (0.5, 0, 0).
    m_anchorOffset = target->get_transform()->InverseTransformPoint(own->get_position());
    // Automatic set-up is turned off before the anchor is written, or the engine would work out
    // its own value.
    m_spring->set_autoConfigureConnectedAnchor(false);
    m_spring->set_connectedAnchor(m_anchorOffset);

    m_rope->m_lineMaterial = rt::As<Material>(m_ropeMaterial);
    // These points only place the drawn line. Their heights match the two spring anchors, and the
    // forward shifts have no effect on the joint.
    m_rope->m_localPointA = Vector3::get_up() * -0.5f + Vector3::get_forward() * 1.2f;
    m_rope->m_otherTransform = target->get_transform();
    m_rope->m_localPointB = m_anchorOffset + Vector3::get_forward() * 1.1f;

    // Scatters the lift by up to 1 forward or back and up to 0.5 sideways. Stacked copies start
    // from the same p and would otherwise sit inside one another.
    const float r1 = Random::Range(-1.0f, 1.0f);
    const float r2 = Random::Range(-1.0f, 1.0f);
    own->set_position(p + Vector3::get_forward() * r1 + Vector3::get_right() * (r2 * 0.5f));
}

// Sets the joint shared by every lift on the same target, so the latest call decides for all of
// them. An untethered lift ignores it.
void TetheredLiftPart::SetStabilizerStrength(float strength)
{
    if (IsLive(m_stabilizer))
        m_stabilizer->SetStrength(strength);
}

// Weakens the lift once the speed along the direction passes m_maxLiftSpeed, without a jump, as
// the divisor is 1 exactly at the limit. With a limit of 10 and a speed of 14 a force of 10
// becomes 10 / 5 = 2. At rest or moving against the direction the full force applies. The
// direction must have unit length, since c is used as a cosine.
float TetheredLiftPart::LiftScale(float force, Vector3 direction)
{
    const Vector3 v = Deref(rt::As<Rigidbody>(GetCachedComponent()))->get_velocity();
    const float c = Vector3::Dot(v.get_normalized(), direction);
    if (c > 0.0f)
    {
        const float s = (v * c).get_magnitude();
        if (s > m_maxLiftSpeed)
            return force / (s + 1.0f - m_maxLiftSpeed);
    }
    return force;
}

void TetheredLiftPart::FixedUpdate()
{
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    if (!IsLive(body))
        return;
    body->AddForce(m_liftDirection * LiftScale(m_liftForce, m_liftDirection), ForceMode::Force);
    if (IsLive(m_spring) && !IsLive(m_spring->get_connectedBody()))
    {
        // The part it hung from is gone: the rope and the tether go, the lift keeps lifting.
        if (IsLive(m_rope))
        {
            // The line renderer is found through the rope component, so it goes first.
            Object::Destroy(m_rope->GetComponent<LineRenderer>());
            Object::Destroy(m_rope);
        }
        Object::Destroy(m_spring);
        // Cleared at once, because a destroyed object can linger until the frame ends and another
        // physics step would lower the count again.
        m_spring = nullptr;
        if (IsLive(m_contraption))
            m_contraption->AddActiveCount(GetBasePartType(m_partType), GetFacingDirection(), -1);
    }
}

void TetheredLiftPart::OnCollisionEnter(Collision* collision)
{
    if (collision == nullptr)
        return;
    // The layer numbers are looked up once and shared by all lifts; a negative value means not
    // resolved yet.
    if (s_groundLayer < 0)
        s_groundLayer = vehicle::physics::NameToLayer(kGroundLayer);
    if (s_secondLayer < 0)
        s_secondLayer = vehicle::physics::NameToLayer(kSecondLayer);
    rt::Array<ContactPoint>* contacts = collision->get_contacts();
    for (int32_t i = 0; contacts != nullptr && i < contacts->Length(); ++i)
    {
        Collider* other = (*contacts)[i].GetSecondCollider();
        if (!IsLive(other))
            continue;
        GameObject* go = other->get_gameObject();
        const int32_t layer = go->get_layer();
        rt::String* tag = go->get_tag();
        if (layer == s_groundLayer || layer == s_secondLayer ||
            (tag != nullptr && rt::StringToUtf8(tag) == kPopTag))
        {
            Pop();
            // One matching contact is enough, and after Pop the part is on its way out, so the
            // remaining contacts are not looked at.
            return;
        }
    }
}

void TetheredLiftPart::Pop()
{
    // Several collisions can arrive before the object is really destroyed. The flag lets only the
    // first one play, count and release.
    if (m_popped)
        return;
    m_popped = true;
    const Vector3 at = get_transform()->get_position();
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    // Sound and effect are optional: when the data, the manager or the effect is missing, that
    // step is skipped and the removal below still happens.
    if (data != nullptr && IsLive(audio))
    {
        if (m_randomPopSound)
            audio->SpawnRandomAt(data->m_popSounds, at);
        else
            audio->SpawnAudioSourceAt(data->m_popSound, at);
    }
    auto* effects = rt::As<EffectManager>(get_EffectManager());
    if (data != nullptr && IsLive(effects) && IsLive(data->m_popEffect))
        effects->SpawnObject(data->m_popEffect, false, at.x, at.y, at.z);
    if (IsLive(m_contraption))
        m_contraption->AddActiveCount(GetBasePartType(m_partType), GetFacingDirection(), -1);
    // Gives back the use taken in AttachTether. It has to happen before the lift goes, or the
    // shared count would never reach 0.
    if (IsLive(m_stabilizer))
        m_stabilizer->Release();
    CountPops();
    if (IsLive(m_contraption))
        m_contraption->RemovePart(this);
    Object::Destroy(get_gameObject());
}

void TetheredLiftPart::CountPops()
{
    CountTowardAchievements(kPopCounterKey, kPopAchievements);
}

// --- the stabiliser ---

void AnchorStabilizer::Acquire()
{
    ++m_users;
    if (Object::op_Implicit(m_joint))
        return;
    m_joint = Deref(get_gameObject()->AddComponent<ConfigurableJoint>());
    m_joint->set_configuredInWorldSpace(false);
    m_joint->set_autoConfigureConnectedAnchor(false);
    m_joint->set_anchor(Vector3{0, 0, 0});
    m_joint->set_axis(Vector3::get_forward());
    m_joint->set_angularXMotion(ConfigurableJointMotion::Limited);
    m_joint->set_angularYMotion(ConfigurableJointMotion::Locked);
    m_joint->set_angularZMotion(ConfigurableJointMotion::Locked);
    // The limit is read into a local value, changed and written back; changing the local alone
    // would not reach the joint. The spring below works the same way.
    SoftJointLimit low = m_joint->get_lowAngularXLimit();
    low.set_limit(-1.0f);
    m_joint->set_lowAngularXLimit(low);
    SoftJointLimitSpring spring = m_joint->get_angularXLimitSpring();
    spring.set_spring(kStartSpring);
    m_joint->set_angularXLimitSpring(spring);
    m_joint->set_enablePreprocessing(false);
}

void AnchorStabilizer::Release()
{
    --m_users;
    if (Object::op_Implicit(m_joint) && m_users == 0)
    {
        Object::Destroy(m_joint);
        // Cleared right away, so that an Acquire soon after builds a new joint and does not take
        // the dying one for a live one.
        m_joint = nullptr;
    }
}

void AnchorStabilizer::SetStrength(float x)
{
    if (!Object::op_Implicit(m_joint))
        return;
    SoftJointLimitSpring spring = m_joint->get_angularXLimitSpring();
    // Stiffness grows with the number of lifts: three users at x = 0.5 give 1.5 times
    // kSpringPerUser. The count is read at the time of the call, so a later Acquire or Release
    // does not rescale it by itself.
    spring.set_spring(static_cast<float>(m_users) * kSpringPerUser * x);
    m_joint->set_angularXLimitSpring(spring);
}

// Registered under the name Update. It moves the world-side anchor along with the part, so the
// joint resists turning without pinning the part to one place.
void AnchorStabilizer::UpdateAnchor()
{
    if (Object::op_Implicit(m_joint))
        m_joint->set_connectedAnchor(get_transform()->get_position());
}

void TetheredLiftPart::RegisterClass(rt::Image* image)
{
    using L = TetheredLiftPart;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t T = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    const char* ns = game::kGameNamespace;
    rt::ClassBuilder<L, BasePart>(image, ns, "TetheredLiftPart", T)
        .TORVO_RT_FIELD(L, m_liftForce, P)
        .TORVO_RT_FIELD(L, m_maxLiftSpeed, P)
        .TORVO_RT_FIELD(L, m_flagA, P)
        .TORVO_RT_FIELD(L, m_liftDirection, P)
        .TORVO_RT_FIELD(L, m_stackCount, P)
        .TORVO_RT_FIELD(L, m_popped, P)
        .TORVO_RT_FIELD(L, m_randomPopSound, P)
        .TORVO_RT_FIELD(L, m_runVisual, P)
        .TORVO_RT_FIELD(L, m_buildVisual, P)
        .TORVO_RT_FIELD(L, m_ropeMaterial, P)
        .TORVO_RT_FIELD(L, m_tetherTarget, P)
        .TORVO_RT_FIELD(L, m_anchorOffset, P)
        .TORVO_RT_FIELD(L, m_stabilizer, P)
        .TORVO_RT_FIELD(L, m_spring, P)
        .TORVO_RT_FIELD(L, m_rope, P)
        .constructor<&L::Ctor>()
        .method<&L::InitializeComponentBody>("InitializeComponent", V)
        .method<&L::OnAssembledBody>("OnAssembled", V)
        .method<&L::BreakBody>("Break", V)
        .method<&L::CreateRigidbodyBody>("CreateRigidbody", V)
        .method<&L::GetNeighbourSupportBody>("GetNeighbourSupport", V)
        .method<&L::OnConnectionChangedBody>("OnConnectionChanged", V)
        .TORVO_RT_METHOD(L, SetRenderersEnabled, S)
        .TORVO_RT_METHOD(L, AttachTether)
        .TORVO_RT_METHOD(L, SetStabilizerStrength)
        .TORVO_RT_METHOD(L, LiftScale)
        .TORVO_RT_METHOD(L, FixedUpdate)
        .TORVO_RT_METHOD(L, OnCollisionEnter)
        .TORVO_RT_METHOD(L, Pop)
        .TORVO_RT_METHOD(L, CountPops, S);
}

void AnchorStabilizer::RegisterClass(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<AnchorStabilizer, MonoBehaviour>(image, game::kGameNamespace, "AnchorStabilizer",
                                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(AnchorStabilizer, m_users, P)
        .TORVO_RT_FIELD(AnchorStabilizer, m_joint, P)
        .TORVO_RT_METHOD(AnchorStabilizer, Acquire)
        .TORVO_RT_METHOD(AnchorStabilizer, Release)
        .TORVO_RT_METHOD(AnchorStabilizer, SetStrength)
        .method<&AnchorStabilizer::UpdateAnchor>("Update");
}

// AttachTether adds rope and stabiliser components, so their classes are registered together with
// the lift.
void RegisterTetheredLiftClasses(rt::Image* image)
{
    AnchorLine::RegisterClass(image);
    TetheredLiftPart::RegisterClass(image);
    AnchorStabilizer::RegisterClass(image);
}
