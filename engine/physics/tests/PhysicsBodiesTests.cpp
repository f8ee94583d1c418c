// Rigid bodies and colliders of the manager's step: poses written back parents first, the deep
// hierarchy list, interpolation between steps, ignored collider pairs, and the recorded reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/tests/PhysicsSceneFixture.h"

namespace
{
using namespace physics_test;
using objects_test::LogCapture;

constexpr const char* kTooDeep =
    "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";

// A game object with a Transform, a Rigidbody and a BoxCollider whose kit actor and shape the test
// makes, linked as the components link them: actor and shape user data, the collider handle in the
// filter words.
struct Body
{
    GameObject* go = nullptr;
    Rigidbody* body = nullptr;
    BoxCollider* collider = nullptr;
    PxRigidDynamic* actor = nullptr;

    Body(PhysicsFixture&, const char* name, PxVec3 at, bool dynamic = true)
    {
        static const char* const kDynamic[] = {"Transform", "Rigidbody", "BoxCollider", nullptr};
        static const char* const kStatic[] = {"Transform", "BoxCollider", nullptr};
        go = CreateGameObject(name, dynamic ? kDynamic : kStatic);
        go->QueryComponent<Transform>()->SetPosition(Vector3f(at.x, at.y, at.z));
        collider = static_cast<BoxCollider*>(go->QueryComponentDerivedFrom(Collider::kClassID));
        if (!dynamic)
            collider->SetSize(Vector3f(20, 1, 20));
        if (dynamic)
        {
            body = static_cast<Rigidbody*>(go->QueryComponentExactClass(Rigidbody::kClassID));
            actor = body->GetActor();
        }
    }
    Transform& GetTransform() const { return *go->QueryComponent<Transform>(); }
    Vector3f Position() const { return GetTransform().GetPosition(); }
};

void ExpectNear(const Vector3f& a, const PxVec3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(PhysicsBodies, PosesAreWrittenParentsFirstAndAsleepOrPendingBodiesAreSkipped)
{
    JobQueueScope jobs;
    PhysicsFixture f;
    Body parent(f, "Parent", PxVec3(0, 10, 0));
    Body child(f, "Child", PxVec3(3, 10, 0));
    Body resting(f, "Resting", PxVec3(-3, 10, 0));
    Body pending(f, "Pending", PxVec3(-6, 10, 0));
    child.GetTransform().SetParent(&parent.GetTransform());
    child.actor->setLinearVelocity(PxVec3(0, 4, 0)); // moves against its parent
    // The child's node is listed before the parent's in the order of calls; depth orders them.
    f.manager->SetRigidbodyDepth(child.GetTransform().GetDepth(), child.body->GetNode());
    f.manager->SetRigidbodyDepth(parent.GetTransform().GetDepth(), parent.body->GetNode());
    f.manager->SetRigidbodyDepth(0, resting.body->GetNode());
    f.manager->SetRigidbodyDepth(0, pending.body->GetNode());
    pending.body->GetNode().pendingFlags = RigidbodyNode::kKinematicPosePending;
    resting.actor->putToSleep();

    f.Steps(10);
    ExpectNear(parent.Position(), parent.actor->getGlobalPose().p, 1e-4f, "parent");
    ExpectNear(child.Position(), child.actor->getGlobalPose().p, 1e-4f, "child");
    EXPECT_LT(parent.Position().y, 9.9f);
    EXPECT_FLOAT_EQ(resting.Position().y, 10.0f);
    EXPECT_FLOAT_EQ(pending.Position().y, 10.0f);
    EXPECT_LT(pending.actor->getGlobalPose().p.y, 9.9f);

    // Destroying a body unlinks its node.
    DestroyObject(child.go);
    DestroyObject(parent.go);
    DestroyObject(resting.go);
    DestroyObject(pending.go);
    EXPECT_EQ(f.manager->GetDepthList(0).m_Next, &f.manager->GetDepthList(0));
}

TEST(PhysicsBodies, DepthOf63OrMoreGoesToTheLastListWithTheHierarchyMessage)
{
    PhysicsFixture f;
    RigidbodyNode shallow, deep, deeper;
    LogCapture log;
    f.manager->SetRigidbodyDepth(62, shallow);
    EXPECT_EQ(log.CountExact(kTooDeep), 0u);
    f.manager->SetRigidbodyDepth(63, deep);
    f.manager->SetRigidbodyDepth(200, deeper);
    EXPECT_EQ(log.CountExact(kTooDeep), 2u);
    EXPECT_EQ(f.manager->GetDepthList(62).m_Next, &shallow.depthLink);
    EXPECT_EQ(f.manager->GetDepthList(63).m_Next, &deep.depthLink);
    EXPECT_EQ(deep.depthLink.m_Next, &deeper.depthLink);
    // Moving a node takes it out of its old list.
    f.manager->SetRigidbodyDepth(1, deep);
    EXPECT_EQ(f.manager->GetDepthList(63).m_Next, &deeper.depthLink);
    EXPECT_EQ(f.manager->GetDepthList(1).m_Next, &deep.depthLink);
}

// A clock the test moves.
struct StepClock : RealTimeClock
{
    double now = 100.0;
    double GetTimeSinceStartup() override { return now; }
};

TEST(PhysicsBodies, InterpolationShowsThePreviousPoseAtTheFixedTimeAndTheCurrentOneAStepLater)
{
    JobQueueScope jobs;
    PhysicsFixture f;
    StepClock clock;
    f.time->SetClock(&clock);
    f.time->ResetTime(true);
    Body smooth(f, "Smooth", PxVec3(0, 10, 0));
    Body ahead(f, "Ahead", PxVec3(4, 10, 0));
    smooth.body->SetInterpolation(RigidbodyNode::kInterpolate);
    ahead.body->SetInterpolation(RigidbodyNode::kExtrapolate);
    ahead.actor->setAngularVelocity(PxVec3(0, 0, 0));
    f.Steps(5);
    const PxVec3 before = smooth.actor->getGlobalPose().p;
    f.Steps(1);
    const PxVec3 after = smooth.actor->getGlobalPose().p;
    ASSERT_LT(after.y, before.y);

    // Time equals the fixed time: the interpolating body shows the pose before the last step, the
    // extrapolating one its current pose.
    ASSERT_EQ(f.time->GetCurTime(), f.time->GetFixedTime());
    CallPlayerLoopHook(17);
    ExpectNear(smooth.Position(), before, 1e-5f, "interpolated at the fixed time");
    ExpectNear(ahead.Position(), ahead.actor->getGlobalPose().p, 1e-5f, "extrapolated by 0");
    EXPECT_FLOAT_EQ(ahead.GetTransform().GetRotation().w, 1.0f);

    // The first fixed step of the next frame gives back the simulated pose.
    CallPlayerLoopHook(10);
    ExpectNear(smooth.Position(), after, 1e-5f, "written back");

    // One frame later (a full fixed step past the fixed time): the current pose, and the
    // extrapolated one a step of velocity ahead.
    f.time->Update();
    f.time->Update();
    ASSERT_NEAR(f.time->GetCurTime() - f.time->GetFixedTime(), f.time->GetFixedDeltaTime(), 1e-6);
    CallPlayerLoopHook(17);
    ExpectNear(smooth.Position(), after, 1e-5f, "interpolated a step later");
    const PxVec3 v = ahead.actor->getLinearVelocity();
    const PxVec3 p = ahead.actor->getGlobalPose().p;
    const float diff = f.time->GetFixedDeltaTime();
    ExpectNear(ahead.Position(), PxVec3(p.x + v.x * diff, p.y + v.y * diff, p.z + v.z * diff), 1e-4f,
               "extrapolated a step later");

    smooth.body->SetInterpolation(RigidbodyNode::kNoInterpolation);
    EXPECT_FALSE(smooth.body->GetNode().interpolationLink.IsInList());
    f.time->SetClock(nullptr);
    DestroyObject(smooth.go);
    DestroyObject(ahead.go);
}

TEST(PhysicsBodies, IgnoredColliderPairsFallThroughAndResetFilteringOnlyOnChange)
{
    JobQueueScope jobs;
    PhysicsFixture f;
    Body ground(f, "Ground", PxVec3(0, 0, 0), false);
    Body box(f, "Box", PxVec3(0, 3, 0));
    testhooks::resetCallCounts();
    f.manager->IgnoreCollision(*box.collider, *ground.collider, true);
    f.manager->IgnoreCollision(*box.collider, *ground.collider, true);
    EXPECT_EQ(testhooks::callCount(testhooks::kResetFiltering), 2u); // one per shape's actor, once
    EXPECT_TRUE(box.collider->IsIgnoring(ground.collider));
    EXPECT_TRUE(ground.collider->IsIgnoring(box.collider));
    box.collider->SetIgnoreCollision(box.collider, true); // never itself
    EXPECT_EQ(box.collider->GetIgnoreList().size(), 1u);

    f.Steps(120);
    EXPECT_LT(box.actor->getGlobalPose().p.y, -20.0f);
    EXPECT_TRUE(f.recorder.log.empty());

    // Meeting again: the next step's filter keeps the pair.
    f.manager->IgnoreCollision(*ground.collider, *box.collider, false);
    EXPECT_EQ(testhooks::callCount(testhooks::kResetFiltering), 4u);
    EXPECT_FALSE(box.collider->IsIgnoring(ground.collider));
    box.actor->setGlobalPose(PxTransform(PxVec3(0, 3, 0)));
    box.actor->setLinearVelocity(PxVec3(0, 0, 0));
    f.Steps(150);
    EXPECT_NEAR(box.actor->getGlobalPose().p.y, 1.0f, 0.01f);
    // No component listens for collision messages, so the pair asks for no reports.
    EXPECT_TRUE(f.recorder.log.empty());

    // A destroyed collider leaves the lists of the colliders it ignored.
    f.manager->IgnoreCollision(*box.collider, *ground.collider, true);
    DestroyObject(box.go);
    EXPECT_TRUE(ground.collider->GetIgnoreList().empty());
    DestroyObject(ground.go);
}

} // namespace

// A body remembers its last mass update while nothing it follows from changes, and leaves out a
// repeat; every change of a shape, the mass or the constraints must still reach the kit.
TEST(PhysicsBodies, MassUpdatesFollowEveryChangeOfShapesMassAndConstraints)
{
    struct Case
    {
        const char* name;
        void (*edit)(Rigidbody&, BoxCollider&);
        Vector3f inertia;
        Vector3f centre;
    };
    const float sixth = 1.0f / 6.0f;
    const Case cases[] = {
        {"size", [](Rigidbody&, BoxCollider& c) { c.SetSize(Vector3f(2, 1, 1)); },
         Vector3f(sixth, 5.0f / 12.0f, 5.0f / 12.0f), Vector3f(0, 0, 0)},
        {"centre", [](Rigidbody&, BoxCollider& c) { c.SetCenter(Vector3f(0.5f, 0, 0)); },
         Vector3f(sixth, sixth, sixth), Vector3f(0.5f, 0, 0)},
        {"trigger", [](Rigidbody&, BoxCollider& c) { c.SetIsTrigger(true); }, Vector3f(1, 1, 1),
         Vector3f(0, 0, 0)},
        {"disabled",
         [](Rigidbody& b, BoxCollider& c)
         {
             c.SetEnabled(false);
             b.SetMass(1);
         },
         Vector3f(1, 1, 1), Vector3f(0, 0, 0)},
        {"mass", [](Rigidbody& b, BoxCollider&) { b.SetMass(2); }, Vector3f(2 * sixth, 2 * sixth, 2 * sixth),
         Vector3f(0, 0, 0)},
        {"constraints",
         [](Rigidbody& b, BoxCollider&)
         {
             b.SetConstraints(Rigidbody::kFreezeRotationX);
             b.SetConstraints(0);
         },
         Vector3f(sixth, sixth, sixth), Vector3f(0, 0, 0)},
        // Constraints given to a current distribution are applied to it all the same.
        {"freeze", [](Rigidbody& b, BoxCollider&) { b.SetConstraints(Rigidbody::kFreezeRotationX); },
         Vector3f(0, sixth, sixth), Vector3f(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        JobQueueScope jobs;
        PhysicsFixture f;
        Body body(f, c.name, PxVec3(0, 10, 0));
        ExpectNear(body.body->GetInertiaTensor(), PxVec3(sixth, sixth, sixth), 1e-5f, c.name);
        // Asked again over the same inputs: nothing changes.
        body.body->SetMass(1);
        ExpectNear(body.body->GetInertiaTensor(), PxVec3(sixth, sixth, sixth), 1e-5f, c.name);
        c.edit(*body.body, *body.collider);
        ExpectNear(body.body->GetInertiaTensor(), PxVec3(c.inertia.x, c.inertia.y, c.inertia.z), 1e-5f,
                   c.name);
        ExpectNear(body.body->GetCenterOfMass(), PxVec3(c.centre.x, c.centre.y, c.centre.z), 1e-5f, c.name);
        DestroyObject(body.go);
    }
}

// Adding a body or a joint to an active game object sets it up once: the add's second Reset and
// AfterLoad find the kit actor (or joint) already made and in the scene, and the settings that scripts
// read afterwards are the defaults. Cases: a body on an object with and without a collider, and a joint
// on an object with a body and on one that gets its body as the joint's requirement.
TEST(PhysicsBodies, AddComponentMakesOneKitActorOrJoint)
{
    struct Case
    {
        const char* what;
        const char* const* components; // the object's components before the add
        int32_t added;
        PxU32 actors, joints, adds; // kit creations and scene additions of the add
    };
    static const char* const kBare[] = {"Transform", nullptr};
    static const char* const kBox[] = {"Transform", "BoxCollider", nullptr};
    static const char* const kBodyBox[] = {"Transform", "Rigidbody", "BoxCollider", nullptr};
    const Case cases[] = {
        {"body on a bare object", kBare, Rigidbody::kClassID, 1, 0, 1},
        {"body on an object with a collider", kBox, Rigidbody::kClassID, 1, 0, 1},
        {"joint beside a body", kBodyBox, Torvo::FixedJoint::kClassID, 0, 1, 0},
        {"joint bringing its body", kBox, Torvo::FixedJoint::kClassID, 1, 1, 1},
    };
    JobQueueScope jobs;
    PhysicsFixture f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* go = CreateGameObject(c.what, c.components);
        testhooks::resetCallCounts();
        ASSERT_NE(AddComponent(*go, c.added), nullptr);
        EXPECT_EQ(testhooks::callCount(testhooks::kCreateRigidDynamic), c.actors);
        EXPECT_EQ(testhooks::callCount(testhooks::kCreateJoint), c.joints);
        EXPECT_EQ(testhooks::callCount(testhooks::kAddActor), c.adds);

        auto* body = static_cast<Rigidbody*>(go->QueryComponentExactClass(Rigidbody::kClassID));
        ASSERT_NE(body, nullptr);
        PxRigidDynamic* actor = body->GetActor();
        ASSERT_NE(actor, nullptr);
        EXPECT_NE(actor->getScene(), nullptr);
        EXPECT_EQ(body->GetMass(), 1.0f);
        EXPECT_EQ(body->GetDrag(), 0.0f);
        EXPECT_EQ(actor->getAngularDamping(), 0.05f);
        EXPECT_EQ(actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY, 0u);
        EXPECT_EQ(actor->getRigidDynamicFlags() & PxRigidBodyFlag::eKINEMATIC, 0u);
        if (go->QueryComponentDerivedFrom(Collider::kClassID) != nullptr)
        {
            EXPECT_EQ(actor->getNbShapes(), 1u) << "the collider's shape is on the body";
        }
        if (auto* joint =
                static_cast<Torvo::FixedJoint*>(go->QueryComponentExactClass(Torvo::FixedJoint::kClassID)))
        {
            ASSERT_NE(joint->GetKitJoint(), nullptr);
            PxRigidActor *a0 = nullptr, *a1 = nullptr;
            joint->GetKitJoint()->getActors(a0, a1);
            EXPECT_EQ(a0, actor);
            EXPECT_EQ(a1, nullptr);
        }
        DestroyObject(go);
    }
}
