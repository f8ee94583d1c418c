// The rigid body in the step: its mass and inertia, frozen axes, the move cap, the poses written back and
// interpolated, root motion, and the world made anew on unload.
#include <gtest/gtest.h>

#include "engine/physics2d/tests/Physics2DTestWorld.h"

TEST(Physics2DMass, AutoMassAndTheScaledCentralInertia)
{
    World2D w;
    GameObject* go = w.Make("Body", kBodyOnly, 0, 0);
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    body->SetUseAutoMass(true);
    GameObject* left = w.Make("Left", kBoxOnly, 0, 0, go->GetTransform());
    GameObject* right = w.Make("Right", kBoxOnly, 0, 2, go->GetTransform());
    Get<BoxCollider2D>(left)->SetSize(Vector2f(2, 1));
    Get<BoxCollider2D>(right)->SetSize(Vector2f(3, 1));
    EXPECT_NEAR(body->GetMass(), 5.0f, 1e-3f);
    EXPECT_NEAR(body->GetBody()->GetMass(), 5.0f, 1e-3f);
    // The colliders' own central inertia, from their shapes at density 1.
    const float autoInertia =
        body->GetBody()->GetInertia() - 5.0f * body->GetBody()->GetLocalCenter().LengthSquared();
    EXPECT_GT(autoInertia, 0.0f);

    LogCapture log;
    body->SetMass(3);
    EXPECT_EQ(log.Count("Mass cannot be set on the rigid-body when it is using auto-mass."), 1u);
    EXPECT_NEAR(body->GetMass(), 5.0f, 1e-3f);

    body->SetUseAutoMass(false);
    body->SetMass(10);
    EXPECT_FLOAT_EQ(body->GetBody()->GetMass(), 10.0f);
    const float central =
        body->GetBody()->GetInertia() - 10.0f * body->GetBody()->GetLocalCenter().LengthSquared();
    EXPECT_NEAR(central, 2.0f * autoInertia, 1e-3f * autoInertia);
    EXPECT_NEAR(body->GetBody()->GetLocalCenter().y, 1.2f, 1e-4f); // (2·0 + 3·2) / 5

    // Clamps, NaN kept out, fixed rotation without inertia, triggers without mass.
    body->SetMass(0);
    EXPECT_FLOAT_EQ(body->GetMass(), 0.0001f);
    body->SetMass(5000000);
    EXPECT_FLOAT_EQ(body->GetMass(), 1000000.0f);
    body->SetMass(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(body->GetMass(), 1000000.0f);
    body->SetConstraints(Rigidbody2D::kFreezeRotation);
    const b2Body* b2 = body->GetBody();
    EXPECT_FLOAT_EQ(b2->GetInertia(),
                    b2->GetMass() * b2->GetLocalCenter().LengthSquared()); // none about the centre
    body->SetConstraints(0);
    body->SetUseAutoMass(true);
    Get<BoxCollider2D>(left)->SetIsTrigger(true);
    Get<BoxCollider2D>(right)->SetIsTrigger(true);
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
}

TEST(Physics2DMass, FrozenAxesHoldTheBodyOnItsLine)
{
    World2D w;
    GameObject* go = w.Make("Body", kBodyBox, 3, 5);
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    body->SetConstraints(Rigidbody2D::kFreezePositionY);
    body->GetBody()->SetLinearVelocity(b2Vec2(1, 0));
    w.Steps(50);
    EXPECT_NEAR(body->GetPosition().y, 5.0f, 1e-3f);
    EXPECT_GT(body->GetPosition().x, 3.5f);
    body->SetConstraints(Rigidbody2D::kFreezePositionX);
    const float x = body->GetPosition().x;
    w.Steps(50);
    EXPECT_NEAR(body->GetPosition().x, x, 1e-3f);
    EXPECT_LT(body->GetPosition().y, 3.0f);
}

TEST(Physics2DWorldReset, UnloadRecreatesAnEmptyWorldOnly)
{
    World2D w;
    w.settings->m_Gravity = Vector2f(0, -3);
    b2World* before = GetPhysics2DWorld()->GetB2World();
    UnloadUnusedAssets(false);
    b2World* after = GetPhysics2DWorld()->GetB2World();
    EXPECT_NE(after, nullptr);
    EXPECT_FLOAT_EQ(after->GetGravity().y, -3.0f);
    (void)before;

    w.Make("Ground", kStaticBox, 0, 0);
    b2World* kept = GetPhysics2DWorld()->GetB2World();
    UnloadUnusedAssets(false);
    EXPECT_EQ(GetPhysics2DWorld()->GetB2World(), kept);
    EXPECT_NE(GetPhysics2DWorld()->GetGroundBody()->GetFixtureList(), nullptr);
}
TEST(Physics2DStep, MoveCapIsTwoUnitsPerStep)
{
    World2D w;
    w.settings->SetGravity(Vector2f(0, 0));
    GameObject* go = w.Make("Shot", kBodyCircle, 0, 0);
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    body->GetBody()->SetLinearVelocity(b2Vec2(150, 0));
    for (int i = 1; i <= 4; ++i)
    {
        w.Steps(1);
        EXPECT_NEAR(go->GetTransform()->GetPosition().x, 2.0f * static_cast<float>(i), 1e-4f) << i;
    }
    // A setting asking for another cap is reported once and changes nothing.
    LogCapture log;
    w.settings->m_MaxTranslationSpeed = 50;
    w.settings->ApplyBox2DSettings();
    w.settings->ApplyBox2DSettings();
    EXPECT_EQ(log.Count("m_MaxTranslationSpeed"), 1u);
}

TEST(Physics2DStep, PosesAreWrittenBackKeepingZAndTilt)
{
    World2D w;
    w.settings->SetGravity(Vector2f(0, 0));
    GameObject* go = w.Make("Spinner", kBodyBox, 1, 2);
    go->GetTransform()->SetPosition(Vector3f(1, 2, 7));
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    body->GetBody()->SetAngularVelocity(1.0f);
    w.Steps(10);
    const Vector3f p = go->GetTransform()->GetPosition();
    EXPECT_FLOAT_EQ(p.z, 7.0f);
    EXPECT_NEAR(ZAngleOfRotation(go->GetTransform()->GetRotation()), body->GetBody()->GetAngle(), 1e-4f);

    // A NaN pose after a step is put back at the origin.
    body->GetBody()->SetTransform(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 0), 0);
    w.Steps(1);
    EXPECT_FLOAT_EQ(body->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(go->GetTransform()->GetPosition().z, 7.0f);
}

TEST(Physics2DStep, AnimatorRootMotionPlacesKinematicBodiesAndDrivesDynamicOnes)
{
    World2D w;
    w.time->ResetTime(true);
    const float s = w.time->GetInvDeltaTime();
    ASSERT_GT(s, 0.0f);
    // The animator's record of this frame: the root's delta and a quarter turn about z.
    auto moveRoot = [](GameObject* go, const Vector3f& delta, AnimatorMoveRecord& record)
    {
        record.positionDelta = delta;
        record.targetRotation = Quaternionf(0, 0, 0.70710677f, 0.70710677f);
        MessageData data = MessageData::Record(100006, &record);
        go->SendMessage(kOnAnimatorMoveBuiltin, data);
    };

    // Kinematic: moved by the delta and turned to the target at once; a handled record moves nothing.
    GameObject* rider = w.Make("Rider", kBodyBox, 1, 2);
    Rigidbody2D* kinematic = Get<Rigidbody2D>(rider);
    kinematic->SetIsKinematic(true);
    AnimatorMoveRecord record;
    moveRoot(rider, Vector3f(0.5f, 0.25f, 0), record);
    EXPECT_TRUE(record.handled);
    EXPECT_NEAR(kinematic->GetPosition().x, 1.5f, 1e-5f);
    EXPECT_NEAR(kinematic->GetPosition().y, 2.25f, 1e-5f);
    EXPECT_NEAR(kinematic->GetBody()->GetAngle(), 1.5707964f, 1e-5f);
    moveRoot(rider, Vector3f(0.5f, 0.25f, 0), record);
    EXPECT_NEAR(kinematic->GetPosition().x, 1.5f, 1e-5f);

    // Dynamic, gravity weight 0: the velocity covers the delta this frame and gravity is cancelled for
    // the step, so the body does not fall.
    GameObject* walker = w.Make("Walker", kBodyBox, 5, 0);
    Rigidbody2D* dynamic = Get<Rigidbody2D>(walker);
    AnimatorMoveRecord walk;
    moveRoot(walker, Vector3f(0.1f, 0, 0), walk);
    EXPECT_TRUE(walk.handled);
    EXPECT_NEAR(dynamic->GetVelocity().x, 0.1f * s, 1e-4f);
    EXPECT_NEAR(dynamic->GetVelocity().y, 0.0f, 1e-5f);
    w.Steps(1);
    EXPECT_NEAR(dynamic->GetVelocity().x, 0.1f * s, 1e-3f);
    EXPECT_NEAR(dynamic->GetVelocity().y, 0.0f, 1e-4f);
    EXPECT_GT(dynamic->GetBody()->GetAngle(), 0.0f);
}
TEST(Physics2DStep, InterpolationWritesThePreviousOrTheSimulatedPose)
{
    // A fresh time manager has the frame at the time of the last fixed step: interpolation shows the
    // pose before the last step, extrapolation the simulated one.
    for (uint8_t mode : {uint8_t(1), uint8_t(2)})
    {
        World2D w;
        GameObject* go = w.Make("Falling", kBodyBox, 0, 10);
        Rigidbody2D* body = Get<Rigidbody2D>(go);
        body->m_Interpolate = mode;
        w.Steps(5);
        EXPECT_EQ(GetPhysics2DManager()->GetInterpolationListSize(), 1u);
        const float simulated = body->m_SimulatedPose.position.y;
        const float previous = body->m_PreviousPose.position.y;
        ASSERT_LT(simulated, previous);
        CallPlayerLoopHook(kPhysics2DInterpolateSlot);
        EXPECT_FLOAT_EQ(go->GetTransform()->GetPosition().y, mode == 1 ? previous : simulated);
        // The body did not take the write back as a teleport.
        EXPECT_FLOAT_EQ(body->GetPosition().y, simulated);
    }
}

// The gravity scale wakes a sleeping body only for a real change to a non-zero scale; a body made
// kinematic while a MovePosition is pending rests after the step; a MoveRotation turns the short way.
TEST(Physics2DSettings, GravityScaleWakesKinematicRestsAndRotationTakesTheShortWay)
{
    World2D w;
    GameObject* go = w.Make("Body", kBodyBox, 0, 0);
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    struct Case
    {
        float scale;
        bool wakes;
    };
    const Case cases[] = {{1.0000005f, false}, {0.0f, false}, {0.0f, false}, {2.0f, true}};
    for (const Case& c : cases)
    {
        body->SetSleeping(true);
        ASSERT_TRUE(body->IsSleeping());
        body->SetGravityScale(c.scale);
        EXPECT_EQ(!body->IsSleeping(), c.wakes) << c.scale;
    }
    EXPECT_FLOAT_EQ(body->GetBody()->GetGravityScale(), 2.0f);

    w.settings->SetGravity(Vector2f(0, 0));
    body->SetGravityScale(0);
    body->SetSleeping(false);
    body->GetBody()->SetLinearVelocity(b2Vec2(1, 0));
    body->MovePosition(Vector2f(0.5f, 0));
    EXPECT_FLOAT_EQ(body->GetVelocity().x, 1.0f) << "the saved velocity while the move is pending";
    body->SetIsKinematic(true);
    w.Steps(1);
    EXPECT_NEAR(body->GetPosition().x, 0.5f, 1e-4f);
    EXPECT_EQ(body->GetVelocity().x, 0.0f);
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().x, 0.0f) << "at rest after the step";
    body->SetIsKinematic(false);

    body->GetBody()->SetTransform(body->GetBody()->GetPosition(), 0.1f);
    body->MoveRotation(2.0f * 3.14159265f - 0.1f);
    EXPECT_LT(body->GetBody()->GetAngularVelocity(), 0.0f) << "turns back through 0, not forward";
    EXPECT_NEAR(body->GetBody()->GetAngularVelocity() * w.time->GetFixedDeltaTime(), -0.2f, 1e-4f);
}

// A script moving the Transform of a sleeping interpolated body teleports it and clears the
// interpolation memory.
TEST(Physics2DStep, AScriptMoveOfASleepingBodyTeleportsAndForgetsThePreviousPose)
{
    World2D w;
    GameObject* go = w.Make("Falling", kBodyBox, 0, 10);
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    body->m_Interpolate = 1;
    w.Steps(3);
    ASSERT_TRUE(body->m_HasPreviousPose);
    body->SetSleeping(true);
    go->GetTransform()->SetPosition(Vector3f(4, 20, 0));
    EXPECT_FLOAT_EQ(body->GetPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 20.0f);
    EXPECT_FALSE(body->m_HasPreviousPose);
    EXPECT_FLOAT_EQ(body->m_SimulatedPose.position.y, 20.0f);
    EXPECT_FLOAT_EQ(body->m_PreviousPose.position.y, 20.0f);
}
