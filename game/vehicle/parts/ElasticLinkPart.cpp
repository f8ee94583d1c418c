/*
 * Ties two bodies together with a springy joint and stretches a band between its two anchor
 * points. ConnectTo makes the joint and records the other body and both anchors; each update reads
 * these, first to tear an overstretched link, then to place the band. After a break, the respawn
 * routine can hang an end body on the link, which fills the same fields and so takes the partner's
 * place. Without a live connected body the tear check and the band drawing do nothing.
 */
#include "game/vehicle/parts/ElasticLinkPart.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void ElasticLinkPart::Ctor()
{
    BasePart::Ctor();
    // Set after the base constructor, so that a start value given there cannot replace it.
    m_partType = vehicle::kTypeElasticLink;
}

void ElasticLinkPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    m_band = FindChildObject(kBandName);
    // Arms the tear check in CheckStretch again.
    m_detached = false;
}

void ElasticLinkPart::CreateRigidbodyBody()
{
    BasePart::CreateRigidbodyBody();
    // The base call creates the body, so the mode can only be set after it.
    Deref(rt::As<Rigidbody>(GetCachedComponent()))
        ->set_collisionDetectionMode(static_cast<CollisionDetectionMode>(2));
}

// Shared by the partner's joint and the end body's, so both stretch alike. All motion is locked
// except along y, which may give within kTravel against the spring.
ConfigurableJoint* ElasticLinkPart::AddSoftJoint(Rigidbody* body)
{
    auto* joint = Deref(get_gameObject()->AddComponent<ConfigurableJoint>());
    joint->set_connectedBody(body);
    joint->set_angularXMotion(ConfigurableJointMotion::Locked);
    joint->set_angularYMotion(ConfigurableJointMotion::Locked);
    joint->set_angularZMotion(ConfigurableJointMotion::Locked);
    joint->set_xMotion(ConfigurableJointMotion::Locked);
    joint->set_zMotion(ConfigurableJointMotion::Locked);
    joint->set_yMotion(ConfigurableJointMotion::Limited);
    joint->set_enablePreprocessing(false);
    joint->set_configuredInWorldSpace(true);
    SoftJointLimitSpring spring = joint->get_linearLimitSpring();
    spring.set_spring(kSpring);
    spring.set_damper(kDamper);
    // The spring and the limit are local copies; without being written back, their changes would
    // not reach the joint.
    joint->set_linearLimitSpring(spring);
    SoftJointLimit limit = joint->get_linearLimit();
    limit.set_limit(kTravel);
    limit.set_bounciness(kBounciness);
    joint->set_linearLimit(limit);
    return joint;
}

Vector3 ElasticLinkPart::LowerEndIn(Transform* frame)
{
    Transform* own = get_transform();
    // Stored in the frame's local space, so the point moves and turns with that body. For a part
    // at height 3 with its up axis pointing up, the world point is at 3 - kAnchorOffset.
    return frame->InverseTransformPoint(own->get_position() - own->get_up() * kAnchorOffset);
}

Component* ElasticLinkPart::CreateCustomJointBody(BasePart* other)
{
    return ConnectTo(other);
}

Component* ElasticLinkPart::ConnectTo(BasePart* partner)
{
    auto* body = rt::As<Rigidbody>(Deref(partner)->GetCachedComponent());
    ConfigurableJoint* joint = AddSoftJoint(body);
    // Set here and not in AddSoftJoint, so only the partner's joint gets this break force and the
    // end body's does not.
    joint->set_breakForce(kBreakForce);
    m_connectedBody = body;
    // The own anchor is the link's upper end and the connected one its lower end, so an unscaled
    // link starts with its anchors twice kAnchorOffset apart.
    m_localAnchor = Vector3{0.0f, kAnchorOffset, 0.0f};
    m_connectedAnchor = LowerEndIn(partner->get_transform());
    m_joint = joint;
    return joint;
}

GameObject* ElasticLinkPart::SpawnEndBody()
{
    Transform* own = get_transform();
    GameObject* end =
        rt::Cast<GameObject>(Object::Instantiate(m_endPrefab, own->get_position(), own->get_rotation()));
    auto* body = Deref(end)->GetComponent<Rigidbody>();
    AddSoftJoint(body);
    // As a child of the link, the end body belongs to the link's object tree.
    end->get_transform()->set_parent(own);
    if (m_connectedBody != nullptr)
    {
        const Vector3 old = m_connectedBody->get_position();
        // Puts the end at kAnchorOffset from the old body, on the line towards the link: with the
        // old body at (0, 0) and the link at (0, 4), it goes to (0, kAnchorOffset). The old
        // position has to be read before m_connectedBody is replaced below.
        Deref(body)->set_position(old + (own->get_position() - old).get_normalized() * kAnchorOffset);
    }
    m_connectedBody = body;
    m_localAnchor = Vector3{0.0f, kAnchorOffset, 0.0f};
    m_connectedAnchor = LowerEndIn(end->get_transform());
    return end;
}

Vector3 ElasticLinkPart::OwnAnchor()
{
    return get_transform()->TransformPoint(m_localAnchor);
}

Vector3 ElasticLinkPart::OtherAnchor()
{
    // Needs a connected body; UpdateBand and CheckStretch both test for a live one before they
    // call this.
    return m_connectedBody->get_transform()->TransformPoint(m_connectedAnchor);
}

void ElasticLinkPart::Update()
{
    BasePart::Update();
    // Runs before the band is placed, so a tear is handled before the frame's band is drawn.
    CheckStretch();
    UpdateBand();
}

void ElasticLinkPart::UpdateBand()
{
    if (!IsLive(GetCachedComponent()) || !IsLive(m_connectedBody))
        return;
    const Vector3 a = OwnAnchor();
    const Vector3 b = OtherAnchor();
    Transform* band = Deref(m_band)->get_transform();
    const Vector3 scale = band->get_localScale();
    // Only the length follows the distance; x and z keep the band's thickness.
    band->set_localScale(Vector3{scale.x, Vector3::Distance(a, b), scale.z});
    band->set_position((a + b) * 0.5f);
    const Vector3 v = b - a;
    // The angle is turned from radians to degrees, and the added 90 lines up the band's y axis
    // with the anchors: with b straight below a, -90 + 90 = 0 leaves the band upright, and with b
    // to the right it turns by 90.
    band->set_rotation(Quaternion::Euler(0.0f, 0.0f, std::atan2(v.y, v.x) * 57.29578f + 90.0f));
}

void ElasticLinkPart::CheckStretch()
{
    if (m_detached || !IsLive(get_transform()) || !IsLive(m_connectedBody))
        return;
    // A distance of exactly kTearDistance still holds. Because the test is negated, a distance
    // that is not a number also counts as not torn.
    if (!(Vector3::Distance(OwnAnchor(), OtherAnchor()) > kTearDistance))
        return;
    if (IsLive(m_contraption))
    {
        // A tear takes every joint the contraption lists for this part, not just m_joint, and does
        // so before the part is detached.
        rt::List<Component*>* joints = m_contraption->GetAttachedJoints(this);
        for (int32_t i = 0; i < joints->get_Count(); ++i)
            Object::Destroy(joints->get_Item(i));
    }
    Detach(true);
    // Makes the tear happen once: later updates leave at the first test until initialisation
    // clears the flag.
    m_detached = true;
}

// Only builds the routine; nothing breaks until its first MoveNext.
rt::IEnumerator* ElasticLinkPart::DetachAndRespawn(float delay)
{
    auto* routine = rt::New<ElasticLinkRespawnRoutine>();
    routine->m_link = this;
    routine->m_delay = delay;
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

// Runs in two steps kept apart by m_state: the first call breaks the link and returns true, the
// second may spawn the end body and returns false, and later calls do nothing.
bool ElasticLinkRespawnRoutine::MoveNext()
{
    if (m_state == 0)
    {
        // The part base breaks at once: the delay is the caller's record of when it was asked.
        m_link->Break();
        m_current = rt::BoxValue<int32_t>(0); // a yielded number resumes on the next frame
        m_state = 1;
        return true;
    }
    if (m_state == 1)
    {
        // Marked as finished before the spawn, so the step cannot run twice.
        m_state = -1;
        // A link that still holds a joint one frame after the break gets no end body.
        if (m_link->m_joint == nullptr)
            m_link->SpawnEndBody();
    }
    return false;
}

void ElasticLinkRespawnRoutine::Reset()
{
    part_routine::RefuseReset();
}

void ElasticLinkPart::RegisterClass(rt::Image* image)
{
    using E = ElasticLinkPart;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t T = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    const char* ns = game::kGameNamespace;
    // The methods ending in Body are registered as virtuals without the suffix, the names by which
    // they are looked up.
    rt::ClassBuilder<E, BasePart>(image, ns, "ElasticLinkPart", T)
        .TORVO_RT_FIELD(E, m_endPrefab, P)
        .TORVO_RT_FIELD(E, m_connectedBody, P)
        .TORVO_RT_FIELD(E, m_band, P)
        .TORVO_RT_FIELD(E, m_localAnchor, P)
        .TORVO_RT_FIELD(E, m_connectedAnchor, P)
        .TORVO_RT_FIELD(E, m_detached, P)
        .TORVO_RT_FIELD(E, m_joint, P)
        .constructor<&E::Ctor>()
        .method<&E::InitializeComponentBody>("InitializeComponent", V)
        .method<&E::CreateRigidbodyBody>("CreateRigidbody", V)
        .method<&E::CreateCustomJointBody>("CreateCustomJoint", V)
        .TORVO_RT_METHOD(E, ConnectTo)
        .TORVO_RT_METHOD(E, SpawnEndBody)
        .TORVO_RT_METHOD(E, DetachAndRespawn)
        .TORVO_RT_METHOD(E, Update)
        .TORVO_RT_METHOD(E, UpdateBand)
        .TORVO_RT_METHOD(E, CheckStretch);
    // The routine is a class of its own and is registered along with the link; the callback adds
    // the two fields that belong to it alone.
    part_routine::RegisterClass<ElasticLinkRespawnRoutine>(
        image, "ElasticLinkRespawnRoutine",
        [](auto& b)
        {
            b.TORVO_RT_FIELD(ElasticLinkRespawnRoutine, m_link, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(ElasticLinkRespawnRoutine, m_delay, rt::FieldAttr::Private);
        });
}

// One call covers both the link and its routine.
void RegisterElasticLinkClasses(rt::Image* image)
{
    ElasticLinkPart::RegisterClass(image);
}
