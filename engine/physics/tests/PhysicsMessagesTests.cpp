// Game objects built in code with PhysicsRecorder components, stepped through the simulate slot: the
// collision and trigger messages with both sides' views, immediate destruction refused during them,
// the scene queries, frozen axes and colliders moving to static actors when their body goes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/physics/AnimatorMoveRecord.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/tests/PhysicsRecorder.h"
#include "engine/physics/tests/PhysicsSceneFixture.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/physics/tests/PhysicsWorldFixture.h"
#include "engine/physics/tests/TestMeshes.h"
#include "engine/interfaces/ModuleInterfaces.h"

namespace
{
using namespace physics_test;
using objects_test::LogCapture;

// Counts exact matches of receiver name and message in the log that all recorders share. Objects
// with the same name would be counted together, so tests give distinct names to those they ask
// about.
int Count(const std::string& receiver, const std::string& message)
{
    int n = 0;
    for (const RecordedPhysicsMessage& m : PhysicsRecorder::Log())
        if (m.receiver == receiver && m.message == message)
            ++n;
    return n;
}

// Returns the oldest match, or null. The pointer goes into the shared log, so take it after the
// last step that matters: new messages or a clear may invalidate it.
const RecordedPhysicsMessage* First(const std::string& receiver, const std::string& message)
{
    for (const RecordedPhysicsMessage& m : PhysicsRecorder::Log())
        if (m.receiver == receiver && m.message == message)
            return &m;
    return nullptr;
}

// Bits for PhysicsRecorder::SetMask. One interested side is enough for a pair: below, the ground
// sets only kEnterExit and still records the stays that the box asked for.
constexpr uint32_t kStay = 1, kEnterExit = 2, kTriggerStay = 0x200;

TEST(PhysicsMessages, BoxOnGroundGetsEnterStayAndExitSeenFromBothSides)
{
    MessageWorld w;
    GameObject* ground = w.Ground();
    GameObject* box =
        w.Make("Box", {"Transform", "Rigidbody", "BoxCollider", "PhysicsRecorder"}, Vector3f(0, 1.3f, 0));
    Get<PhysicsRecorder>(box)->SetMask(kStay | kEnterExit);
    Get<PhysicsRecorder>(ground)->SetMask(kEnterExit);
    // Of the 60 steps one is the enter, so the 40 or more stays expected below leave at most 19
    // steps for the fall.
    w.Steps(60);
    ASSERT_EQ(Count("Box", "OnCollisionEnter"), 1);
    ASSERT_EQ(Count("Ground", "OnCollisionEnter"), 1);
    const RecordedPhysicsMessage* a = First("Box", "OnCollisionEnter");
    const RecordedPhysicsMessage* b = First("Ground", "OnCollisionEnter");
    // Each side is told about the other object. The ground has no Rigidbody, so the box sees no
    // body there, while the ground sees the box's.
    EXPECT_EQ(a->other, "Ground");
    EXPECT_FALSE(a->otherHasBody);
    EXPECT_EQ(b->other, "Box");
    EXPECT_TRUE(b->otherHasBody);
    EXPECT_GE(a->points, 1u);
    EXPECT_LE(a->points, CollisionReport::kMaxPoints);
    for (int i = 0; i < 3; ++i)
    {
        // Velocity and normal are given from the receiver's point of view and change sign between
        // the two sides. The impulse is the same vector for both.
        EXPECT_FLOAT_EQ(a->relativeVelocity[i], -b->relativeVelocity[i]);
        EXPECT_FLOAT_EQ(a->firstNormal[i], -b->firstNormal[i]);
        EXPECT_FLOAT_EQ(a->impulse[i], b->impulse[i]);
    }
    // Stay every touching step after the enter (the box listens for it).
    const int stays = Count("Box", "OnCollisionStay");
    EXPECT_GE(stays, 40);
    // The counts must be equal, not just both large: each touching step delivers the stay to both
    // sides or to neither.
    EXPECT_EQ(Count("Ground", "OnCollisionStay"), stays);
    EXPECT_EQ(Count("Box", "OnCollisionExit"), 0);

    // Moved off the ground: one exit on each side.
    box->GetTransform()->SetPosition(Vector3f(50, 1, 0));
    // The move goes through the transform, and two steps are enough for the pair to be found
    // separated and reported once.
    w.Steps(2);
    EXPECT_EQ(Count("Box", "OnCollisionExit"), 1);
    EXPECT_EQ(Count("Ground", "OnCollisionExit"), 1);
}

TEST(PhysicsMessages, AHitReportsTheSpeedBeforeTheSolverStoppedIt)
{
    // A body without gravity slides into a static wall: the enter's relative velocity is the speed it
    // arrived with, not what is left after the contact has been resolved.
    for (float speed : {3.0f, 10.0f})
    {
        // Each speed gets a world of its own. The loop below stops at the first enter, so the
        // second speed must not see the enter of the first.
        MessageWorld w;
        GameObject* wall =
            w.Make("Wall", {"Transform", "BoxCollider", "PhysicsRecorder"}, Vector3f(3, 5, 0));
        GameObject* box =
            w.Make("Box", {"Transform", "Rigidbody", "BoxCollider", "PhysicsRecorder"}, Vector3f(0, 5, 0));
        Get<PhysicsRecorder>(wall)->SetMask(kEnterExit);
        Get<PhysicsRecorder>(box)->SetMask(kEnterExit);
        Get<Rigidbody>(box)->SetUseGravity(false);
        Get<Rigidbody>(box)->SetVelocity(Vector3f(speed, 0, 0));
        // The gap is 2 units, from the box's face at 0.5 to the wall's at 2.5. With steps of 0.02
        // s that takes about 34 steps at speed 3 and 10 at speed 10. Stopping at the hit keeps the
        // later velocity check close to the contact.
        for (int i = 0; i < 100 && Count("Box", "OnCollisionEnter") == 0; ++i)
            w.Steps(1);
        ASSERT_EQ(Count("Box", "OnCollisionEnter"), 1) << speed;
        const RecordedPhysicsMessage* a = First("Box", "OnCollisionEnter");
        const RecordedPhysicsMessage* b = First("Wall", "OnCollisionEnter");
        // Asserted because both messages are read through pointers below, and First gives null
        // when the wall was told nothing.
        ASSERT_NE(b, nullptr) << speed;
        // The sign depends on whose view it is, so only the size is compared, to within one
        // percent: 0.03 at speed 3 and 0.1 at speed 10.
        EXPECT_NEAR(std::fabs(a->relativeVelocity.x), speed, 0.01f * speed);
        EXPECT_NEAR(a->relativeVelocity.y, 0, 1e-4f) << speed;
        EXPECT_NEAR(a->relativeVelocity.z, 0, 1e-4f) << speed;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(b->relativeVelocity[i], -a->relativeVelocity[i]) << speed;
        // The solver did stop it: the body's own velocity after the hit is far below the speed.
        EXPECT_LT(std::fabs(Get<Rigidbody>(box)->GetVelocity().x), 0.5f * speed) << speed;
    }
}

TEST(PhysicsMessages, TriggersEnterStayFromTheNextStepExitAndDisabledCollidersGetNoExit)
{
    MessageWorld w;
    GameObject* zone = w.Make("Zone", {"Transform", "BoxCollider", "PhysicsRecorder"}, Vector3f(0, 0, 0));
    Get<BoxCollider>(zone)->SetIsTrigger(true);
    // Size 4 around the origin puts the zone's top at y = 2 and its bottom at y = -2.
    Get<BoxCollider>(zone)->SetSize(Vector3f(4, 4, 4));
    GameObject* visitor =
        w.Make("Visitor", {"Transform", "Rigidbody", "SphereCollider", "PhysicsRecorder"}, Vector3f(0, 5, 0));
    Get<Rigidbody>(visitor)->SetUseGravity(false);
    Get<Rigidbody>(visitor)->SetVelocity(Vector3f(0, -5, 0));
    // The visitor falls 0.1 per step, so even its centre reaches the zone's top after 30 steps,
    // well inside the limit of 60.
    for (int i = 0; i < 60 && Count("Zone", "OnTriggerEnter") == 0; ++i)
        w.Steps(1);
    ASSERT_EQ(Count("Zone", "OnTriggerEnter"), 1);
    EXPECT_EQ(Count("Visitor", "OnTriggerEnter"), 1);
    EXPECT_EQ(First("Zone", "OnTriggerEnter")->other, "Visitor");
    // Stopped inside the zone, so the overlap lasts through the steps that follow and any missing
    // stay is due to the mask alone.
    Get<Rigidbody>(visitor)->SetVelocity(Vector3f(0, 0, 0));
    w.Steps(2);
    EXPECT_EQ(Count("Zone", "OnTriggerStay"), 0); // nobody listens yet

    // The step number is noted before the mask is set. The first stay must carry the next number,
    // so listening takes effect at the very next step, and three steps give three stays.
    const int added = PhysicsRecorder::s_Step;
    Get<PhysicsRecorder>(zone)->SetMask(kTriggerStay);
    w.Steps(3);
    EXPECT_EQ(Count("Zone", "OnTriggerStay"), 3);
    EXPECT_EQ(First("Zone", "OnTriggerStay")->step, added + 1);

    // At 0.8 units per step the visitor leaves the zone within a few steps. The loop stops at the
    // exit, so a repeated exit in the same step would show in the counts.
    Get<Rigidbody>(visitor)->SetVelocity(Vector3f(0, -40, 0));
    for (int i = 0; i < 30 && Count("Zone", "OnTriggerExit") == 0; ++i)
        w.Steps(1);
    EXPECT_EQ(Count("Zone", "OnTriggerExit"), 1);
    EXPECT_EQ(Count("Visitor", "OnTriggerExit"), 1);

    // A collider disabled inside its enter message gets no exit.
    PhysicsRecorder::Log().clear();
    // Placed at the zone's centre, so the enter comes from the first overlap test without any
    // movement. The log was cleared just before, which drops the visitor's exit from the counts.
    GameObject* quitter =
        w.Make("Quitter", {"Transform", "Rigidbody", "SphereCollider", "PhysicsRecorder"}, Vector3f(0, 0, 0));
    Get<Rigidbody>(quitter)->SetUseGravity(false);
    // The hook is static and runs for every recorder, and the zone gets an enter as well, so the
    // name check is needed to disable just the quitter's collider.
    PhysicsRecorder::s_OnMessage = [](PhysicsRecorder& self, const std::string& message)
    {
        if (message == "OnTriggerEnter" && self.GetGameObject().GetName() == std::string("Quitter"))
            Get<SphereCollider>(&self.GetGameObject())->SetEnabled(false);
    };
    w.Steps(3);
    EXPECT_EQ(Count("Quitter", "OnTriggerEnter"), 1);
    // Far outside the zone. Had the collider still been enabled, this move would have produced an
    // exit on both sides.
    Get<Rigidbody>(quitter)->SetPosition(Vector3f(0, 50, 0));
    w.Steps(3);
    EXPECT_EQ(Count("Quitter", "OnTriggerExit"), 0);
    EXPECT_EQ(Count("Zone", "OnTriggerExit"), 0);
    // No trace of the disabled collider's pair may remain. An entry left in either list could
    // later send a message for a pair that no longer exists.
    EXPECT_TRUE(w.manager->GetOtherPairs().empty() && w.manager->GetStayPairs().empty());
}

TEST(PhysicsMessages, ImmediateDestructionInsideEnterIsRefusedDeferredWorks)
{
    MessageWorld w;
    w.Ground();
    GameObject* box =
        w.Make("Box", {"Transform", "Rigidbody", "BoxCollider", "PhysicsRecorder"}, Vector3f(0, 1.3f, 0));
    Get<PhysicsRecorder>(box)->SetMask(kEnterExit);
    // The ID is kept instead of the pointer: looking it up gives null once the collider is gone,
    // while a raw pointer could not be checked after destruction.
    int32_t colliderID = Get<BoxCollider>(box)->GetInstanceID();
    // Tries to destroy the collider from inside its own enter message, while the pass that
    // delivers the messages is still working with it.
    PhysicsRecorder::s_OnMessage = [colliderID](PhysicsRecorder& self, const std::string& message)
    {
        if (message == "OnCollisionEnter" && self.GetGameObject().GetName() == std::string("Box"))
            DestroyObject(Object::IDToPointer(colliderID));
    };
    LogCapture log;
    w.Steps(30);
    EXPECT_EQ(
        log.CountExact("Destroying components immediately is not permitted during physics trigger/contact, "
                       "animation event callbacks or OnValidate. You must use Destroy instead."),
        1u);
    // The refused call changed nothing: the collider is still there, and the ban on immediate
    // destruction was lifted when the pass ended.
    EXPECT_NE(Object::IDToPointer(colliderID), nullptr);
    EXPECT_FALSE(IsImmediateDestroyDisallowed());
    // Outside the pass the same destruction goes through.
    PhysicsRecorder::s_OnMessage = nullptr;
    DestroyObject(Object::IDToPointer(colliderID));
    EXPECT_EQ(Object::IDToPointer(colliderID), nullptr);
}

TEST(PhysicsMessages, DeferredDestructionInsideEnterIsCarriedOutAfterThePass)
{
    MessageWorld w;
    // The test puts its own delayed-call manager into the global context and keeps the previous
    // one, so it decides itself when queued calls run.
    DelayedCallManager* delayed = CreateObjectOfClass<DelayedCallManager>();
    Object* oldDelayed = GetManagerFromContext(kDelayedCallManager);
    SetManagerPtrInContext(kDelayedCallManager, delayed);
    w.Ground();
    GameObject* box =
        w.Make("Box", {"Transform", "Rigidbody", "BoxCollider", "PhysicsRecorder"}, Vector3f(0, 1.3f, 0));
    Get<PhysicsRecorder>(box)->SetMask(kEnterExit);
    const int32_t colliderID = Get<BoxCollider>(box)->GetInstanceID();
    PhysicsRecorder::s_OnMessage = [colliderID](PhysicsRecorder& self, const std::string& message)
    {
        // A delay of 0 still only queues the call. The collider must survive the message even
        // though the request asks for no waiting time.
        if (message == "OnCollisionEnter" && self.GetGameObject().GetName() == std::string("Box"))
            DestroyObjectDelayed(Object::IDToPointer(colliderID), 0);
    };
    LogCapture log;
    // Stops at the step with the enter, so the next check looks at the collider directly after the
    // pass that queued its destruction.
    for (int i = 0; i < 30 && Count("Box", "OnCollisionEnter") == 0; ++i)
        w.Steps(1);
    ASSERT_EQ(Count("Box", "OnCollisionEnter"), 1);
    EXPECT_NE(Object::IDToPointer(colliderID), nullptr); // nothing destroyed during the pass
    // The clock is advanced and then the manager is run with both frame-rate bits, at most three
    // rounds. The loop ends as soon as the ID no longer finds the collider.
    for (int i = 0; i < 3 && Object::IDToPointer(colliderID) != nullptr; ++i)
    {
        w.time->Update();
        delayed->Update(kRunFixedFrameRate | kRunDynamicFrameRate);
    }
    EXPECT_EQ(Object::IDToPointer(colliderID), nullptr);
    EXPECT_EQ(log.Count("not permitted"), 0u);
    PhysicsRecorder::s_OnMessage = nullptr;
    // The old manager goes back into the context before the test's own is deleted, so the context
    // does not point at a deleted object.
    SetManagerPtrInContext(kDelayedCallManager, oldDelayed);
    Object::DeleteInstance(delayed);
}

TEST(PhysicsQueries, TableOfRaysOverlapsAndCasts)
{
    MessageWorld w;
    // Boxes have size 1, so this one covers z from -0.5 to 0.5 and the far one from 9.5 to 10.5.
    // The distances below follow from these faces.
    GameObject* near = w.Make("Near", {"Transform", "BoxCollider"}, Vector3f(0, 0, 0));
    GameObject* far = w.Make("Far", {"Transform", "BoxCollider"}, Vector3f(0, 0, 10));
    GameObject* layered = w.Make("Layered", {"Transform", "SphereCollider"}, Vector3f(20, 0, 0));
    layered->SetLayer(8);
    GameObject* zone = w.Make("Zone", {"Transform", "BoxCollider"}, Vector3f(40, 0, 0));
    Get<BoxCollider>(zone)->SetIsTrigger(true);
    GameObject* ghost = w.Make("Ghost", {"Transform", "Rigidbody", "BoxCollider"}, Vector3f(60, 0, 0));
    // The ghost is in the scene with a shape, but its body takes no part in collision. The queries
    // further down must pass it by.
    Get<Rigidbody>(ghost)->SetIsKinematic(true);
    Get<Rigidbody>(ghost)->SetDetectCollisions(false);
    PhysicsManager& m = *w.manager;
    RaycastHit hit;
    const float inf = std::numeric_limits<float>::infinity();

    // From inside the near box: the far box is the first hit.
    ASSERT_TRUE(m.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), hit, 0xFFFFFFFFu, 0, inf));
    // The ray starts inside the near box, which is not reported. The far box's face is at 10 - 0.5
    // = 9.5.
    EXPECT_EQ(hit.collider, Get<Collider>(far));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    // All bits set means that the hit names no triangle, as for this box.
    EXPECT_EQ(hit.faceIndex, 0xFFFFFFFFu);
    // The near box lies straight ahead, but a ray of length 0 reaches nothing.
    EXPECT_FALSE(m.Raycast(Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), hit, 0xFFFFFFFFu, 0, 0.0f));
    // Non-finite input answers no hit.
    EXPECT_FALSE(m.Raycast(Ray(Vector3f(std::nanf(""), 0, -5), Vector3f(0, 0, 1)), hit, 0xFFFFFFFFu, 0, inf));

    // Layer 8 is bit 1 << 8 = 0x100. The mask 0xFF covers layers 0 to 7 and so misses the sphere.
    struct LayerCase
    {
        uint32_t mask;
        bool found;
    };
    for (const LayerCase& c : {LayerCase{0x100, true}, LayerCase{0xFF, false}})
        EXPECT_EQ(m.Raycast(Ray(Vector3f(20, 5, 0), Vector3f(0, -1, 0)), hit, c.mask, 0, 100), c.found)
            << c.mask;

    // Mode 0 follows the manager's setting, while 1 skips triggers and 2 hits them whatever the
    // setting says. Mode 7 is none of these and finds nothing with the setting off.
    struct TriggerCase
    {
        bool setting;
        int32_t mode;
        bool found;
    };
    for (const TriggerCase& c :
         {TriggerCase{true, 0, true}, TriggerCase{false, 0, false}, TriggerCase{true, 1, false},
          TriggerCase{false, 2, true}, TriggerCase{false, 7, false}})
    {
        m.m_QueriesHitTriggers = c.setting;
        EXPECT_EQ(m.Raycast(Ray(Vector3f(40, 5, 0), Vector3f(0, -1, 0)), hit, 0xFFFFFFFFu, c.mode, 100),
                  c.found)
            << c.setting << " " << c.mode;
    }
    // Put back on after the last case left it off, since the queries below with mode 0 follow this
    // setting.
    m.m_QueriesHitTriggers = true;

    // Detect collisions off: invisible to every query.
    EXPECT_FALSE(m.Raycast(Ray(Vector3f(60, 5, 0), Vector3f(0, -1, 0)), hit, 0xFFFFFFFFu, 0, 100));
    EXPECT_TRUE(m.OverlapSphere(Vector3f(60, 0, 0), 0xFFFFFFFFu, 0, 1).empty());
    EXPECT_FALSE(m.CheckSphere(Vector3f(60, 0, 0), 0xFFFFFFFFu, 0, 1));
    // The counterpart to the ghost: the same sphere at the near box does find something, so the
    // empty answers above are due to the body's flag.
    EXPECT_TRUE(m.CheckSphere(Vector3f(0, 0, 0), 0xFFFFFFFFu, 0, 1));

    // A capsule cast with equal points is the sphere cast: the same hit as a sphere swept through the
    // scene with the same filter.
    RaycastHit capsule;
    ASSERT_TRUE(m.CapsuleCast(Vector3f(0, 0, 4), Vector3f(0, 0, 4), Vector3f(0, 0, 1), capsule, 0xFFFFFFFFu,
                              0, 0.5f, 100));
    // A sweep made directly on the scene, with a filter for the same layers and trigger mode,
    // gives a reference that does not go through the manager's own cast.
    CastFilter filter(PxQueryHitType::eBLOCK, 0xFFFFFFFFu, 0);
    PxSweepBuffer sphere;
    ASSERT_TRUE(GetPxScene()->sweep(PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0, 4)), PxVec3(0, 0, 1),
                                    100, sphere,
                                    PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
                                    PxQueryFilterData(PxFilterData(), 15), &filter));
    EXPECT_EQ(capsule.collider, Get<Collider>(far));
    // A shape's userData holds its Collider, which is how a hit in the scene is traced back to a
    // component.
    EXPECT_EQ(static_cast<Collider*>(sphere.block.shape->userData), capsule.collider);
    EXPECT_NEAR(capsule.distance, sphere.block.distance, 1e-4f);
    EXPECT_NEAR(capsule.point.z, sphere.block.position.z, 1e-4f);
    // The sphere's front starts at 4 + 0.5 = 4.5 and the box's face is at 9.5, so it travels 5.
    EXPECT_NEAR(capsule.distance, 5.0f, 0.05f);
    // A capsule along the cast: its front cap reaches the box first.
    RaycastHit along;
    ASSERT_TRUE(m.CapsuleCast(Vector3f(0, 0, 3), Vector3f(0, 0, 4), Vector3f(0, 0, 1), along, 0xFFFFFFFFu, 0,
                              0.5f, 100));
    // The front cap around z = 4 again starts at 4.5, so the distance is 5. Measured from the rear
    // point at z = 3 it would be 6.
    EXPECT_NEAR(along.distance, 5.0f, 0.05f);

    // The raycaster the player installs answers through the same manager.
    ASSERT_NE(GetRaycastModule(), nullptr);
    std::vector<RaycastHit> all;
    GetRaycastModule()->RaycastAll(Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), 0xFFFFFFFFu, 0, all, inf);
    EXPECT_EQ(all.size(), 2u);
    // The order of the hits is not part of the contract here, so the first one may be either box.
    EXPECT_EQ(GetRaycastModule()->GetHitGameObject(all[0]) == near ||
                  GetRaycastModule()->GetHitGameObject(all[0]) == far,
              true);
}

TEST(PhysicsQueries, OverlapAroundThreeHundredCollidersReturnsThemAll)
{
    MessageWorld w;
    // A grid of 20 columns and 15 rows. The query sphere of radius 100 covers all of it, so a
    // result capped at any number below 300 would show.
    for (int i = 0; i < 300; ++i)
        w.Make("Pebble", {"Transform", "SphereCollider"}, Vector3f(float(i % 20), float(i / 20), 0));
    EXPECT_EQ(w.manager->OverlapSphere(Vector3f(10, 7, 0), 0xFFFFFFFFu, 0, 100).size(), 300u);
    // The ray runs along y = 0, where the first 20 pebbles lie, and must return each of them once.
    EXPECT_EQ(w.manager->RaycastAll(Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), 100, 0xFFFFFFFFu, 0).size(),
              20u);
}

TEST(PhysicsBodiesE2E, FrozenYKeepsTheTransformHeightAndNoYVelocity)
{
    MessageWorld w;
    GameObject* box = w.Make("Box", {"Transform", "Rigidbody", "BoxCollider"}, Vector3f(0, 5, 0));
    Rigidbody* body = Get<Rigidbody>(box);
    body->SetConstraints(Rigidbody::kFreezePositionY);
    // The upward speed of 3 is set after the freeze, so the body has to drop it, and gravity as
    // well, while x stays free.
    body->SetVelocity(Vector3f(1, 3, 0));
    for (int i = 0; i < 20; ++i)
    {
        w.Steps(1);
        // The actor's height and its mass offset are added, so what is compared with the transform
        // is the height of the centre of mass.
        const PxTransform pose = body->GetActor()->getGlobalPose();
        const PxTransform mass = body->GetActor()->getCMassLocalPose();
        EXPECT_NEAR(pose.p.y + mass.p.y, box->GetTransform()->GetPosition().y, 1e-5f);
        EXPECT_FLOAT_EQ(body->GetVelocity().y, 0.0f);
    }
    EXPECT_FLOAT_EQ(box->GetTransform()->GetPosition().y, 5.0f);
    // 20 steps of 0.02 s at speed 1 give about 0.4. The lower bound of 0.2 shows that freezing y
    // did not hold the body altogether.
    EXPECT_GT(box->GetTransform()->GetPosition().x, 0.2f);
}

TEST(PhysicsBodiesE2E, DestroyingOnlyTheRigidbodyLeavesCollidersOnStaticActorsThatCollide)
{
    MessageWorld w;
    GameObject* cart = w.Make("Cart", {"Transform", "Rigidbody", "BoxCollider"}, Vector3f(0, 3, 0));
    GameObject* wheel = w.Make("Wheel", {"Transform", "SphereCollider"}, Vector3f(1, 3, 0));
    wheel->GetTransform()->SetParent(cart->GetTransform());
    // The wheel's collider was made before it had a parent. Making it again after the parenting
    // puts its shape on the cart's actor, which then holds two.
    Get<Collider>(wheel)->ReCreate();
    ASSERT_EQ(Get<Collider>(wheel)->GetRigidbody(), Get<Rigidbody>(cart));
    EXPECT_EQ(Get<Rigidbody>(cart)->GetActor()->getNbShapes(), 2u);
    // Only the component goes. Both game objects stay, and their shapes have to find another
    // actor.
    DestroyObject(Get<Rigidbody>(cart));
    for (GameObject* go : {cart, wheel})
    {
        Collider* c = Get<Collider>(go);
        ASSERT_NE(c->GetShape(), nullptr);
        EXPECT_EQ(c->GetRigidbody(), nullptr);
        // Neither object has a body above it any more, so each shape now sits on a static actor,
        // and that actor must be in the scene or nothing could land on it.
        EXPECT_EQ(c->GetShape()->getActor()->getType(), PxActorType::eRIGID_STATIC);
        EXPECT_NE(c->GetShape()->getActor()->getScene(), nullptr);
    }
    // A falling box lands on what is left.
    GameObject* box = w.Make("Box", {"Transform", "Rigidbody", "BoxCollider"}, Vector3f(0, 6, 0));
    w.Steps(120);
    // The cart's top is at 3 + 0.5 = 3.5 and the box's centre lies 0.5 above its underside, so it
    // rests at 4.
    EXPECT_NEAR(box->GetTransform()->GetPosition().y, 4.0f, 0.05f);
}

TEST(PhysicsBodiesE2E, MassInertiaAndForceRules)
{
    MessageWorld w;
    GameObject* box = w.Make("Box", {"Transform", "Rigidbody", "BoxCollider"}, Vector3f(0, 5, 0));
    Rigidbody* body = Get<Rigidbody>(box);
    // Mass is clamped, not refused: 0 becomes 1e-7 and 2e9 becomes 1e9. NaN cannot be clamped, so
    // it is logged and the previous mass stays.
    body->SetMass(0);
    EXPECT_FLOAT_EQ(body->GetMass(), 1e-7f);
    body->SetMass(2e9f);
    EXPECT_FLOAT_EQ(body->GetMass(), 1e9f);
    {
        LogCapture log;
        body->SetMass(std::nanf(""));
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_FLOAT_EQ(body->GetMass(), 1e9f);
    }
    body->SetMass(2);
    // Box of size 1 and mass 2: (1/6) * 2 about each axis.
    EXPECT_NEAR(body->GetInertiaTensor().x, 2.0f / 6.0f, 1e-5f);
    {
        LogCapture log;
        // One zero component is enough to refuse the whole tensor.
        body->SetInertiaTensor(Vector3f(1, 0, 1));
        EXPECT_EQ(log.CountExact("Inertia tensor must be larger then zero in all coordinates."), 1u);
        // This quaternion has length 2. It is refused with a message instead of being normalised.
        body->MoveRotation(Quaternionf(0, 0, 0, 2));
        EXPECT_EQ(log.CountExact("Rotation quaternions must be unit length."), 1u);
    }
    // The solver count is held between 1 and 255, so 0 becomes 1 and 1000 becomes 255, both
    // without an error.
    body->SetSolverIterations(0);
    EXPECT_EQ(body->GetSolverIterations(), 1);
    body->SetSolverIterations(1000);
    EXPECT_EQ(body->GetSolverIterations(), 255);
    // Velocity change on mass 2: the impulse 2v, so the velocity grows by v.
    body->SetUseGravity(false);
    body->AddForce(Vector3f(3, 0, 0), Rigidbody::kVelocityChange);
    // Read without a step in between: a velocity change acts on the body at once.
    EXPECT_NEAR(body->GetVelocity().x, 3.0f, 1e-5f);
    // Turning kinematic drops the speed of 3, and the impulse that follows must not bring any
    // back.
    body->SetIsKinematic(true);
    body->AddForce(Vector3f(3, 0, 0), Rigidbody::kImpulse);
    EXPECT_FLOAT_EQ(body->GetVelocity().x, 0.0f);
    // A plain force on a kinematic body changes nothing either; one that is not finite is ignored there
    // silently, while any other body has the kit report it.
    {
        LogCapture log;
        body->AddForce(Vector3f(3, 0, 0), Rigidbody::kForce);
        body->AddForce(Vector3f(std::numeric_limits<float>::infinity(), 0, 0), Rigidbody::kForce);
        EXPECT_TRUE(log.Entries().empty());
        // Nothing was stored while the body was kinematic, so it turns dynamic again with no
        // leftover speed.
        body->SetIsKinematic(false);
        EXPECT_FLOAT_EQ(body->GetVelocity().x, 0.0f);
        body->AddForce(Vector3f(0, std::nanf(""), 0), Rigidbody::kForce);
        EXPECT_EQ(log.Count("invalid vector"), 1u);
    }
}

// Plain forces at the edges of finite: every infinite or NaN component is reported once, zeros of
// either sign are ignored silently, and the largest and smallest finite magnitudes are taken, so
// nothing that is not finite reaches the body.
TEST(PhysicsBodiesE2E, PlainForcesAtTheEdgesOfFinite)
{
    MessageWorld w;
    GameObject* box = w.Make("Box", {"Transform", "Rigidbody", "BoxCollider"}, Vector3f(0, 50, 0));
    Rigidbody* body = Get<Rigidbody>(box);
    body->SetUseGravity(false);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // The third component of one case is infinite beside two finite ones, and another has NaN
    // between two ones: a single bad component condemns the whole force.
    struct Case
    {
        Vector3f force;
        bool reported;
    };
    const Case cases[] = {
        {Vector3f(inf, 0, 0), true},  {Vector3f(0, -inf, 0), true},     {Vector3f(0, 0, nan), true},
        {Vector3f(1, -nan, 1), true}, {Vector3f(big, tiny, inf), true}, {Vector3f(-0.0f, 0, -0.0f), false},
        {Vector3f(big, 0, 0), false}, {Vector3f(-big, 0, 0), false},    {Vector3f(tiny, 0, -tiny), false},
        {Vector3f(0, 1, 0), false},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so every count belongs to one force and a double report
        // would show as 2.
        LogCapture log;
        body->AddForce(c.force, Rigidbody::kForce);
        EXPECT_EQ(log.Count("invalid vector"), c.reported ? 1u : 0u)
            << c.force.x << " " << c.force.y << " " << c.force.z;
    }
    // The accepted forces add up in one step: the two largest cancel in x, the tiny ones hardly
    // count, and the 1 along y is left. One NaN or infinity let through would spoil the finite
    // checks below.
    w.Steps(1);
    const Vector3f v = body->GetVelocity();
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.z));
    EXPECT_GT(v.y, 0.0f);
}

TEST(PhysicsColliders, CapsuleDimensionsAndDirectionOutsideTheAxesActsAsX)
{
    MessageWorld w;
    GameObject* go = w.Make("Capsule", {"Transform", "CapsuleCollider"}, Vector3f(0, 0, 0));
    CapsuleCollider* c = Get<CapsuleCollider>(go);
    c->SetDirection(0);
    c->SetHeight(4);
    float r, length;
    c->ComputeDimensions(r, length);
    // The cylinder between the caps is the height less two radii: 4 - 2 * 0.5 = 3, so half of it
    // is 1.5.
    EXPECT_FLOAT_EQ(r, 0.5f);
    EXPECT_FLOAT_EQ(length * 0.5f, 1.5f);
    // The value 7 is stored as given. The code that uses it falls back to x, which is the axis a
    // PhysX capsule lies along, so the rotation is the identity.
    c->SetDirection(7);
    EXPECT_EQ(c->GetDirection(), 7);
    float r7, length7;
    c->ComputeDimensions(r7, length7);
    EXPECT_FLOAT_EQ(r7, r);
    EXPECT_FLOAT_EQ(length7, length);
    EXPECT_FLOAT_EQ(c->GetAxisRotation().w, 1.0f);
    // Radius change keeps the kit's half height until the height is set again.
    c->SetDirection(0);
    c->SetRadius(1);
    PxCapsuleGeometry g;
    ASSERT_TRUE(c->GetShape()->getCapsuleGeometry(g));
    EXPECT_FLOAT_EQ(g.radius, 1.0f);
    // Worked out again from height 4 and radius 1, the half would be (4 - 2) / 2 = 1. It stays
    // 1.5, because setting the radius changes just the radius of the shape.
    EXPECT_FLOAT_EQ(g.halfHeight, 1.5f);

    GameObject* scaled = w.Make("Scaled", {"Transform", "BoxCollider"}, Vector3f(0, 0, 0));
    BoxCollider* box = Get<BoxCollider>(scaled);
    box->SetSize(Vector3f(1, 2, 3));
    LogCapture log;
    scaled->GetTransform()->SetLocalScale(Vector3f(2, -1, 0.5f));
    PxBoxGeometry bg;
    ASSERT_TRUE(box->GetShape()->getBoxGeometry(bg));
    // Size times the absolute scale, halved: 1 * 2 / 2 = 1, 2 * 1 / 2 = 1 and 3 * 0.5 / 2 = 0.75.
    // The sign of the y scale is dropped for the shape.
    EXPECT_FLOAT_EQ(bg.halfExtents.x, 1.0f);
    EXPECT_FLOAT_EQ(bg.halfExtents.y, 1.0f);
    EXPECT_FLOAT_EQ(bg.halfExtents.z, 0.75f);
    w.Steps(1);
    // The warning waits for the next step. The size stored on the component keeps its own value,
    // without the scale.
    EXPECT_EQ(log.Count("BoxColliders does not support negative scale or size."), 1u);
    EXPECT_FLOAT_EQ(box->GetSize().y, 2.0f);
}

TEST(PhysicsMessages, ABodyEnteringWithAChildColliderTellsTheChildOnlyWhenItIsATrigger)
{
    // The cart has the body but no collider of its own, so the zone can meet it only through the
    // child's sphere.
    struct Case
    {
        bool childIsTrigger;
        int childMessages;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 1}})
    {
        MessageWorld w;
        GameObject* zone = w.Make("Zone", {"Transform", "BoxCollider", "PhysicsRecorder"}, Vector3f(0, 0, 0));
        Get<BoxCollider>(zone)->SetIsTrigger(true);
        Get<BoxCollider>(zone)->SetSize(Vector3f(4, 4, 4));
        GameObject* cart = w.Make("Cart", {"Transform", "Rigidbody", "PhysicsRecorder"}, Vector3f(10, 0, 0));
        Get<Rigidbody>(cart)->SetUseGravity(false);
        GameObject* child =
            w.Make("Child", {"Transform", "SphereCollider", "PhysicsRecorder"}, Vector3f(10, 0, 0));
        child->GetTransform()->SetParent(cart->GetTransform());
        // Made again after the parenting, so that the shape moves to the cart's body; the assert
        // below confirms it before anything is counted.
        Get<Collider>(child)->ReCreate();
        Get<Collider>(child)->SetIsTrigger(c.childIsTrigger);
        ASSERT_EQ(Get<Collider>(child)->GetRigidbody(), Get<Rigidbody>(cart));
        // The body is placed straight into the zone together with the child's shape, so the enter
        // does not depend on any travel.
        Get<Rigidbody>(cart)->SetPosition(Vector3f(0, 0, 0));
        w.Steps(2);
        EXPECT_EQ(Count("Zone", "OnTriggerEnter"), 1) << c.childIsTrigger;
        EXPECT_EQ(Count("Cart", "OnTriggerEnter"), 1) << c.childIsTrigger;
        EXPECT_EQ(Count("Child", "OnTriggerEnter"), c.childMessages) << c.childIsTrigger;
        const RecordedPhysicsMessage* m = First("Zone", "OnTriggerEnter");
        ASSERT_NE(m, nullptr);
        // The zone is told the object that carries the collider, not the one that carries the
        // body.
        EXPECT_EQ(m->other, "Child");
    }
}

TEST(PhysicsColliders, NonFiniteShapeMatrixGivesTheErrorWithThePathAndAnIdentityPose)
{
    MessageWorld w;
    GameObject* cart = w.Make("Cart", {"Transform", "Rigidbody"}, Vector3f(0, 0, 0));
    GameObject* child = w.Make("Broken", {"Transform"}, Vector3f(0, 0, 0));
    child->GetTransform()->SetParent(cart->GetTransform());
    // The infinite position is set while the child still has no collider, so the fault is met when
    // the collider is made and its shape's pose is worked out.
    child->GetTransform()->SetLocalPosition(Vector3f(std::numeric_limits<float>::infinity(), 0, 0));
    LogCapture log;
    AddComponent(*child, BoxCollider::kClassID);
    // At least one, since the pose may be calculated more than once. The path names the parent
    // too, so the object can be found in the scene.
    EXPECT_GE(
        log.Count("Infinity or NaN floating point numbers appear when calculating the transform matrix for a "
                  "Collider. Scene hierarchy path \"Cart/Broken\""),
        1u);
    Collider* c = Get<Collider>(child);
    // The shape is still made. Its local pose falls back to the identity, so the infinity does not
    // reach the simulation and the two steps at the end can run.
    ASSERT_NE(c->GetShape(), nullptr);
    const PxTransform pose = c->GetShape()->getLocalPose();
    EXPECT_FLOAT_EQ(pose.p.x, 0.0f);
    EXPECT_FLOAT_EQ(pose.q.w, 1.0f);
    w.Steps(2);
}

TEST(PhysicsBodiesE2E, ConstantForcePushesItsBodyAndAsksForOneWithoutIt)
{
    MessageWorld w;
    GameObject* go =
        w.Make("Pushed", {"Transform", "Rigidbody", "BoxCollider", "ConstantForce"}, Vector3f(0, 5, 0));
    Rigidbody* body = Get<Rigidbody>(go);
    body->SetUseGravity(false);
    ConstantForce* force = Get<ConstantForce>(go);
    // The test calls FixedUpdate itself, once before each step. A second call per step would
    // double the speed expected below.
    force->FixedUpdate(); // all four zero: nothing reaches the kit
    w.Steps(1);
    EXPECT_FLOAT_EQ(body->GetVelocity().x, 0.0f);
    force->m_Force = Vector3f(2, 0, 0);
    force->m_RelativeTorque = Vector3f(0, 1, 0);
    for (int i = 0; i < 10; ++i)
    {
        force->FixedUpdate();
        w.Steps(1);
    }
    EXPECT_NEAR(body->GetVelocity().x, 2.0f * 0.02f * 10, 1e-3f); // mass 1, ten steps of 0.02 s
    EXPECT_GT(body->GetAngularVelocity().y, 0.0f);
    // A kinematic body takes no force, so the component's push is dropped and the velocity reads
    // zero.
    body->SetIsKinematic(true);
    force->FixedUpdate();
    EXPECT_FLOAT_EQ(body->GetVelocity().x, 0.0f);

    // Made without a game object, so there is no body to find. The message comes on each call, not
    // just on the first.
    ConstantForce* lonely = CreateObjectOfClass<ConstantForce>();
    LogCapture log;
    lonely->FixedUpdate();
    lonely->FixedUpdate();
    Object::DeleteInstance(lonely);
    EXPECT_EQ(log.CountExact("ConstantForce requires a Rigidbody component, but non is present."), 2u);
}

// A terrain collider's height field keeps its place among the broad phase's candidates: with room for two,
// the candidates are the first box the scene reports and the terrain, so one of three particles over
// three boxes stops on its box, the other two fall through to the terrain, and a particle over open ground
// still lands on it. With room for all, each particle stops on the box under it.
TEST(PhysicsQueries, BatchedSphereCastsKeepTheTerrainAmongTheirCandidates)
{
    MessageWorld w;
    GameObject* ground = w.Make("Terrain", {"Transform", "TerrainCollider"}, Vector3f(-4, 0, -4));
    TerrainCollider* terrain = Get<TerrainCollider>(ground);
    // 9 x 9 samples one unit apart, all at height 0, make a flat ground 8 units wide. Placed at
    // -4, it spans -4 to 4 in x and z.
    ASSERT_TRUE(terrain->SetHeights(9, 9, std::vector<int16_t>(81, 0), Vector3f(1, 1, 1)));
    ASSERT_NE(terrain->GetShape(), nullptr);
    EXPECT_EQ(terrain->GetShape()->getGeometryType(), physx::PxGeometryType::eHEIGHTFIELD);
    for (const float x : {-2.0f, 0.0f, 2.0f})
        Get<BoxCollider>(w.Make("Box", {"Transform", "BoxCollider"}, Vector3f(x, 3, 0)))
            ->SetSize(Vector3f(1, 1, 1));
    IRaycast* raycaster = GetRaycastModule();
    ASSERT_NE(raycaster, nullptr);
    SphereCastQuery queries[4];
    const Vector3f starts[4] = {Vector3f(-2, 5, 0), Vector3f(0, 5, 0), Vector3f(2, 5, 0),
                                Vector3f(3.5f, 5, 3.5f)};
    for (int i = 0; i < 4; ++i)
    {
        queries[i].from = starts[i];
        // Each path runs from y = 5 down to y = -2, through the box's top at 3.5 if there is one
        // and through the ground at 0.
        queries[i].to = starts[i] - Vector3f(0, 7, 0);
        queries[i].radius = 0.1f;
    }
    // Heights of a particle's centre at rest: the surface plus its radius of 0.1. The hit gives
    // the point on the surface, hence the 0.1 added in the checks.
    const float onBox = 3.5f + 0.1f, onTerrain = 0.1f;
    SphereCastHit hits[4];
    ASSERT_EQ(raycaster->BatchSphereCast(queries, 4, hits, 0xFFFFFFFFu, true, 8, 0, false), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(hits[i].point.y + 0.1f, i < 3 ? onBox : onTerrain, 1e-2f) << "particle " << i;
    EXPECT_EQ(hits[3].colliderId, terrain->GetInstanceID());

    ASSERT_EQ(raycaster->BatchSphereCast(queries, 4, hits, 0xFFFFFFFFu, true, 2, 0, false), 4);
    // Which box takes the one remaining place is not fixed, so the boxes are counted, and each
    // particle that misses one must have landed on the terrain.
    int boxes = 0;
    for (int i = 0; i < 3; ++i)
    {
        const bool box = std::fabs(hits[i].point.y + 0.1f - onBox) < 1e-2f;
        boxes += box ? 1 : 0;
        if (!box)
        {
            EXPECT_EQ(hits[i].colliderId, terrain->GetInstanceID()) << "particle " << i;
        }
    }
    EXPECT_EQ(boxes, 1) << "one box among the two candidates";
    EXPECT_EQ(hits[3].colliderId, terrain->GetInstanceID()) << "the terrain kept its place";

    // Under a Rigidbody the terrain makes no shape.
    GameObject* moving = w.Make("Moving", {"Transform", "Rigidbody", "TerrainCollider"}, Vector3f(20, 0, 0));
    LogCapture log;
    // The heights are accepted and the call returns true. What is refused is the shape, because of
    // the Rigidbody on the same object.
    EXPECT_TRUE(Get<TerrainCollider>(moving)->SetHeights(2, 2, {0, 0, 0, 0}, Vector3f(1, 1, 1)));
    EXPECT_EQ(Get<TerrainCollider>(moving)->GetShape(), nullptr);
    const char* refused = "A terrain collider cannot be moved by a Rigidbody; it makes no shape under one";
    EXPECT_EQ(log.CountExact(refused), 1u);
}

TEST(PhysicsQueries, BatchedSphereCastsFindTheFirstColliderPerParticle)
{
    MessageWorld w;
    // The wall covers z from 4.5 to 5.5 and the trigger zone from 1.5 to 2.5, so the first query
    // crosses the zone before it reaches the wall.
    w.Make("Wall", {"Transform", "BoxCollider"}, Vector3f(0, 0, 5));
    GameObject* zone = w.Make("Zone", {"Transform", "BoxCollider"}, Vector3f(0, 0, 2));
    Get<BoxCollider>(zone)->SetIsTrigger(true);
    IRaycast* raycaster = GetRaycastModule();
    ASSERT_NE(raycaster, nullptr);
    SphereCastQuery queries[4];
    queries[0].userWord = 77;
    queries[0].from = Vector3f(0, 0, 0);
    queries[0].to = Vector3f(0, 0, 8);
    queries[0].radius = 0.1f;
    queries[1].from = Vector3f(30, 0, 0); // far from everything
    queries[1].to = Vector3f(30, 0, 1);
    queries[1].radius = 0.1f;
    queries[2].from = Vector3f(0, 0, 5); // starts inside the wall
    queries[2].to = Vector3f(0, 0, 5.2f);
    queries[2].radius = 0.1f;
    queries[3].from = Vector3f(0, 0, 3); // does not move
    queries[3].to = Vector3f(0, 0, 3);
    queries[3].radius = 0.1f;
    SphereCastHit hits[4];
    const int32_t n = raycaster->BatchSphereCast(queries, 4, hits, 0xFFFFFFFFu, true, 8, 2, false);
    // One hit out of four: the second query is far from everything, the third starts inside the
    // wall and the fourth has no length.
    ASSERT_EQ(n, 1);
    // Hits are packed at the front of the array, so the index is what links a hit to its query.
    EXPECT_EQ(hits[0].index, 0u);
    EXPECT_NEAR(hits[0].point.z, 4.5f, 1e-3f); // the trigger in front is skipped even with mode 2
    EXPECT_NEAR(hits[0].normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(queries[0].userWord, 77u);

    // With initial overlap allowed, a particle inside reports the way out and the point where its surface
    // rests once moved out: on the wall's face, also for the one at the wall's centre (0.6 deep, its centre
    // 0.5 from every face).
    SphereCastHit inside[4];
    const int32_t m = raycaster->BatchSphereCast(queries + 2, 1, inside, 0xFFFFFFFFu, true, 8, 0, true);
    ASSERT_EQ(m, 1);
    EXPECT_NEAR(Magnitude(inside[0].normal), 1.0f, 1e-4f);
    // At the centre all six faces are equally near and any of them may be chosen. Measuring along
    // the returned normal gives 0.5 whichever it is.
    EXPECT_NEAR(Dot(inside[0].point - queries[2].from, inside[0].normal), 0.5f, 2e-3f);
    // Resting in the wall's near face, 0.03 and 0.13 deep (the second with its centre past the face): the
    // normal points back out of the face and the point lies on it.
    for (const float depth : {0.03f, 0.13f})
    {
        SphereCastQuery sunk;
        // The centre lies at 4.43 and 4.53, so the second one is already past the face at 4.5.
        // Pushing it out by the shortest way must still lead back through that face.
        sunk.from = Vector3f(0.2f, 0.1f, 4.5f - 0.1f + depth);
        sunk.to = sunk.from + Vector3f(0, 0, 0.003f);
        sunk.radius = 0.1f;
        SphereCastHit hit;
        ASSERT_EQ(raycaster->BatchSphereCast(&sunk, 1, &hit, 0xFFFFFFFFu, true, 8, 0, true), 1) << depth;
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << depth;
        EXPECT_NEAR(hit.point.z, 4.5f, 2e-3f) << depth;
        EXPECT_NEAR(hit.point.x, 0.2f, 2e-3f) << depth;
    }

    // A particle resting a hair's breadth in front of the wall (closer than the kit's cast tolerance) and
    // moving into it hits the wall: it does not start inside, so it is no initial overlap.
    for (const float gap : {5e-4f, 1e-4f, 0.0f})
    {
        SphereCastQuery resting;
        // The particle's surface ends exactly the gap before the wall, and its move of 0.003 is
        // longer than the largest gap of 0.0005, so it does reach the wall.
        resting.from = Vector3f(0, 0, 4.5f - 0.1f - gap);
        resting.to = resting.from + Vector3f(0, 0, 0.003f);
        resting.radius = 0.1f;
        SphereCastHit hit;
        ASSERT_EQ(raycaster->BatchSphereCast(&resting, 1, &hit, 0xFFFFFFFFu, true, 8, 0, false), 1) << gap;
        EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f) << gap;
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << gap;
    }

    // Empty batches and no candidates: nothing is written.
    hits[0].index = 99;
    EXPECT_EQ(raycaster->BatchSphereCast(queries, 0, hits, 0xFFFFFFFFu, true, 8, 0, false), 0);
    // With room for no candidates there is nothing to hit. The 99 put into the first hit
    // beforehand shows that the array was left alone.
    EXPECT_EQ(raycaster->BatchSphereCast(queries, 4, hits, 0xFFFFFFFFu, true, 0, 0, false), 0);
    EXPECT_EQ(hits[0].index, 99u);

    // Touch tests against a given list; an untouched query keeps its value.
    SphereTouchQuery touches[2];
    touches[0].from = Vector3f(0, 0, 1);
    touches[0].to = Vector3f(0, 0, 3);
    touches[0].radius = 0.1f;
    touches[1].from = Vector3f(20, 0, 0);
    touches[1].to = Vector3f(20, 0, 0);
    touches[1].radius = 0.1f;
    // Preset to true although this query is far from the zone: the call may set the flag but does
    // not clear it.
    touches[1].touched = true;
    // The list holds the trigger itself. Unlike the casts above, the touch test counts a trigger
    // that the caller names.
    Collider* list[] = {Get<Collider>(zone)};
    raycaster->BatchSphereTouch(touches, 2, list, 1);
    EXPECT_TRUE(touches[0].touched);
    EXPECT_TRUE(touches[1].touched);
}

TEST(PhysicsBodiesE2E, AnimatorMotionMovesAKinematicBodyOnceAndMarksTheRecord)
{
    MessageWorld w;
    GameObject* go = w.Make("Rider", {"Transform", "Rigidbody", "BoxCollider"}, Vector3f(1, 2, 3));
    Rigidbody* body = Get<Rigidbody>(go);
    body->SetIsKinematic(true);
    AnimatorMoveRecord record;
    record.positionDelta = Vector3f(0.5f, 0, 0);
    record.targetRotation = Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    // The message carries a pointer to the record, so the handled flag set by the receiver can be
    // read here afterwards.
    MessageData data = MessageData::Record(100006, &record);
    go->SendMessage(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(record.handled);
    PxTransform target;
    // The motion sets a kinematic target, here x = 1 + 0.5 = 1.5. The body itself gets there in
    // the step at the end.
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_NEAR(target.p.x, 1.5f, 1e-5f);
    EXPECT_NEAR(target.q.y, 0.70710677f, 1e-5f);
    // A handled record moves nothing more.
    go->SendMessage(kOnAnimatorMoveBuiltin, data);
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_NEAR(target.p.x, 1.5f, 1e-5f);
    w.Steps(1);
    EXPECT_NEAR(body->GetPosition().x, 1.5f, 1e-5f);
}

TEST(PhysicsBodiesE2E, ANestedBodyGoingAwayHandsItsColliderToTheBodyAbove)
{
    MessageWorld w;
    GameObject* cart = w.Make("Cart", {"Transform", "Rigidbody", "BoxCollider"}, Vector3f(0, 3, 0));
    GameObject* door = w.Make("Door", {"Transform"}, Vector3f(2, 3, 0));
    door->GetTransform()->SetParent(cart->GetTransform());
    // The components are added after the parenting, so the sphere goes to the nearest body, the
    // door's own, and not to the cart's.
    AddComponent(*door, Rigidbody::kClassID);
    AddComponent(*door, SphereCollider::kClassID);
    Rigidbody* cartBody = Get<Rigidbody>(cart);
    Rigidbody* doorBody = Get<Rigidbody>(door);
    ASSERT_EQ(Get<Collider>(door)->GetRigidbody(), doorBody);
    PxRigidDynamic* before = cartBody->GetActor();
    DestroyObject(doorBody);
    // With another body above, the collider moves up to it instead of to a static actor, and the
    // cart's actor then holds its box and this sphere.
    EXPECT_EQ(Get<Collider>(door)->GetRigidbody(), cartBody);
    EXPECT_EQ(cartBody->GetActor(), before); // the body above keeps its actor
    EXPECT_EQ(before->getNbShapes(), 2u);
    // Deactivating and activating the cart replaces its actor and brings both shapes back onto it.
    cart->SetActive(false);
    // Inactive objects have no shape, so code that holds a shape or actor pointer must fetch it
    // again after the object is activated.
    EXPECT_EQ(Get<Collider>(door)->GetShape(), nullptr);
    cart->SetActive(true);
    ASSERT_NE(cartBody->GetActor(), nullptr);
    EXPECT_TRUE(cartBody->IsInScene());
    EXPECT_EQ(cartBody->GetActor()->getNbShapes(), 2u);
    EXPECT_EQ(Get<Collider>(door)->GetRigidbody(), cartBody);
    w.Steps(2);
}

TEST(PhysicsColliders, FittingWithoutARendererGivesTheDefaultShapes)
{
    MessageWorld w;
    GameObject* go = w.Make("Fitted", {"Transform", "BoxCollider"}, Vector3f(0, 0, 0));
    BoxCollider* box = Get<BoxCollider>(go);
    // Size and centre are moved away from the defaults first, so that the fit's reset to size 1
    // and centre 0 can be seen. The shape follows with half extents of 0.5.
    box->SetSize(Vector3f(3, 3, 3));
    box->SetCenter(Vector3f(1, 0, 0));
    box->FitToRendererBounds();
    EXPECT_FLOAT_EQ(box->GetSize().x, 1.0f);
    EXPECT_FLOAT_EQ(box->GetCenter().x, 0.0f);
    PxBoxGeometry g;
    ASSERT_TRUE(box->GetShape()->getBoxGeometry(g));
    EXPECT_FLOAT_EQ(g.halfExtents.x, 0.5f);
    GameObject* other = w.Make("FittedCapsule", {"Transform", "CapsuleCollider"}, Vector3f(0, 0, 0));
    CapsuleCollider* capsule = Get<CapsuleCollider>(other);
    // Direction 0 and radius 2 both differ from the defaults, so the values 1, 0.5 and 1 below
    // must come from the fit.
    capsule->SetDirection(0);
    capsule->SetRadius(2);
    capsule->FitToRendererBounds();
    EXPECT_EQ(capsule->GetDirection(), 1);
    EXPECT_FLOAT_EQ(capsule->GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(capsule->GetHeight(), 1.0f);
}

// A box fitted to a renderer that draws a statically combined mesh warns once, at the next step, that
// the combined mesh need not have the original's size; an ordinary renderer gives no warning.
TEST(PhysicsColliders, FittingToAStaticallyCombinedMeshWarnsAtTheNextStep)
{
    for (const bool combined : {false, true})
    {
        MessageWorld w;
        Mesh* mesh = physics_test::MakeTerrainMesh(2, 1, 0.5f);
        // The fit reads its size from the bounds. The terrain reaches from -1 to 1 in x, which
        // gives the width of 2 checked below.
        mesh->RecalculateBounds();
        GameObject* go = w.Make("Fitted", {"Transform", "MeshFilter", "MeshRenderer", "BoxCollider"}, Vector3f(0, 0, 0));
        Get<MeshFilter>(go)->SetSharedMesh(mesh->GetInstanceID());
        MeshRenderer* renderer = Get<MeshRenderer>(go);
        renderer->SetMaterialCount(1);
        if (combined)
            renderer->SetSubsetIndex(0, 0);
        // Makes sure that the set-up gave the case its meaning: the batch mesh ID is set when
        // combined and zero otherwise.
        ASSERT_EQ(renderer->GetStaticBatchMeshID() != 0, combined);
        BoxCollider* box = Get<BoxCollider>(go);
        box->FitToRendererBounds();
        EXPECT_FLOAT_EQ(box->GetSize().x, 2.0f);
        // Opened after the fit and before the step, which is enough because the warning is held
        // back until then.
        LogCapture log;
        w.Steps(1);
        EXPECT_EQ(log.Count("BoxColliders created at Runtime does not work well with Statically Combined meshes."),
                  combined ? 1u : 0u);
        // The mesh is not in the world's list, so the test destroys it by hand, after the object
        // whose filter and renderer use it.
        DestroyObject(go);
        DestroyObject(mesh);
    }
}
} // namespace
