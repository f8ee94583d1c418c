// Joint components on game objects built in code, stepped through the simulate slot: the vehicle
// drives over a bump, wheels break off with one "OnJointBreak" each, the hinge changes kit joint
// kind with its motor and spring, and the values that reach the kit follow the clamps and rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/tests/PhysicsWorldFixture.h"
#include "engine/physics/tests/VehicleScene.h"

namespace
{
using namespace physics_test;
using namespace physx;

// Counts over the whole message log, whichever object received the message. The comparison adds 0
// or 1 for each entry.
int Count(const std::string& message)
{
    int n = 0;
    for (const RecordedPhysicsMessage& m : PhysicsRecorder::Log())
        n += m.message == message;
    return n;
}

// Compares bytes, so it is stricter than ==: 0 and -0 count as different. This works because a
// PxTransform is seven floats with no padding between them.
bool SameBits(const PxTransform& a, const PxTransform& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

constexpr float kPi = 3.1415927f;

// Checks the motor on the kit side first, then drives. If the chassis never gets there, the first
// loop tells a wrong motor from a failure in the simulation.
TEST(PhysicsJoints, VehicleDrivesOverTheBumpPastXSix)
{
    MessageWorld w;
    Vehicle v = BuildVehicle(w);
    for (GameObject* wheel : v.wheels)
    {
        PxJoint* joint = Get<Torvo::HingeJoint>(wheel)->GetKitJoint();
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->getConcreteType(), PxU32(PxJointConcreteType::eREVOLUTE));
        PxRevoluteJoint* revolute = static_cast<PxRevoluteJoint*>(joint);
        // One turn a second, 2 pi, in the kit's radians per second. The sign is the opposite of
        // the component's, as the test of negated values below shows with 90 degrees a second
        // becoming -pi / 2.
        EXPECT_FLOAT_EQ(revolute->getDriveVelocity(), 360.0f / 360.0f * 2 * kPi);
        EXPECT_NE(revolute->getRevoluteJointFlags() & PxRevoluteJointFlag::eDRIVE_ENABLED, 0u);
    }
    int passedAt = -1;
    // Stops at the first step that passes the mark. Steps are 0.02 s long, so 500 of them allow
    // ten seconds; passedAt still at -1 means the mark was not reached.
    for (int step = 0; step < 500 && passedAt < 0; ++step)
    {
        w.Steps(1);
        if (v.chassis->GetTransform()->GetPosition().x > 6)
            passedAt = step;
    }
    EXPECT_GE(passedAt, 0) << "chassis at x = " << v.chassis->GetTransform()->GetPosition().x;
    // Arriving is not enough: a vehicle that lost a wheel on the bump would fail here.
    EXPECT_EQ(Count("OnJointBreak"), 0);
}

TEST(PhysicsJoints, AWheelBreaksOffWithOneMessageAndItsJointIsGone)
{
    MessageWorld w;
    Vehicle v = BuildVehicle(w);
    Torvo::HingeJoint* weak = Get<Torvo::HingeJoint>(v.wheels[0]);
    // Taken while the joint exists. Breaking destroys the component, after which weak must not be
    // followed and the ID is the way to ask about it.
    const int32_t weakID = weak->GetInstanceID();
    weak->SetBreakForce(50);
    PxReal force = 0, torque = 0;
    weak->GetKitJoint()->getBreakForce(force, torque);
    EXPECT_EQ(force, 50.0f);
    // The torque is not set in this test. A joint without a torque limit shows up in the kit as
    // the largest finite float.
    EXPECT_EQ(torque, 3.4028235e38f);
    w.Steps(200);
    // Exactly one, though 200 steps were run: a break is reported once and not again in later
    // steps.
    ASSERT_EQ(Count("OnJointBreak"), 1);
    for (const RecordedPhysicsMessage& m : PhysicsRecorder::Log())
        if (m.message == "OnJointBreak")
        {
            EXPECT_EQ(m.receiver, "Wheel");
            // The message carries the force that broke the joint, so it must lie above the
            // threshold of 50.
            EXPECT_GT(m.value, 50.0f);
        }
    EXPECT_EQ(Object::IDToPointer(weakID), nullptr);
    // Asks by the base class, so a leftover joint of another kind would be found too.
    EXPECT_EQ(v.wheels[0]->QueryComponentDerivedFrom(Torvo::Joint::kClassID), nullptr);
    // Starts at 1, as wheel 0 is the one that lost its joint.
    for (size_t i = 1; i < v.wheels.size(); ++i)
        EXPECT_NE(Get<Torvo::HingeJoint>(v.wheels[i]), nullptr);
}

// Two wheels break in one step; the first one's message deactivates the second's game object, which
// then loses its joint without a message.
TEST(PhysicsJoints, AJointOnAnInactiveGameObjectBreaksWithoutTheMessage)
{
    MessageWorld w;
    Vehicle v = BuildVehicle(w);
    Torvo::HingeJoint* first = Get<Torvo::HingeJoint>(v.wheels[0]);
    Torvo::HingeJoint* second = Get<Torvo::HingeJoint>(v.wheels[1]);
    const int32_t secondID = second->GetInstanceID();
    // So low that both joints give way at the first load, which puts the two breaks into the same
    // step.
    first->SetBreakForce(0.001f);
    second->SetBreakForce(0.001f);
    GameObject* other = v.wheels[1];
    // Runs while the breaks are being reported, so the second game object goes inactive between
    // the two. The test relies on wheel 0 coming first: in the other order wheel 0 would still be
    // active and the count would be 2.
    PhysicsRecorder::s_OnMessage = [other](PhysicsRecorder&, const std::string& message)
    {
        if (message == "OnJointBreak")
            other->Deactivate(0);
    };
    w.Steps(3);
    EXPECT_EQ(Count("OnJointBreak"), 1);
    // The joint is destroyed all the same; being inactive costs it the message, not the clean-up.
    EXPECT_EQ(Object::IDToPointer(secondID), nullptr);
}

TEST(PhysicsJoints, SpringWithoutMotorMakesTheHingeAD6WithTheSameFramesAndSettings)
{
    MessageWorld w;
    Vehicle v = BuildVehicle(w);
    Torvo::HingeJoint* hinge = Get<Torvo::HingeJoint>(v.wheels[2]);
    hinge->SetBreakForce(1234);
    hinge->SetEnableCollision(true);
    w.Steps(5);
    PxJoint* revolute = hinge->GetKitJoint();
    // The poses are copied out now because the change of kind below replaces the kit joint, and
    // the revolute pointer is of no use after that.
    const PxTransform pose0 = revolute->getLocalPose(PxJointActorIndex::eACTOR0);
    const PxTransform pose1 = revolute->getLocalPose(PxJointActorIndex::eACTOR1);
    // The motor goes off first because it takes precedence over the spring. Turning it on again
    // further down brings back the revolute joint although the spring is still in use.
    hinge->SetUseMotor(false);
    hinge->SetUseSpring(true);
    PxJoint* d6 = hinge->GetKitJoint();
    ASSERT_NE(d6, nullptr);
    EXPECT_EQ(d6->getConcreteType(), PxU32(PxJointConcreteType::eD6));
    EXPECT_TRUE(hinge->IsD6());
    EXPECT_TRUE(SameBits(d6->getLocalPose(PxJointActorIndex::eACTOR0), pose0));
    EXPECT_TRUE(SameBits(d6->getLocalPose(PxJointActorIndex::eACTOR1), pose1));
    PxReal force = 0, torque = 0;
    d6->getBreakForce(force, torque);
    // Break force, collision flag and user data belong to the kit joint that was thrown away, so
    // they must be given again to its successor.
    EXPECT_EQ(force, 1234.0f);
    EXPECT_NE(d6->getConstraintFlags() & PxConstraintFlag::eCOLLISION_ENABLED, 0u);
    // The cast goes through Joint first, since a void pointer keeps just an address and the base
    // part of an object may lie at another address than the object. Code reading userData has to
    // cast back to the same type.
    EXPECT_EQ(d6->userData, static_cast<void*>(static_cast<Torvo::Joint*>(hinge)));
    // Twist is the axis the hinge turns about in the D6 form, free here as no limit holds it.
    EXPECT_EQ(static_cast<PxD6Joint*>(d6)->getMotion(PxD6Axis::eTWIST), PxD6Motion::eFREE);
    hinge->SetUseMotor(true);
    PxJoint* back = hinge->GetKitJoint();
    EXPECT_EQ(back->getConcreteType(), PxU32(PxJointConcreteType::eREVOLUTE));
    EXPECT_NE(static_cast<PxRevoluteJoint*>(back)->getRevoluteJointFlags() &
                  PxRevoluteJointFlag::eDRIVE_ENABLED,
              0u);
    // Switching there and back must not let the frame drift, not even in the last bit.
    EXPECT_TRUE(SameBits(back->getLocalPose(PxJointActorIndex::eACTOR0), pose0));
}

TEST(PhysicsJoints, HingeValuesReachTheKitNegatedAndClamped)
{
    MessageWorld w;
    Vehicle v = BuildVehicle(w);
    Torvo::HingeJoint* hinge = Get<Torvo::HingeJoint>(v.wheels[0]);
    // Held for the whole test, which relies on the setters below changing this kit joint in place
    // and not making another.
    PxRevoluteJoint* kit = static_cast<PxRevoluteJoint*>(hinge->GetKitJoint());
    Torvo::JointMotor motor;
    motor.targetVelocity = 90;
    // Out of range on purpose: a negative force is stored as 0.
    motor.force = -5;
    hinge->SetMotor(motor);
    EXPECT_FLOAT_EQ(kit->getDriveVelocity(), -kPi / 2);
    EXPECT_EQ(hinge->GetMotor().force, 0.0f);
    // The kit turns the opposite way, so the limits change both sign and place: lower = -max and
    // upper = -min, in radians. For -30 and 45 that gives -45 and 30 degrees. The second row shows
    // the clamp at 177 degrees, and the contact distance that goes with a bouncing limit.
    struct LimitCase
    {
        float min, max, bounciness;
        float lower, upper, contactDistance;
    } cases[] = {
        {-30, 45, 0, -45.0f / 180 * kPi, 30.0f / 180 * kPi, 0.2f},
        {-200, 200, 0.5f, -177.0f / 180 * kPi, 177.0f / 180 * kPi, 1e-5f},
        {45, -30, 0, -45.0f / 180 * kPi, 30.0f / 180 * kPi, 0.2f}, // stored exchanged
    };
    for (const LimitCase& c : cases)
    {
        Torvo::JointLimits limits;
        limits.min = c.min;
        limits.max = c.max;
        limits.bounciness = c.bounciness;
        hinge->SetLimits(limits);
        const PxJointAngularLimitPair pair = kit->getLimit();
        EXPECT_NEAR(pair.lower, c.lower, 1e-5f) << c.min;
        EXPECT_NEAR(pair.upper, c.upper, 1e-5f) << c.min;
        EXPECT_FLOAT_EQ(pair.contactDistance, c.contactDistance) << c.min;
        // Holds for the third row too, given as 45 and -30, because the setter exchanges the two
        // before storing them.
        EXPECT_LE(hinge->GetLimits().min, hinge->GetLimits().max);
    }
    // Left over from the last row, whose min was passed in as 45.
    EXPECT_EQ(hinge->GetLimits().min, -30.0f);
    // Turning the limits on hands the stored values over too.
    hinge->SetUseLimits(true);
    EXPECT_NE(kit->getRevoluteJointFlags() & PxRevoluteJointFlag::eLIMIT_ENABLED, 0u);
    EXPECT_NEAR(kit->getLimit().lower, -45.0f / 180 * kPi, 1e-5f);
}

TEST(PhysicsJoints, BaseRulesOfConnectingBreakingAndPreprocessing)
{
    MessageWorld w;
    Vehicle v = BuildVehicle(w);
    Torvo::HingeJoint* hinge = Get<Torvo::HingeJoint>(v.wheels[0]);
    {
        LogCapture log;
        // The wheel's own body: refused with one log entry, and the chassis stays connected, as
        // the next checks show.
        hinge->SetConnectedBody(Get<Rigidbody>(v.wheels[0])->GetInstanceID());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "It is illegal for a joint to connect a rigid body to itself.");
    }
    EXPECT_EQ(hinge->GetConnectedBody(), Get<Rigidbody>(v.chassis));
    PxRigidActor *a0 = nullptr, *a1 = nullptr;
    hinge->GetKitJoint()->getActors(a0, a1);
    // Slot 1 of the kit joint holds the connected body.
    EXPECT_EQ(a1, Get<Rigidbody>(v.chassis)->GetActor());
    // A negative break force is refused by the kit; the component keeps the value.
    {
        LogCapture log;
        hinge->SetBreakForce(-1);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_EQ(hinge->GetBreakForce(), -1.0f);
    PxReal force = 0, torque = 0;
    hinge->GetKitJoint()->getBreakForce(force, torque);
    // The refused -1 did not reach the kit joint, which still has its earlier limit. Component and
    // kit differ from here on.
    EXPECT_EQ(force, 3.4028235e38f);
    hinge->SetEnablePreprocessing(false);
    // The preprocessing switch moves two kit settings together, the flag and the response
    // threshold: 1e-8 when off, 0 when on. Changing one without the other would break this pair.
    EXPECT_EQ(hinge->GetKitJoint()->getConstraint()->getMinResponseThreshold(), 1e-8f);
    EXPECT_NE(hinge->GetKitJoint()->getConstraintFlags() & PxConstraintFlag::eDISABLE_PREPROCESSING, 0u);
    hinge->SetEnablePreprocessing(true);
    EXPECT_EQ(hinge->GetKitJoint()->getConstraint()->getMinResponseThreshold(), 0.0f);
    // Deactivating releases the kit joint; activating builds a fresh one, the angle reading 0.
    v.wheels[0]->Deactivate(0);
    EXPECT_EQ(hinge->GetKitJoint(), nullptr);
    v.wheels[0]->Activate();
    // An ASSERT because the angle on the next line needs the new joint.
    ASSERT_NE(hinge->GetKitJoint(), nullptr);
    EXPECT_NEAR(hinge->GetAngle(), 0.0f, 1e-3f);
}

// Setting a joint up again puts its body back at its transform's pose when either moved since the
// last set-up found them together: the actor teleported, or the transform written while the bodies do
// not follow their transforms (as during the manager's pose write-back).
TEST(PhysicsJoints, SettingUpAgainPutsAMovedBodyBackAtItsTransform)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing; the world and the object come in as arguments.
        void (*move)(MessageWorld& w, GameObject* go);
    };
    const Case cases[] = {
        {"the actor teleported",
         [](MessageWorld&, GameObject* go) { Get<Rigidbody>(go)->SetPosition(Vector3f(4, 5, 0)); }},
        {"the transform written",
         [](MessageWorld& w, GameObject* go)
         {
             // With the messages off, the body does not hear of the write: it stays at height 5
             // while the transform says 9. They must be on again before the joint is set up.
             w.manager->SetColliderTransformMessagesEnabled(false);
             go->GetTransform()->SetPosition(Vector3f(0, 9, 0));
             w.manager->SetColliderTransformMessagesEnabled(true);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageWorld w;
        GameObject* go =
            w.Make("Hung", {"Transform", "Rigidbody", "BoxCollider", "FixedJoint"}, Vector3f(0, 5, 0));
        Torvo::FixedJoint* fixed = Get<Torvo::FixedJoint>(go);
        // 0 stands for no body, so the joint holds to the world. This first call is the one that
        // finds body and transform together; the same call after the move has to notice that they
        // have parted.
        fixed->SetConnectedBody(0);
        c.move(w, go);
        fixed->SetConnectedBody(0);
        // Read from the actor itself, since the component or the transform could hide a body left
        // behind.
        const PxVec3 at = Get<Rigidbody>(go)->GetActor()->getGlobalPose().p;
        const Vector3f want = go->GetTransform()->GetPosition();
        // The transform wins in both cases. In the second one the body has to be at (0, 9, 0).
        EXPECT_EQ(Vector3f(at.x, at.y, at.z), want);
    }
}

TEST(PhysicsJoints, FixedSpringAndConfigurableJointsHoldAndClamp)
{
    MessageWorld w;
    GameObject* hung =
        w.Make("Hung", {"Transform", "Rigidbody", "BoxCollider", "FixedJoint"}, Vector3f(0, 5, 0));
    Torvo::FixedJoint* fixed = Get<Torvo::FixedJoint>(hung);
    ASSERT_NE(fixed->GetKitJoint(), nullptr);
    // The joint was made before its game object moved: a new anchor recomputes the positions, the
    // auto-configured connected anchor (the world, no connected body) following it.
    fixed->SetConnectedBody(0);
    // Still the value from the set-up at the origin: connecting to the world again did not
    // recompute it, though the object now stands at (0, 5, 0).
    EXPECT_EQ(fixed->GetConnectedAnchor(), Vector3f(0, 0, 0));
    fixed->SetAnchor(Vector3f(0, 0, 0));
    EXPECT_EQ(fixed->GetConnectedAnchor(), Vector3f(0, 5, 0));
    GameObject* sprung =
        w.Make("Sprung", {"Transform", "Rigidbody", "SphereCollider", "SpringJoint"}, Vector3f(3, 5, 0));
    Torvo::SpringJoint* spring = Get<Torvo::SpringJoint>(sprung);
    spring->SetAnchor(Vector3f(0, 0, 0));
    PxDistanceJoint* distance = static_cast<PxDistanceJoint*>(spring->GetKitJoint());
    ASSERT_NE(distance, nullptr);
    // The defaults of the spring joint as they arrive in the kit: nothing but the anchor has been
    // set so far.
    EXPECT_EQ(distance->getStiffness(), 10.0f);
    EXPECT_FLOAT_EQ(distance->getDamping(), 0.2f);
    EXPECT_FLOAT_EQ(distance->getTolerance(), 0.025f);
    EXPECT_EQ(distance->getDistanceJointFlags(),
              PxU32(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED | PxDistanceJointFlag::eMIN_DISTANCE_ENABLED |
                    PxDistanceJointFlag::eSPRING_ENABLED));
    // A negative spring is raised to 0.
    spring->SetSpring(-5);
    EXPECT_EQ(distance->getStiffness(), 0.0f);
    // Stiff enough that the sphere hangs close to its maximum distance at the end of the test.
    spring->SetSpring(1000);
    // Three calls in this order move the minimum up to 1 below a maximum of 2 and then raise the
    // maximum, so the pair stays valid throughout.
    spring->SetMaxDistance(2);
    spring->SetMinDistance(1);
    spring->SetMaxDistance(5);
    EXPECT_EQ(distance->getMinDistance(), 1.0f);
    EXPECT_EQ(distance->getMaxDistance(), 5.0f);
    // A maximum set below the minimum reaches the kit as the minimum, never refused.
    {
        LogCapture log;
        spring->SetMaxDistance(0.5f);
        EXPECT_TRUE(log.Entries().empty());
    }
    // The component keeps the 0.5 it was given and the kit has 1, so the wish is not lost.
    EXPECT_EQ(spring->GetMaxDistance(), 0.5f);
    EXPECT_EQ(distance->getMaxDistance(), 1.0f);
    spring->SetMaxDistance(0.5f);
    // Lowering the minimum must hand over the maximum as well: the stored 0.5 is now allowed and
    // replaces the 1 in the kit.
    spring->SetMinDistance(0);
    EXPECT_EQ(distance->getMinDistance(), 0.0f);
    EXPECT_EQ(distance->getMaxDistance(), 0.5f);

    GameObject* cj = w.Make("Configured", {"Transform", "Rigidbody", "BoxCollider", "ConfigurableJoint"},
                            Vector3f(-3, 5, 0));
    Torvo::ConfigurableJoint* c = Get<Torvo::ConfigurableJoint>(cj);
    c->SetAnchor(Vector3f(0, 0, 0));
    PxD6Joint* d6 = static_cast<PxD6Joint*>(c->GetKitJoint());
    ASSERT_NE(d6, nullptr);
    EXPECT_EQ(d6->getMotion(PxD6Axis::eX), PxD6Motion::eFREE);
    Torvo::SoftJointLimit limit;
    // Below range: a negative linear limit is raised to 0.001.
    limit.limit = -1;
    c->SetLinearLimit(limit);
    EXPECT_EQ(c->m_LinearLimit.limit, 0.001f);
    limit.limit = 1;
    c->SetAngularYLimit(limit);
    // The angular Y limit has a floor of its own, so the 1 becomes 3.
    EXPECT_EQ(c->m_AngularYLimit.limit, 3.0f);
    limit.limit = 20;
    // High first, then low: the low limit of 50 is checked against the stored high limit of 20 and
    // comes down to it.
    c->SetHighAngularXLimit(limit);
    limit.limit = 50;
    c->SetLowAngularXLimit(limit);
    EXPECT_EQ(c->m_LowAngularXLimit.limit, 20.0f);
    // 1 is limited and 0 is locked, as used in the loop further down.
    c->SetXMotion(1);
    limit.limit = 0;
    c->SetLinearLimit(limit);
    EXPECT_EQ(d6->getMotion(PxD6Axis::eX), PxD6Motion::eLOCKED); // limited with limit 0 acts as locked
    c->m_TargetRotation = Quaternionf(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1);
    // Called by hand, as the field was written directly and no setter has looked at it.
    c->CheckConsistency();
    EXPECT_EQ(c->m_TargetRotation, Quaternionf(0, 0, 0, 1));
    c->SetProjectionMode(1);
    EXPECT_NE(d6->getConstraintFlags() & PxConstraintFlag::ePROJECTION, 0u);
    // Locked in all six the body hangs where it is.
    for (auto set :
         {&Torvo::ConfigurableJoint::SetXMotion, &Torvo::ConfigurableJoint::SetYMotion,
          &Torvo::ConfigurableJoint::SetZMotion, &Torvo::ConfigurableJoint::SetAngularXMotion,
          &Torvo::ConfigurableJoint::SetAngularYMotion, &Torvo::ConfigurableJoint::SetAngularZMotion})
        (c->*set)(0);
    // One second of gravity at 0.02 s a step, in which a joint that does not hold would let its
    // body fall by metres.
    w.Steps(50);
    EXPECT_NEAR(hung->GetTransform()->GetPosition().y, 5.0f, 0.02f);
    EXPECT_NEAR(cj->GetTransform()->GetPosition().y, 5.0f, 0.02f);
    // The anchor in the world is at height 5, and 5 - 0.5 = 4.5. The wider tolerance leaves room
    // for the stretch of the spring.
    EXPECT_NEAR(sprung->GetTransform()->GetPosition().y, 4.5f, 0.1f); // hangs at the maximum 0.5
}
TEST(PhysicsJoints, HingeAngleFollowsTheOwnBodyAboutTheAxis)
{
    MessageWorld w;
    GameObject* door =
        w.Make("Door", {"Transform", "Rigidbody", "BoxCollider", "HingeJoint"}, Vector3f(0, 5, 0));
    Torvo::HingeJoint* hinge = Get<Torvo::HingeJoint>(door);
    hinge->SetAxis(Vector3f(0, 0, 1));
    hinge->SetConnectedBody(0); // a fresh kit joint: the reference rotation of this pose
    EXPECT_NEAR(hinge->GetAngle(), 0.0f, 1e-3f);
    struct Case
    {
        // The same sign on both sides: the component's angle grows with the turn of its own body
        // about +z, although the kit counts the other way. The values stay short of 180, where the
        // sign would be ambiguous.
        float degrees, angle;
    } cases[] = {{90, 90}, {-90, -90}, {45, 45}, {170, 170}};
    for (const Case& c : cases)
    {
        // No step is run: the angle must follow a written transform at once.
        door->GetTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), c.degrees / 180 * kPi));
        EXPECT_NEAR(hinge->GetAngle(), c.angle, 0.01f) << c.degrees;
    }
}

// A door hinged to the world about z, limited to [0, 90] degrees and spun either way about its axis, comes
// to rest inside its limits, stopped at the limit it turned towards, as its angle reads it; the same with
// a spring in use (a joint of the other kind underneath), and a positive motor turns the angle up.
TEST(PhysicsJoints, AHingeLimitStopsTheDoorAtTheLimitItTurnsTowards)
{
    struct Case
    {
        // Radians a second about z. The sign decides which of the two limits the door should meet.
        float spin;
        bool spring;
        float angle;
    } cases[] = {{+4, false, 90}, {-4, false, 0}, {+4, true, 90}, {-4, true, 0}};
    for (const Case& c : cases)
    {
        MessageWorld w;
        GameObject* door =
            w.Make("Door", {"Transform", "Rigidbody", "BoxCollider", "HingeJoint"}, Vector3f(0, 5, 0));
        // Gravity would pull on the door as well; without it the spin is what moves it.
        Get<Rigidbody>(door)->SetUseGravity(false);
        Torvo::HingeJoint* hinge = Get<Torvo::HingeJoint>(door);
        hinge->SetAxis(Vector3f(0, 0, 1));
        // Connected again after the axis was set, so that the present pose counts as angle 0 and
        // the limits are measured from it.
        hinge->SetConnectedBody(0);
        Torvo::JointLimits limits;
        limits.min = 0;
        limits.max = 90;
        hinge->SetLimits(limits);
        hinge->SetUseLimits(true);
        if (c.spring)
        {
            Torvo::JointSpring spring;
            // With spring and damper at 0 the spring pulls at nothing; using it merely brings in
            // the other kind of kit joint, whose limits must act the same.
            spring.spring = 0;
            spring.damper = 0;
            hinge->SetSpring(spring);
            hinge->SetUseSpring(true);
        }
        Get<Rigidbody>(door)->SetAngularVelocity(Vector3f(0, 0, c.spin));
        // 60 steps are 1.2 s. Unhindered, 4 radians a second would turn the door by about 275
        // degrees, so resting near 90 can only come from the limit.
        w.Steps(60);
        EXPECT_NEAR(hinge->GetAngle(), c.angle, 3.0f) << c.spin << (c.spring ? " with a spring" : "");
    }
    MessageWorld w;
    GameObject* door =
        w.Make("Door", {"Transform", "Rigidbody", "BoxCollider", "HingeJoint"}, Vector3f(0, 5, 0));
    Get<Rigidbody>(door)->SetUseGravity(false);
    Torvo::HingeJoint* hinge = Get<Torvo::HingeJoint>(door);
    hinge->SetAxis(Vector3f(0, 0, 1));
    hinge->SetConnectedBody(0);
    Torvo::JointMotor motor;
    motor.targetVelocity = 90;
    // Ample force, so the door reaches its target speed almost at once and the angle can be worked
    // out as speed times time.
    motor.force = 1000;
    hinge->SetMotor(motor);
    hinge->SetUseMotor(true);
    // 20 * 0.02 s * 90 = 36 degrees; a reversed sign would give -36.
    w.Steps(20);
    EXPECT_NEAR(hinge->GetAngle(), 36.0f, 2.0f) << "20 steps of 0.02 s at 90 degrees a second";
}

// The frames of the last full computation serve again only for the same own poses, anchor and axis:
// connecting after a change gives, to the bit, the frames of a joint that was set up after it.
TEST(PhysicsJoints, ConnectingAfterAChangeGivesTheFramesOfAJointSetUpAfterIt)
{
    struct Case
    {
        const char* name;
        // Applied to the part after its father and anchor are in place, so that the changes of the
        // father find one.
        void (*change)(GameObject* go);
    };
    const Case cases[] = {
        {"moved", [](GameObject* go) { go->GetTransform()->SetPosition(Vector3f(3, 7, -2)); }},
        {"turned", [](GameObject* go)
         { go->GetTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0.6f, 0, 0.8f), 0.7f)); }},
        {"scaled", [](GameObject* go) { go->GetTransform()->SetLocalScale(Vector3f(2, 0.5f, 3)); }},
        {"anchor moved",
         [](GameObject* go) { Get<Torvo::FixedJoint>(go)->SetAnchor(Vector3f(-2, 0.25f, 1)); }},
        {"axis turned", [](GameObject* go) { Get<Torvo::FixedJoint>(go)->SetAxis(Vector3f(0, 1, 1)); }},
        {"father moved",
         [](GameObject* go) { go->GetTransform()->GetParent()->SetPosition(Vector3f(-4, 2, 1)); }},
        {"father scaled",
         [](GameObject* go) { go->GetTransform()->GetParent()->SetLocalScale(Vector3f(1.5f, 2, 0.5f)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageWorld w;
        GameObject* base = w.Make("Base", {"Transform", "Rigidbody", "BoxCollider"}, Vector3f(1, 2, 3));
        base->GetTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.3f));
        // Builds the same part twice in one world; the argument decides whether the change comes
        // before or after the full computation. No step is run between, so the two overlapping
        // parts cannot push each other apart.
        auto setUp = [&](bool changeFirst)
        {
            GameObject* father = w.Make("Frame", {"Transform"}, Vector3f(0, 1, 0));
            father->GetTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.4f));
            GameObject* go =
                w.Make("Part", {"Transform", "Rigidbody", "BoxCollider", "FixedJoint"}, Vector3f(0, 5, 0));
            go->GetTransform()->SetParent(father->GetTransform());
            Torvo::FixedJoint* joint = Get<Torvo::FixedJoint>(go);
            joint->SetAnchor(Vector3f(0.5f, 1, -1));
            if (changeFirst)
                c.change(go);
            // The full computation whose result may be kept. With changeFirst false, the change
            // that follows makes that result out of date.
            joint->SetAutoConfigureConnectedAnchor(true); // both frames, against the world
            if (!changeFirst)
                c.change(go);
            // Where a kept result could be used again. It has to be recomputed if the own pose,
            // anchor or axis has changed since, or the two joints end with different frames.
            joint->SetConnectedBody(Get<Rigidbody>(base)->GetInstanceID());
            return joint;
        };
        // The reference: nothing changed after its full computation, so its frames are right by
        // either route.
        Torvo::FixedJoint* before = setUp(true);
        Torvo::FixedJoint* after = setUp(false);
        for (PxJointActorIndex::Enum slot : {PxJointActorIndex::eACTOR0, PxJointActorIndex::eACTOR1})
            EXPECT_TRUE(
                SameBits(after->GetKitJoint()->getLocalPose(slot), before->GetKitJoint()->getLocalPose(slot)))
                << "slot " << slot;
        const Vector3f a = after->GetConnectedAnchor(), b = before->GetConnectedAnchor();
        // Compared as bytes like the frames, so that not even a last-bit difference gets through.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    }
}

// A kit joint made again takes every setting of the joint, though the joint gave the same settings
// to the one before it.
TEST(PhysicsJoints, AKitJointMadeAgainTakesTheSettings)
{
    MessageWorld w;
    GameObject* go =
        w.Make("Hung", {"Transform", "Rigidbody", "BoxCollider", "FixedJoint"}, Vector3f(0, 5, 0));
    Torvo::FixedJoint* joint = Get<Torvo::FixedJoint>(go);
    // All four settings differ from the defaults, so a new kit joint that was given nothing would
    // stand out.
    joint->SetBreakForce(40);
    joint->SetBreakTorque(60);
    joint->SetEnablePreprocessing(false);
    joint->SetEnableCollision(true);
    joint->SetConnectedBody(0);
    // Repeated because a joint that remembers what it last handed over could skip an unchanged
    // setting. The new kit joint knows nothing of that, so the memory must be dropped with the old
    // one in each round.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        go->Deactivate(0);
        // Shows that the old kit joint is really gone; otherwise the checks below could pass on
        // the one that already had the settings.
        ASSERT_EQ(joint->GetKitJoint(), nullptr);
        go->Activate();
        PxJoint* kit = joint->GetKitJoint();
        ASSERT_NE(kit, nullptr);
        PxReal force = 0, torque = 0;
        kit->getBreakForce(force, torque);
        EXPECT_EQ(force, 40.0f);
        EXPECT_EQ(torque, 60.0f);
        EXPECT_EQ(kit->userData, joint);
        EXPECT_NE(kit->getConstraintFlags() & PxConstraintFlag::eDISABLE_PREPROCESSING, 0u);
        EXPECT_NE(kit->getConstraintFlags() & PxConstraintFlag::eCOLLISION_ENABLED, 0u);
        // The threshold sits on the constraint and not in the flags, so it needs its own check
        // beside the preprocessing flag.
        EXPECT_EQ(kit->getConstraint()->getMinResponseThreshold(), 1e-8f);
    }
}
} // namespace
