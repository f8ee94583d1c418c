/*
 * Ties a game object to a Box2D body: it creates the body on load, pushes settings into it,
 * follows transform changes and takes it apart on deactivation. The serialized fields hold the
 * wanted values and outlive the body, so the setters store first and touch m_Body when there is
 * one. Colliders, joints and contacts refer to the body through Box2D user data and must let go
 * before it is destroyed. Mass comes from ApplyMassRule rather than from Box2D, and hidden joints
 * enforce frozen axes. MovePosition and MoveRotation replace the velocity until the matching End
 * call restores the saved one.
 */
#include "engine/physics2d/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/GameObjectUtility.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Joint2D.h"
#include "engine/physics/AnimatorMoveRecord.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_CLASS(Rigidbody2D, "Rigidbody2D")

namespace
{
constexpr float kMinMass2D = 0.0001f;
constexpr float kMaxMass2D = 1000000.0f;
constexpr float kRadToDeg2D = 57.29578f;

// A NaN fails both comparisons and comes back unchanged, which is why the callers test for it
// first.
float ClampBody2D(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// Falls back to 0.02 seconds without a time manager, so the move methods still have a step to
// divide by.
float FixedDeltaTime2D()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

// Null when there is no physics world, for example late in shut-down; callers have to check.
b2World* World2D()
{
    Physics2DWorld* holder = GetPhysics2DWorld();
    return holder != nullptr ? holder->GetB2World() : nullptr;
}

void Rigidbody2DPostInitialize()
{
    RegisterMessageCallback(Rigidbody2D::kClassID, kOnTransformChanged,
                            &MemberMessageHandler<Rigidbody2D, &Rigidbody2D::TransformChanged>,
                            kMessageParamInt);
    RegisterMessageCallback(Rigidbody2D::kClassID, kOnLayersChanged,
                            &MemberMessageHandler<Rigidbody2D, &Rigidbody2D::LayersChanged>,
                            kMessageParamNone);
    RegisterMessageCallback(Rigidbody2D::kClassID, kOnAnimatorMoveBuiltin,
                            &MemberMessageHandler<Rigidbody2D, &Rigidbody2D::ApplyRootMotion>, 100006);
}
} // namespace

// Returns the turn about z in radians. A quaternion and its negative are the same rotation, so the
// sign is flipped to make w non-negative, which keeps the result within -π to π. For z and w both
// -0.7071, the flip gives 2·atan2(0.7071, 0.7071), or π/2.
float ZAngleOfRotation(const Quaternionf& rotation)
{
    float z = rotation.z;
    float w = rotation.w;
    if (w < 0)
    {
        z = -z;
        w = -w;
    }
    return 2.0f * std::atan2(z, w);
}

Rigidbody2D::Rigidbody2D(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}

Rigidbody2D::~Rigidbody2D()
{
    // A component deleted without deactivation (engine shut-down) still leaves the world clean.
    if (m_Body != nullptr && World2D() != nullptr)
    {
        // The colliders give up their fixtures first, so none keeps a fixture the body takes along.
        std::vector<Collider2D*> colliders;
        GetAttachedColliders(colliders);
        for (Collider2D* c : colliders)
            c->DestroyFixtures(false);
        Physics2DWorld* holder = GetPhysics2DWorld();
        holder->RemoveRigidbodyContacts(this);
        // Destroys the hidden constraint joints and makes no new ones, so they are gone from the
        // joint list walked next.
        UpdateConstraints(true);
        std::vector<Joint2D*> joints;
        for (b2JointEdge* e = m_Body->GetJointList(); e != nullptr; e = e->next)
            if (Joint2D* j = reinterpret_cast<Joint2D*>(e->joint->GetUserData().pointer))
                joints.push_back(j);
        // Released from a separate list, because releasing a joint can unlink it from the body's
        // own list during the walk.
        for (Joint2D* j : joints)
            j->ReleaseJoint(true);
        // Fixtures still on the body are freed by DestroyBody, so the world holder has to drop its
        // references to them before that.
        for (b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
            holder->ForgetFixture(f);
        World2D()->DestroyBody(m_Body);
    }
    m_Body = nullptr;
    // Done even without a body, so neither the manager nor the two intrusive lists keep a link to
    // freed memory.
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
    List2D<Rigidbody2D>::Remove(m_DepthLink);
    List2D<Rigidbody2D>::Remove(m_InterpolationLink);
}

template <class TransferFunction> void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of the calls below is the stored layout. A field that moves or changes type needs
    // a higher version and a branch like the one at the end.
    transfer.SetVersion(2);
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass", kMetaFlagHidden);
    // The bool before this would leave the following float off its four-byte boundary.
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass", kMetaFlagHidden);
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", kMetaFlagBitMask | kMetaFlagHidden);
    // Transfer classes without IsVersionAtMost skip this branch at compile time, so the old field
    // appears just where stored versions can be queried.
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        if (transfer.IsVersionAtMost(1))
        {
            // Old data: the fixed-angle flag becomes the freeze-rotation bit; without it the stored
            // bit stays.
            bool fixedAngle = false;
            transfer.Transfer(fixedAngle, "m_FixedAngle");
            if (transfer.DidReadLastProperty())
                m_Constraints =
                    fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
        }
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)

void Rigidbody2D::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_UseAutoMass = false;
    m_Constraints = 0;
    m_Interpolate = 0;
    // Mode 1 starts awake and may fall asleep; CreateBody shows how the modes are read.
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
}

// Brings loaded values into the ranges the setters enforce, since loading writes the fields
// directly.
void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    // A NaN from data would reach Box2D through every clamp: the default takes its place.
    m_Mass = std::isnan(m_Mass) ? 1.0f : ClampBody2D(m_Mass, kMinMass2D, kMaxMass2D);
    m_LinearDrag = std::isnan(m_LinearDrag) ? 0.0f : ClampBody2D(m_LinearDrag, 0.0f, 1000000.0f);
    m_AngularDrag = std::isnan(m_AngularDrag) ? 0.05f : ClampBody2D(m_AngularDrag, 0.0f, 1000000.0f);
    m_GravityScale = std::isnan(m_GravityScale) ? 1.0f : ClampBody2D(m_GravityScale, -1000000.0f, 1000000.0f);
    // A mode past the known ones falls back to the value Reset gives it, not to the nearest valid
    // one.
    if (m_Interpolate > 2)
        m_Interpolate = 0;
    if (m_SleepingMode > 2)
        m_SleepingMode = 1;
    if (m_CollisionDetection > 1)
        m_CollisionDetection = 0;
}

// Does nothing when a body exists, so it can be called repeatedly. Box2D cannot create a body
// while the world is stepping; then m_Body stays null and a later AfterLoad on an active object
// tries again.
void Rigidbody2D::CreateBody()
{
    if (m_Body != nullptr)
        return;
    b2World* world = World2D();
    if (world == nullptr || world->IsLocked())
        return;
    b2BodyDef def;
    def.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    // Sleeping mode 0 never sleeps, 1 starts awake and may sleep, 2 starts asleep.
    def.allowSleep = m_SleepingMode != 0;
    def.awake = m_SleepingMode != 2;
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    def.bullet = m_CollisionDetection == 1;
    def.enabled = true;
    // The way back from Box2D to this object: ResetBody2DMassData casts this pointer to
    // Rigidbody2D.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    def.gravityScale = m_GravityScale;
    GameObject* go = GetGameObjectPtr();
    // On an inactive object the body starts at Box2D's default pose and m_WrittenPose keeps what
    // it held.
    if (go != nullptr && go->IsActiveInHierarchy() && go->GetTransform() != nullptr)
    {
        Transform* t = go->GetTransform();
        t->GetPositionAndRotation(m_WrittenPose.position, m_WrittenPose.rotation);
        def.position.Set(m_WrittenPose.position.x, m_WrittenPose.position.y);
        def.angle = ZAngleOfRotation(m_WrittenPose.rotation);
    }
    m_Body = world->CreateBody(&def);
    // Needs the new body. With no fixtures yet it gives the body m_Mass, or 1 under auto-mass;
    // ResetPoseMemory then starts both remembered poses from the pose just read.
    ResetMassData();
    ResetPoseMemory();
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(*this);
}

// For callers that hold just a b2Body. A body without a Rigidbody2D in its user data gets Box2D's
// own mass computation.
void ResetBody2DMassData(b2Body* body)
{
    if (body == nullptr)
        return;
    if (Rigidbody2D* rigidbody = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
        rigidbody->ResetMassData();
    else
        body->ResetMassData();
}

void Rigidbody2D::ResetMassData()
{
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_dynamicBody)
    {
        // Kinematic and static bodies have no mass in Box2D, so the mass rule is not applied to
        // them.
        m_Body->ResetMassData();
        UpdateConstraints(false);
        return;
    }
    ApplyMassRule();
    // Comes after the mass rule, because the constraint joints are anchored at the centre of mass,
    // which the rule may have moved.
    UpdateConstraints(false);
}

// Computes mass, centre and inertia and hands them to Box2D. The fixtures supply the centre and
// the distribution, while m_Mass supplies the amount unless auto-mass is on. ResetMassData and
// UpdateConstraints call it for dynamic bodies.
void Rigidbody2D::ApplyMassRule()
{
    // Sum over the fixtures the colliders stand for (Box2D holds them at density 0); triggers and
    // fixtures of density 0 give no mass.
    float totalMass = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    float inertia = 0.0f;
    for (b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        const Collider2D* collider = reinterpret_cast<const Collider2D*>(f->GetUserData().pointer);
        const float density = collider != nullptr ? collider->GetFixtureDensity() : f->GetDensity();
        // The negated comparison also skips a NaN density.
        if (f->IsSensor() || !(density > 0.0f))
            continue;
        b2MassData md;
        f->GetShape()->ComputeMass(&md, density);
        totalMass += md.mass;
        // Sums mass times centre, divided by the total after the loop. Masses 1 at x 0 and 3 at x
        // 4 sum to 12, and 12 / 4 puts the centre at 3.
        centre += md.mass * md.center;
        // ComputeMass gives the inertia about the body origin, so the parts can be added directly
        // without shifting them first.
        inertia += md.I;
    }
    if (totalMass > 0.0f)
        centre *= 1.0f / totalMass;
    else
        totalMass = 1.0f;
    if (m_UseAutoMass)
    {
        // Auto-mass overwrites the stored mass, so m_Mass reads as the computed value from here
        // on.
        m_Mass = ClampBody2D(totalMass, kMinMass2D, kMaxMass2D);
        totalMass = m_Mass;
    }
    b2MassData data;
    data.mass = m_Mass;
    data.center = centre;
    const float centreSq = b2Dot(centre, centre);
    // A body that cannot turn needs no inertia, and Box2D skips its check for a positive one when
    // it is 0.
    if (m_Body->IsFixedRotation())
        data.I = 0.0f;
    else
    {
        // Moves the inertia from the origin to the centre of mass, then scales it from fixture
        // mass to body mass. With inertia 10, fixture mass 2, squared distance 1 and body mass 4,
        // that is (10 - 2) · 2 = 16.
        float central = inertia > 0.0f ? (inertia - totalMass * centreSq) * (m_Mass / totalMass) : 1.0f;
        if (!(central > 0.0f))
            central = 1.0f;
        // Box2D takes the inertia about the body origin and subtracts m·|c|² again, in float: keep the
        // difference above zero.
        float aboutOrigin = central + m_Mass * centreSq;
        // Far from the origin the sum can swallow the central part. Mass 1000 with a squared
        // distance of 1000000 gives 1e9, where floats are 64 apart, so adding 1 changes nothing;
        // one step up leaves 64, which satisfies Box2D's check for a positive inertia.
        while (!(aboutOrigin - m_Mass * centreSq > 0.0f))
            aboutOrigin = std::nextafter(aboutOrigin, std::numeric_limits<float>::infinity());
        data.I = aboutOrigin;
    }
    m_Body->SetMassData(&data);
}

// Refused under auto-mass, where ApplyMassRule owns m_Mass, and for NaN; other values are clamped.
// ResetMassData then rescales the inertia to the new mass.
void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        TORVO_WARNING_OBJ("Mass cannot be set on the rigid-body when it is using auto-mass.",
                          GetInstanceID());
        return;
    }
    if (std::isnan(mass))
    {
        TORVO_WARNING_OBJ("Rigidbody2D mass must be a number; the mass is left as it was.", GetInstanceID());
        return;
    }
    m_Mass = ClampBody2D(mass, kMinMass2D, kMaxMass2D);
    if (m_Body != nullptr)
        ResetMassData();
}

void Rigidbody2D::SetUseAutoMass(bool autoMass)
{
    m_UseAutoMass = autoMass;
    // Fixture densities depend on the flag: the colliders build them again.
    std::vector<Collider2D*> colliders;
    // A copied list, because Recreate replaces the very fixtures this list is gathered from.
    GetAttachedColliders(colliders);
    for (Collider2D* c : colliders)
        c->Recreate(true, nullptr);
    // Also covers a body without colliders, where no Recreate has run.
    ResetMassData();
}

void Rigidbody2D::SetGravityScale(float scale)
{
    if (std::isnan(scale))
    {
        TORVO_WARNING_OBJ("Rigidbody2D gravity scale must be a number; it is left as it was.",
                          GetInstanceID());
        return;
    }
    m_GravityScale = ClampBody2D(scale, -1000000.0f, 1000000.0f);
    if (m_Body == nullptr)
        return;
    // A change this small is kept in the field but not sent to the body, which avoids waking it
    // for nothing.
    if (std::fabs(m_Body->GetGravityScale() - m_GravityScale) <= 0.000001f)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    // With a scale of 0 gravity has no pull, so a sleeping body may stay asleep.
    if (m_GravityScale != 0.0f)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetLinearDrag(float drag)
{
    if (std::isnan(drag))
    {
        TORVO_WARNING_OBJ("Rigidbody2D drag must be a number; it is left as it was.", GetInstanceID());
        return;
    }
    m_LinearDrag = ClampBody2D(drag, 0.0f, 1000000.0f);
    // While a MovePosition is pending the damping is held at 0. The new value waits in
    // m_LinearDrag until EndMovePosition applies it.
    if (m_Body != nullptr && !m_MovePositionPending)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    if (std::isnan(drag))
    {
        TORVO_WARNING_OBJ("Rigidbody2D drag must be a number; it is left as it was.", GetInstanceID());
        return;
    }
    m_AngularDrag = ClampBody2D(drag, 0.0f, 1000000.0f);
    // Held back during a pending MoveRotation in the same way; EndMoveRotation applies it.
    if (m_Body != nullptr && !m_MoveRotationPending)
        m_Body->SetAngularDamping(m_AngularDrag);
}

// Rebuilds the colliders, changes the body type and recomputes the mass if the type really
// changed. Turning kinematic also stops the body, while turning dynamic leaves its velocity alone.
void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    for (Collider2D* c : colliders)
        c->Recreate(true, nullptr);
    const b2BodyType type = kinematic ? b2_kinematicBody : b2_dynamicBody;
    if (m_Body->GetType() != type)
    {
        m_Body->SetType(type);
        ResetMassData();
    }
    if (!kinematic)
        return;
    if (m_MovePositionPending || m_MoveRotationPending)
    {
        // The body's current velocity belongs to the pending move and must carry it to the target.
        // Clearing the saved values instead makes the End calls bring the body to rest afterwards.
        m_SavedVelocity = Vector2f(0, 0);
        m_SavedAngularVelocity = 0;
    }
    else
    {
        if (m_Body->GetType() != b2_staticBody)
            m_Body->SetLinearVelocity(b2Vec2(0, 0));
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0);
    }
}

// Out-of-range modes are clamped here, unlike in CheckConsistency. Mode 2 does not put an existing
// body to sleep: starting asleep is decided in CreateBody.
void Rigidbody2D::SetSleepingMode(int32_t mode)
{
    m_SleepingMode = static_cast<uint8_t>(std::clamp(mode, 0, 2));
    if (m_Body == nullptr)
        return;
    m_Body->SetSleepingAllowed(m_SleepingMode != 0);
    // A body that was already asleep has to be woken, since it may no longer sleep.
    if (m_SleepingMode == 0)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetConstraints(int32_t constraints)
{
    m_Constraints = constraints;
    UpdateConstraints(false);
}

// Brings rotation lock and hidden joints in line with m_Constraints. The joints are always
// destroyed and built again, so calling this after the body or its centre has moved re-anchors
// them. With final set they are just removed, as tear-down needs.
void Rigidbody2D::UpdateConstraints(bool final)
{
    if (m_Body == nullptr)
        return;
    b2World* world = World2D();
    const bool fixed = (m_Constraints & kFreezeRotation) != 0;
    if (m_Body->IsFixedRotation() != fixed)
    {
        // SetFixedRotation makes Box2D recompute the mass from the fixtures, which it holds at
        // density 0, so the mass rule must run again. ApplyMassRule is called directly because
        // ResetMassData would call back into this method.
        m_Body->SetFixedRotation(fixed);
        if (m_Body->GetType() == b2_dynamicBody)
            ApplyMassRule();
    }
    if (world == nullptr)
        return;
    if (m_ConstraintJointX != nullptr)
        world->DestroyJoint(m_ConstraintJointX);
    if (m_ConstraintJointY != nullptr)
        world->DestroyJoint(m_ConstraintJointY);
    // Cleared at once, so a later call cannot destroy the same joint twice.
    m_ConstraintJointX = m_ConstraintJointY = nullptr;
    if (final)
        return;
    Physics2DWorld* holder = GetPhysics2DWorld();
    for (int axis = 0; axis < 2; ++axis)
    {
        const int32_t bit = axis == 0 ? kFreezePositionX : kFreezePositionY;
        if ((m_Constraints & bit) == 0)
            continue;
        // A wheel joint lets the body slide along its axis and turn, but not move across the axis.
        // Freezing x therefore uses the y axis (0, 1), and freezing y uses (1, 0). With stiffness
        // and damping at 0 the spring along the axis has no effect.
        b2WheelJointDef def;
        def.Initialize(holder->GetGroundBody(), m_Body, m_Body->GetWorldCenter(),
                       axis == 0 ? b2Vec2(0.0f, 1.0f) : b2Vec2(1.0f, 0.0f));
        // Otherwise the joint would switch off collisions between this body and the ground body.
        def.collideConnected = true;
        def.enableMotor = false;
        def.maxMotorTorque = 0.0f;
        def.motorSpeed = 0.0f;
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        // The joint's user data stays empty, which is how the joint walks in this class tell it
        // from one owned by a Joint2D.
        b2Joint* joint = world->CreateJoint(&def);
        (axis == 0 ? m_ConstraintJointX : m_ConstraintJointY) = joint;
    }
}

// Creates the body if the object is active, or pushes changed fields into an existing one. Bits 1
// and 4 of the awake mode skip that push, because CreateBody reads the same fields itself.
void Rigidbody2D::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy() && m_Body == nullptr)
        CreateBody();
    const bool fresh = (awakeMode & 1) != 0 || (awakeMode & 4) != 0;
    if (m_Body != nullptr && !fresh)
    {
        // SetMass would refuse and log a warning under auto-mass, so the mass is recomputed
        // directly.
        if (m_UseAutoMass)
            ResetMassData();
        else
            SetMass(m_Mass);
        // Passing a field to its own setter clamps it again and respects a pending move, which a
        // direct call on the body would not.
        SetLinearDrag(m_LinearDrag);
        SetAngularDrag(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        ResetPoseMemory();
        m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepingMode(m_SleepingMode);
    }
    // Colliders on this object and its children may have been built before this body existed;
    // re-creating them lets them attach to it.
    if ((awakeMode & 4) != 0)
        ReattachChildColliders();
    if (awakeMode == 0 || (awakeMode & 4) != 0 || (awakeMode & 16) != 0)
        RefilterColliders();
}

// Takes the body apart in dependency order: colliders, contacts, constraint joints, Joint2D
// joints, leftover fixtures, then the body. DestroyBody frees whatever is still attached, so an
// owner that had not let go would keep a dangling pointer.
void Rigidbody2D::Deactivate(int32_t deactivationMode)
{
    Super::Deactivate(deactivationMode);
    if (m_Body == nullptr)
        return;
    b2World* world = World2D();
    Physics2DWorld* holder = GetPhysics2DWorld();
    // The bodies went with the world, so the pointer is dropped without touching what it refers
    // to.
    if (world == nullptr || holder == nullptr)
    {
        m_Body = nullptr;
        return;
    }
    if (m_Body->GetFixtureList() != nullptr)
    {
        std::vector<Collider2D*> colliders;
        GetAttachedColliders(colliders);
        GameObject* go = GetGameObjectPtr();
        // If the object is still active, this component alone is going away: the colliders live on
        // and are rebuilt with this body ignored. Otherwise their fixtures are just destroyed.
        const bool stillActive = go != nullptr && go->IsActiveInHierarchy();
        for (Collider2D* c : colliders)
        {
            if (stillActive)
                c->Recreate(false, this);
            else
                c->DestroyFixtures(false);
        }
    }
    holder->RemoveRigidbodyContacts(this);
    UpdateConstraints(true);
    // The hidden constraint joints are gone: every joint left belongs to a Joint2D.
    std::vector<Joint2D*> joints;
    for (b2JointEdge* e = m_Body->GetJointList(); e != nullptr; e = e->next)
        if (Joint2D* j = reinterpret_cast<Joint2D*>(e->joint->GetUserData().pointer))
            joints.push_back(j);
    for (Joint2D* j : joints)
        j->ReleaseJoint(deactivationMode == 1 || deactivationMode == 2);
    for (b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
        holder->ForgetFixture(f);
    world->DestroyBody(m_Body);
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
}

// The body's position comes first, since the transform can lag behind it; without a body the
// transform answers, and without that the origin.
Vector2f Rigidbody2D::GetPosition() const
{
    if (m_Body != nullptr)
        return Vector2f(m_Body->GetPosition().x, m_Body->GetPosition().y);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->GetTransform() != nullptr)
    {
        const Vector3f p = go->GetTransform()->GetPosition();
        return Vector2f(p.x, p.y);
    }
    return Vector2f(0, 0);
}

// During a MovePosition the body's velocity is an artificial one that reaches the target, so the
// saved velocity is reported instead.
Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_MovePositionPending)
        return m_SavedVelocity;
    if (m_Body == nullptr)
        return Vector2f(0, 0);
    return Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
}

// Degrees per second to the caller, although both the body and the saved value use radians.
float Rigidbody2D::GetAngularVelocity() const
{
    if (m_MoveRotationPending)
        return m_SavedAngularVelocity * kRadToDeg2D;
    return m_Body != nullptr ? m_Body->GetAngularVelocity() * kRadToDeg2D : 0.0f;
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

bool Rigidbody2D::IsBodyActive() const
{
    return m_Body != nullptr && m_Body->IsEnabled();
}

// Putting a body to sleep also makes Box2D clear its velocities and forces.
void Rigidbody2D::SetSleeping(bool sleep)
{
    if (m_Body != nullptr)
        m_Body->SetAwake(!sleep);
}

// Does not wake the body: a force on a sleeping or non-dynamic one is dropped.
void Rigidbody2D::AddForce(const Vector2f& force)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody || !m_Body->IsAwake())
        return;
    m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), false);
}

// Reaches the target by velocity rather than by teleport, so contacts on the way are seen. From x
// 1 to 1.5 with a step of 0.02 the velocity is 25. Box2D's limit of 2 units per step still
// applies, so a farther target is not reached in one step.
void Rigidbody2D::MovePosition(const Vector2f& target)
{
    if (m_Body == nullptr)
        return;
    const float dt = FixedDeltaTime2D();
    // Saved on the first call alone. A second call before EndMovePosition would otherwise store
    // the artificial velocity as the real one.
    if (!m_MovePositionPending)
        m_SavedVelocity = Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
    if (m_Body->GetType() != b2_staticBody && dt > 0.0f)
    {
        const b2Vec2 v((target.x - m_Body->GetPosition().x) / dt, (target.y - m_Body->GetPosition().y) / dt);
        if (v.LengthSquared() > 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(v);
    }
    // Drag would make the body fall short of the target; EndMovePosition puts it back.
    m_Body->SetLinearDamping(0.0f);
    m_MovePositionPending = true;
}

// The angle is in radians, and the turn is made through angular velocity as MovePosition does for
// position.
void Rigidbody2D::MoveRotation(float angle)
{
    if (m_Body == nullptr)
        return;
    const float dt = FixedDeltaTime2D();
    const float diff = angle - m_Body->GetAngle();
    // Sine and cosine wrap the difference into -π to π, so the body takes the shorter way. From
    // 3.0 to -3.0 the raw difference is -6, but the turn is about 0.283, or 14.2 radians per
    // second at a step of 0.02.
    const float delta = std::atan2(std::sin(diff), std::cos(diff));
    // As in MovePosition, repeated calls must not overwrite the real velocity.
    if (!m_MoveRotationPending)
        m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation() && dt > 0.0f)
    {
        const float w = delta / dt;
        if (w * w > 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(w);
    }
    m_Body->SetAngularDamping(0.0f);
    m_MoveRotationPending = true;
}

// Ends a pending move and does nothing without one. A saved velocity that is not zero wakes the
// body, so it carries on as before the move.
void Rigidbody2D::EndMovePosition()
{
    if (!m_MovePositionPending)
        return;
    // Cleared before the body check, so a move whose body has gone does not stay pending.
    m_MovePositionPending = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody)
    {
        if (m_SavedVelocity.x != 0.0f || m_SavedVelocity.y != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(b2Vec2(m_SavedVelocity.x, m_SavedVelocity.y));
    }
    // Takes the field rather than a saved damping, which picks up a drag set during the move.
    m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::EndMoveRotation()
{
    if (!m_MoveRotationPending)
        return;
    m_MoveRotationPending = false;
    if (m_Body == nullptr)
        return;
    // With fixed rotation MoveRotation set no velocity, so there is none to restore.
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        if (m_SavedAngularVelocity * m_SavedAngularVelocity > 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(m_SavedAngularVelocity);
    }
    m_Body->SetAngularDamping(m_AngularDrag);
}

// Keeps the last simulated pose as the older one of the pair before a new one replaces it.
void Rigidbody2D::RememberPreviousPose()
{
    m_PreviousPose = m_SimulatedPose;
    m_HasPreviousPose = true;
}

// Makes both poses equal to the written one, so nothing blends from a place the body has left, for
// example after a teleport.
void Rigidbody2D::ResetPoseMemory()
{
    m_HasPreviousPose = false;
    m_PreviousPose = m_SimulatedPose = m_WrittenPose;
}

// Puts the body at the origin at rest. The joints are rebuilt last, since they have to see the new
// pose.
void Rigidbody2D::ResetInvalidPose()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vec2(0, 0), 0);
    if (m_Body->GetType() != b2_staticBody)
        m_Body->SetLinearVelocity(b2Vec2(0, 0));
    if (!m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(0);
    RecreateAttachedJoints();
}

// Appends to out and returns how many were added. A collider can own several fixtures, such as the
// pieces of a polygon, so duplicates are filtered, but just among the entries added by this call.
int32_t Rigidbody2D::GetAttachedColliders(std::vector<Collider2D*>& out) const
{
    if (m_Body == nullptr)
        return 0;
    const size_t before = out.size();
    for (b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        Collider2D* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
        if (c != nullptr &&
            std::find(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(), c) == out.end())
            out.push_back(c);
    }
    return static_cast<int32_t>(out.size() - before);
}

// Has the contacts of enabled colliders with fixtures filtered again, leaving out those used by an
// effector. The body is woken in any case, even when no collider qualified.
void Rigidbody2D::RefilterColliders()
{
    if (m_Body == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    for (Collider2D* c : colliders)
        if (c->GetEnabled() && !c->m_UsedByEffector && !c->GetFixtures().empty())
            c->RefilterContacts();
    m_Body->SetAwake(true);
}

void Rigidbody2D::ReattachChildColliders()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    dynamic_array<Torvo::Component*> found(kMemTempAlloc);
    GetComponentsInChildren(*go, false, Collider2D::kClassID, found);
    // Instance ids instead of pointers: a collider that disappears while another is rebuilt is
    // then no longer found and is skipped.
    std::vector<int32_t> ids;
    for (Torvo::Component* c : found)
        ids.push_back(c->GetInstanceID());
    for (int32_t id : ids)
        if (Collider2D* c = dynamic_instanceID_cast<Collider2D>(Object::IDToPointer(id)))
            if (c->GetEnabled())
                c->Recreate(false, nullptr);
}

void Rigidbody2D::RecreateAttachedJoints()
{
    if (m_Body == nullptr)
        return;
    // Collected first: re-creating a joint edits the body's joint list. The hidden constraint joints
    // carry no user data and are skipped.
    std::vector<int32_t> ids;
    for (b2JointEdge* e = m_Body->GetJointList(); e != nullptr; e = e->next)
        if (Joint2D* j = reinterpret_cast<Joint2D*>(e->joint->GetUserData().pointer))
            if (std::find(ids.begin(), ids.end(), j->GetInstanceID()) == ids.end())
                ids.push_back(j->GetInstanceID());
    // Looked up again by id, for the same reason as in ReattachChildColliders.
    for (int32_t id : ids)
        if (Joint2D* j = dynamic_instanceID_cast<Joint2D>(Object::IDToPointer(id)))
            j->Recreate(false);
}

void Rigidbody2D::LayersChanged(MessageData&)
{
    // A sleeping body would not react to the changed layers, so it is woken.
    SetSleeping(false);
}

// Carries a transform change into the body. In the mask, bit 1 takes over the position and bit 2
// the rotation; bit 32 moves by velocity instead of teleporting, bit 64 adds the body to the
// manager, and bit 8 has the joints rebuilt.
void Rigidbody2D::TransformChanged(MessageData& data)
{
    if (m_Body == nullptr)
        return;
    const uint32_t mask = static_cast<uint32_t>(data.GetInt());
    Physics2DManager* manager = GetPhysics2DManager();
    const bool messagesOn = manager == nullptr || manager->GetColliderMessagesEnabled();
    // With messages off, changes this body is itself writing are ignored, as they would feed its
    // own pose back. An awake dynamic body is left to the simulation.
    if (!messagesOn)
    {
        if (m_WritingTransform)
            return;
        if (m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake())
            return;
    }
    if ((mask & 64) != 0 && manager != nullptr)
        manager->AddRigidbody(*this);
    const bool drive = (mask & 32) != 0 && m_Body->GetType() != b2_staticBody;
    Transform* transform = GetGameObject().GetTransform();
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    bool teleport = (mask & 1) != 0;
    // With interpolation mode 1 a position within 0.0001 of the last written one is no teleport. A
    // written x of 2.0 and a new x of 2.00005 leave the simulated position alone.
    if (teleport && m_HasPreviousPose && m_Interpolate == 1 &&
        std::fabs(position.x - m_WrittenPose.position.x) <= 0.0001f &&
        std::fabs(position.y - m_WrittenPose.position.y) <= 0.0001f)
        teleport = false;
    if ((mask & 3) != 0)
    {
        m_WrittenPose.position = position;
        m_WrittenPose.rotation = rotation;
        // Starts from the body's own pose, so a part whose bit is not set keeps its simulated
        // value.
        b2Vec2 p = m_Body->GetPosition();
        float angle = m_Body->GetAngle();
        if ((mask & 1) != 0)
            p.Set(position.x, position.y);
        if ((mask & 2) != 0)
            angle = ZAngleOfRotation(rotation);
        if ((mask & 2) != 0 || teleport)
        {
            if (drive)
            {
                MovePosition(Vector2f(p.x, p.y));
                if (m_Body != nullptr)
                    MoveRotation(angle);
            }
            else if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(angle))
            {
                m_Body->SetTransform(p, angle);
                RefilterColliders();
                // The hidden joints are anchored at the old place and would pull the body back, so
                // they are made again here.
                UpdateConstraints(false);
            }
        }
        // A direct placement cancels a pending move of the same kind and restores its velocity and
        // drag. A driven body has just started such a move, so it is left out.
        if (messagesOn && !drive)
        {
            if (teleport)
                ResetPoseMemory();
            if ((mask & 1) != 0)
                EndMovePosition();
            if ((mask & 2) != 0)
                EndMoveRotation();
        }
    }
    // A driven body has not moved yet, so its joints still fit; after a direct change they need
    // new anchors.
    if (!drive && (mask & (8 | 1 | 2)) != 0)
        RecreateAttachedJoints();
}

// The animator's root motion: a kinematic body is placed at once, a dynamic one is given the velocity
// that covers the delta this frame (its fall kept by the gravity weight) and turns through MoveRotation.
void Rigidbody2D::ApplyRootMotion(MessageData& data)
{
    AnimatorMoveRecord* record = static_cast<AnimatorMoveRecord*>(data.GetRecord());
    // A record already marked as handled is left alone, so the motion is not applied twice.
    if (m_Body == nullptr || record == nullptr || record->handled)
        return;
    const float angle = ZAngleOfRotation(record->targetRotation);
    if (m_Body->GetType() == b2_kinematicBody)
    {
        const b2Vec2 p = m_Body->GetPosition();
        // The position is a delta added to the body's own position, while the angle is the
        // absolute target.
        m_Body->SetTransform(b2Vec2(p.x + record->positionDelta.x, p.y + record->positionDelta.y), angle);
    }
    else
    {
        Transform* transform = GetGameObject().GetTransform();
        const Quaternionf r = transform != nullptr ? transform->GetRotation() : Quaternionf::identity;
        const Quaternionf inverse = Inverse(r);
        const Vector2f now = GetVelocity();
        const TimeManager* time = GetTimeManagerPtr();
        // Turns the frame's delta into a velocity. Without a time manager it is 0, so the delta
        // adds no speed.
        const float s = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        const float w = record->gravityWeight;
        if (m_GravityScale > 0.0f)
        {
            const Vector2f g = GetPhysics2DSettings().m_Gravity;
            // Cancels the share of gravity the animation takes over. At weight 0, scale 1, mass 2
            // and gravity -9.81, k is -2 and the force is +19.62, just the body's weight upwards;
            // at weight 1 there is no force.
            const float k = -(1.0f - w) * m_GravityScale * m_Mass;
            AddForce(Vector2f(k * g.x, k * g.y));
        }
        if (m_Body->GetType() != b2_staticBody)
        {
            Vector3f u = RotateVectorByQuat(inverse, record->positionDelta * s);
            // The mix happens along the object's own up axis, hence the turn into its local frame
            // and back. Weight 1 keeps the current up speed, weight 0 takes the animation's.
            u.y = w * RotateVectorByQuat(inverse, Vector3f(now.x, now.y, 0.0f)).y + (1.0f - w) * u.y;
            const Vector3f v = RotateVectorByQuat(r, u);
            if (v.x * v.x + v.y * v.y > 0.0f)
                m_Body->SetAwake(true);
            m_Body->SetLinearVelocity(b2Vec2(v.x, v.y));
        }
        MoveRotation(angle);
    }
    if (m_Body != nullptr)
        m_Body->SetAwake(true);
    record->handled = true;
}

// Climbs from the object through its parents and returns the nearest body on an active object, or
// null. The excluded body is passed over, so a search can find the next one up while that body is
// going away.
Rigidbody2D* FindAttachedRigidbody2D(GameObject* gameObject, const Rigidbody2D* excluded)
{
    if (gameObject == nullptr)
        return nullptr;
    Transform* t = gameObject->GetTransform();
    for (GameObject* go = gameObject; go != nullptr;)
    {
        Rigidbody2D* body = static_cast<Rigidbody2D*>(go->QueryComponentExactClass(Rigidbody2D::kClassID));
        if (body != nullptr && body != excluded && go->IsActiveInHierarchy())
            return body;
        // A null parent ends the climb at the root.
        t = t != nullptr ? t->GetParent() : nullptr;
        go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

void RegisterRigidbody2DClassCallbacks()
{
    RegisterClassCallbacks(Rigidbody2D::kClassID, &Rigidbody2D::RegisterClassInfoStatic, nullptr,
                           &Rigidbody2DPostInitialize, nullptr);
}
