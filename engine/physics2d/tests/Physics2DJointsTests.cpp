// Hinge joints: made when added, their units, limits and motors, the reference angle, and breaking by
// force and torque.
#include <gtest/gtest.h>

#include "engine/physics2d/tests/Physics2DTestWorld.h"

// Each case swaps in a joint built by hand, sets the two limits, runs three steps and then checks
// the message count and whether the component still exists. The force is compared by magnitude,
// the torque with its sign.
TEST(Physics2DJoints, BreakLoopComparesForceMagnitudeAndSignedTorque)
{
    // An infinite limit can't be exceeded by a finite reaction, so a row with one infinite limit
    // tests the other one alone.
    struct Case
    {
        const char* name;
        float breakForce;
        float breakTorque;
        float motorSpeed;
        bool breaks;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"weight above the break force", 1.0f, inf, 0.0f, true},
        {"weight below the break force", 1000.0f, inf, 0.0f, false},
        {"torque above the break torque", inf, 10.0f, 10.0f, true},
        {"negative torque never above it", inf, 10.0f, -10.0f, false},
        {"unbreakable", inf, inf, 10.0f, false},
    };
    const char* const jointComponents[] = {"Transform",    "Rigidbody2D", "CircleCollider2D",
                                           "HingeJoint2D", "Recorder2D",  nullptr};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World2D w;
        GameObject* go = w.Make("Hanging", jointComponents, 0, 0);
        Rigidbody2D* body = Get<Rigidbody2D>(go);
        HingeJoint2D* hinge = Get<HingeJoint2D>(go);
        ASSERT_NE(hinge, nullptr);
        b2RevoluteJointDef def;
        // The ground is body A and the hanging body is body B here. The component's own joint has
        // them the other way round, as the next test checks.
        def.Initialize(GetPhysics2DWorld()->GetGroundBody(), body->GetBody(), b2Vec2(0, 0));
        // A speed of 0 leaves the motor off, so the two weight cases carry no motor torque.
        def.enableMotor = c.motorSpeed != 0.0f;
        def.motorSpeed = c.motorSpeed;
        // The motor may use up to 50, well past the break torque of 10, so the sign of the speed
        // decides the two torque cases.
        def.maxMotorTorque = 50.0f;
        // The cast to Joint2D* comes first because the integer keeps no type: whoever turns it
        // back into a Joint2D* needs the address of that base, which may differ from the address
        // of the hinge.
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<Joint2D*>(hinge));
        hinge->SetJoint(GetPhysics2DWorld()->GetB2World()->CreateJoint(&def));
        hinge->SetBreakForce(c.breakForce);
        hinge->SetBreakTorque(c.breakTorque);
        // Taken before stepping, because a hinge that breaks is destroyed and its pointer may no
        // longer be read. Looking up the ID tells whether it still exists.
        const int32_t hingeID = hinge->GetInstanceID();
        w.Steps(3);
        EXPECT_EQ(Count("Hanging", "OnJointBreak2D"), c.breaks ? 1 : 0);
        EXPECT_EQ(Object::IDToPointer(hingeID) == nullptr, c.breaks);
        // Checked for broken and unbroken joints alike: once the steps are over, immediate
        // destruction must be allowed again.
        EXPECT_FALSE(IsImmediateDestroyDisallowed());
    }
}
namespace
{
const char* const kHingeBody[] = {"Transform", "Rigidbody2D", "HingeJoint2D", "Recorder2D", nullptr};

// The cast isn't checked, so the hinge's joint must be a revolute one. A null joint stays null,
// which lets the tests compare the result with nullptr.
b2RevoluteJoint* Revolute(HingeJoint2D* hinge)
{
    return static_cast<b2RevoluteJoint*>(hinge->GetJoint());
}
} // namespace

// Checks the component's stored fields, in degrees, against the live Box2D joint, in radians. The
// joint is fetched anew for each check because some setters replace it, which would leave a kept
// pointer dangling.
TEST(Physics2DJoints, HingeIsMadeWhenAddedWithItsDefaultsAndConvertedUnits)
{
    World2D w;
    GameObject* go = w.Make("Hinge", kHingeBody, 2, 3);
    HingeJoint2D* hinge = Get<HingeJoint2D>(go);
    ASSERT_NE(Revolute(hinge), nullptr);
    // Connected to the ground body; with auto-configuration the anchor's world position is written back.
    EXPECT_EQ(hinge->GetJoint()->GetBodyA(), Get<Rigidbody2D>(go)->GetBody());
    EXPECT_EQ(hinge->GetJoint()->GetBodyB(), GetPhysics2DWorld()->GetGroundBody());
    EXPECT_FLOAT_EQ(hinge->m_ConnectedAnchor.x, 2.0f);
    EXPECT_FLOAT_EQ(hinge->m_ConnectedAnchor.y, 3.0f);
    EXPECT_FLOAT_EQ(hinge->m_Motor.m_MaximumMotorForce, 10000.0f);
    EXPECT_FLOAT_EQ(hinge->m_AngleLimits.m_UpperAngle, 359.0f);
    // Both break limits infinite: not in the joint list, so the break test never sees it.
    EXPECT_FALSE(hinge->m_JointLink.IsLinked());

    JointAngleLimits2D limits;
    // Given in the wrong order on purpose: the smaller angle must become the lower limit, -30
    // degrees = -0.5236 rad, and the larger the upper, 90 degrees = 1.5708 rad. Box2D asserts that
    // lower is not above upper.
    limits.m_LowerAngle = 90;
    limits.m_UpperAngle = -30;
    hinge->SetLimits(limits);
    EXPECT_TRUE(Revolute(hinge)->IsLimitEnabled());
    EXPECT_NEAR(Revolute(hinge)->GetLowerLimit(), -0.5236f, 1e-4f);
    EXPECT_NEAR(Revolute(hinge)->GetUpperLimit(), 1.5708f, 1e-4f);
    JointMotor2D motor;
    // 180 degrees per second becomes pi radians per second, while the maximum of 50 is passed on
    // without conversion.
    motor.m_MotorSpeed = 180;
    motor.m_MaximumMotorForce = 50;
    hinge->SetMotor(motor);
    EXPECT_TRUE(Revolute(hinge)->IsMotorEnabled());
    EXPECT_NEAR(Revolute(hinge)->GetMotorSpeed(), 3.14159265f, 1e-5f);
    EXPECT_FLOAT_EQ(Revolute(hinge)->GetMaxMotorTorque(), 50.0f);
    // Out-of-range values are clamped in the stored motor: the speed of 5e7 to 1000000 and the
    // negative maximum to 0.
    motor.m_MotorSpeed = 5e7f;
    motor.m_MaximumMotorForce = -3;
    hinge->SetMotor(motor);
    EXPECT_FLOAT_EQ(hinge->m_Motor.m_MotorSpeed, 1000000.0f);
    EXPECT_FLOAT_EQ(hinge->m_Motor.m_MaximumMotorForce, 0.0f);
    hinge->SetUseLimits(false);
    EXPECT_FALSE(Revolute(hinge)->IsLimitEnabled());

    // Re-created from the stored values: the limits are exchanged when the lower one is greater.
    hinge->SetUseLimits(true);
    // Moving the anchor makes the joint again and also moves the connected anchor: 2 + 0.5 = 2.5
    // in world x.
    hinge->SetAnchor(Vector2f(0.5f, 0));
    ASSERT_NE(Revolute(hinge), nullptr);
    EXPECT_NEAR(Revolute(hinge)->GetLowerLimit(), -0.5236f, 1e-4f);
    EXPECT_NEAR(Revolute(hinge)->GetUpperLimit(), 1.5708f, 1e-4f);
    EXPECT_FLOAT_EQ(hinge->m_ConnectedAnchor.x, 2.5f);

    // A negative break torque is stored as 0. That is finite, so the joint now enters the list it
    // was absent from while both limits were infinite.
    hinge->SetBreakTorque(-4);
    EXPECT_FLOAT_EQ(hinge->m_BreakTorque, 0.0f);
    EXPECT_TRUE(hinge->m_JointLink.IsLinked());
}

// The warning comes once for each attempt to make the joint. The connection to itself stays
// stored, so enabling the component again tries and warns again, and the count goes from 1 to 2.
TEST(Physics2DJoints, ConnectingToItselfWarnsAndMakesNoJoint)
{
    World2D w;
    GameObject* go = w.Make("Selfish", kHingeBody, 0, 0);
    HingeJoint2D* hinge = Get<HingeJoint2D>(go);
    LogCapture log;
    hinge->SetConnectedBody(Get<Rigidbody2D>(go));
    EXPECT_EQ(hinge->GetJoint(), nullptr);
    EXPECT_EQ(log.Count("Cannot create 2D joint on 'Selfish' as it connects to itself."), 1u);
    hinge->SetEnabled(false);
    hinge->SetEnabled(true);
    EXPECT_EQ(log.Count("Cannot create 2D joint on 'Selfish' as it connects to itself."), 2u);
    // Without a connected body the hinge attaches to the ground, so clearing the bad connection is
    // enough to get a joint.
    hinge->SetConnectedBody(nullptr);
    EXPECT_NE(hinge->GetJoint(), nullptr);
}

TEST(Physics2DJoints, ReferenceAngleSurvivesReleasesButNotANewConnectedBody)
{
    World2D w;
    w.settings->SetGravity(Vector2f(0, 0));
    GameObject* a = w.Make("A", kHingeBody, 0, 0);
    GameObject* b = w.Make("B", kBodyOnly, 1, 0);
    GameObject* c = w.Make("C", kBodyOnly, 2, 0);
    // A rotation about z holds the sine and cosine of half the angle, so 0.25 here means 0.5 rad.
    c->GetTransform()->SetRotation(Quaternionf(0, 0, std::sin(0.25f), std::cos(0.25f))); // 0.5 rad
    HingeJoint2D* hinge = Get<HingeJoint2D>(a);
    hinge->SetConnectedBody(Get<Rigidbody2D>(b));
    ASSERT_NE(Revolute(hinge), nullptr);
    EXPECT_FLOAT_EQ(Revolute(hinge)->GetReferenceAngle(), 0.0f);

    // Turning B teleports it (the joint is re-created); disabling and enabling keeps the zero angle.
    b->GetTransform()->SetRotation(Quaternionf(0, 0, std::sin(0.5f), std::cos(0.5f))); // 1 rad
    ASSERT_NE(Revolute(hinge), nullptr);
    // Had the angle been measured again, it would be B's new 1 rad instead of 0.
    EXPECT_FLOAT_EQ(Revolute(hinge)->GetReferenceAngle(), 0.0f);
    hinge->SetEnabled(false);
    EXPECT_EQ(hinge->GetJoint(), nullptr);
    hinge->SetEnabled(true);
    ASSERT_NE(Revolute(hinge), nullptr);
    EXPECT_FLOAT_EQ(Revolute(hinge)->GetReferenceAngle(), 0.0f);

    // A new connected body starts from the bodies' current relative angle.
    hinge->SetConnectedBody(Get<Rigidbody2D>(c));
    ASSERT_NE(Revolute(hinge), nullptr);
    EXPECT_NEAR(Revolute(hinge)->GetReferenceAngle(), 0.5f, 1e-5f);
    // B had a reference angle of 0 before. Coming back to it gives 1.0, its present angle, so the
    // old value is not remembered per body.
    hinge->SetConnectedBody(Get<Rigidbody2D>(b));
    EXPECT_NEAR(Revolute(hinge)->GetReferenceAngle(), 1.0f, 1e-5f);
}

TEST(Physics2DJoints, StalledMotorBreaksOnlyWithAPositiveTorque)
{
    struct Case
    {
        const char* name;
        float motorSpeed;
        bool breaks;
    };
    const Case cases[] = {{"positive speed, torque +6 over 5", 90.0f, true},
                          {"negative speed, torque -6 never breaks", -90.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World2D w;
        w.settings->SetGravity(Vector2f(0, 0));
        GameObject* go = w.Make("Motor", kHingeBody, 0, 0);
        // The reaction equals the motor's full maximum of 6 only while the body is short of the
        // motor speed, so the body is made very heavy.
        Get<Rigidbody2D>(go)->SetMass(1000000.0f);
        HingeJoint2D* hinge = Get<HingeJoint2D>(go);
        JointMotor2D motor;
        motor.m_MotorSpeed = c.motorSpeed;
        motor.m_MaximumMotorForce = 6;
        hinge->SetMotor(motor);
        hinge->SetBreakTorque(5);
        const int32_t hingeID = hinge->GetInstanceID();
        // The message arrives while the joint component still exists.
        static int32_t s_HingeID;
        static bool s_AliveAtMessage;
        // The handler captures nothing and works through these statics. They outlive a case, so
        // both are set again for each one.
        s_HingeID = hingeID;
        s_AliveAtMessage = false;
        Recorder2D::s_OnMessage = [](Recorder2D&, const char* message)
        {
            if (std::strcmp(message, "OnJointBreak2D") == 0)
                s_AliveAtMessage = Object::IDToPointer(s_HingeID) != nullptr;
        };
        w.Steps(1);
        // The positive case may have broken in this very step, so the hinge is read only if its ID
        // still resolves.
        if (Object::IDToPointer(hingeID) != nullptr)
        {
            EXPECT_NEAR(hinge->GetReactionTorque(0.02f), c.motorSpeed > 0 ? 6.0f : -6.0f, 1e-3f);
        }
        w.Steps(4);
        // The handler is shared static state and would otherwise also run for messages in later
        // tests.
        Recorder2D::s_OnMessage = nullptr;
        EXPECT_EQ(Count("Motor", "OnJointBreak2D"), c.breaks ? 1 : 0);
        EXPECT_EQ(s_AliveAtMessage, c.breaks);
        EXPECT_EQ(Object::IDToPointer(hingeID) == nullptr, c.breaks);
    }
}

// The comparison is strict: mass 10 gives a reaction of exactly 100, which holds at a limit of 100
// and breaks at 99.99. With a limit of 0 the weight alone is enough.
TEST(Physics2DJoints, ReactionForceEqualToTheBreakForceHolds)
{
    // A body of mass m hanging at its centre under gravity 10 pulls with a reaction force of 10 m.
    struct Case
    {
        const char* name;
        float mass;
        float breakForce;
        bool breaks;
    };
    const Case cases[] = {{"equal to the reaction", 10.0f, 100.0f, false},
                          {"just below the reaction", 10.0f, 99.99f, true},
                          {"a reaction of 100.01 over 100", 10.001f, 100.0f, true},
                          {"zero", 10.0f, 0.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World2D w;
        w.settings->SetGravity(Vector2f(0, -10));
        GameObject* go = w.Make("Hanging", kHingeBody, 0, 0);
        Get<Rigidbody2D>(go)->SetMass(c.mass);
        HingeJoint2D* hinge = Get<HingeJoint2D>(go);
        hinge->SetBreakForce(c.breakForce);
        const int32_t hingeID = hinge->GetInstanceID();
        w.Steps(1);
        if (Object::IDToPointer(hingeID) != nullptr)
        {
            const Vector2f f = hinge->GetReactionForce(0.02f);
            EXPECT_NEAR(std::sqrt(f.x * f.x + f.y * f.y), 10.0f * c.mass, 1e-3f);
            // A very short time step gives 0 instead of a huge force: the impulse of one step is
            // 100 * 0.02 = 2, and dividing it by 0.00005 would give 40000.
            EXPECT_EQ(hinge->GetReactionForce(0.00005f).y, 0.0f);
        }
        // Further steps show that a reaction equal to the limit keeps holding, and that a broken
        // joint sends its message just once.
        w.Steps(5);
        EXPECT_EQ(Count("Hanging", "OnJointBreak2D"), c.breaks ? 1 : 0);
        EXPECT_EQ(Object::IDToPointer(hingeID) == nullptr, c.breaks);
    }
}
