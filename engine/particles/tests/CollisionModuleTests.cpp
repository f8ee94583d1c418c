/*
 * Checks how the collision and trigger modules clamp their settings and survive storage, including
 * data in older layouts. The clamping test writes out-of-range values straight into the fields and
 * calls CheckConsistency. The storage tests send a module through a stream and look at the fields
 * read back. StoredCollision writes the older layouts, and SafeRead turns them into a current
 * CollisionModule.
 */
#include "engine/particles/modules/CollisionModule.h"
#include "engine/particles/tests/ParticleTransferTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace particle_tests;

TEST(CollisionModuleTests, ConsistencyClampsCurvesAndSpeeds)
{
    CollisionModule collision;
    EXPECT_EQ(EvaluateMinMaxCurve(collision.m_Bounce, 0.5f, 0.5f), 1.0f);
    // The minimum gives way to the maximum: 50 and 10 end as 10 and 10.
    collision.minKillSpeed = 50.0f;
    collision.maxKillSpeed = 10.0f;
    collision.m_Bounce.scalar = 3.0f;
    collision.m_Dampen.scalar = -1.0f;
    collision.radiusScale = 0.0f;
    collision.maxCollisionShapes = -4;
    collision.CheckConsistency();
    EXPECT_EQ(collision.minKillSpeed, 10.0f);
    EXPECT_EQ(collision.maxKillSpeed, 10.0f);
    EXPECT_EQ(collision.m_Bounce.scalar, 2.0f);
    EXPECT_EQ(collision.m_Dampen.scalar, 0.0f);
    EXPECT_EQ(collision.radiusScale, 0.01f);
    EXPECT_EQ(collision.maxCollisionShapes, 0);

    TriggerModule trigger;
    EXPECT_EQ(trigger.inside, kTriggerKill);
    trigger.radiusScale = 0.0f;
    trigger.CheckConsistency();
    EXPECT_EQ(trigger.radiusScale, 0.01f);
}

TEST(CollisionModuleTests, StoredFormsRoundTrip)
{
    CollisionModule collision;
    collision.type = kCollisionWorld;
    collision.collidesWith = 0x1234u;
    collision.collisionMessages = true;
    ExpectByteIdenticalRoundTrip(collision, "collision");
    // Equal bytes alone would not reveal a field that both writes leave out, so two fields are
    // also read into a fresh module.
    CollisionModule read;
    ReadStream(read, WriteStream(collision));
    EXPECT_EQ(read.collidesWith, 0x1234u);
    EXPECT_TRUE(read.collisionMessages);
    TriggerModule trigger;
    trigger.exit = kTriggerCallback;
    ExpectByteIdenticalRoundTrip(trigger, "trigger");
}

// The module as versions 1 and 2 stored it: version 1 with plain float dampen, bounce and energy loss.
struct StoredCollision : CollisionModule
{
    int32_t version = 2;
    float dampen = 0.3f, bounce = 0.6f, energyLoss = 0.1f;
    // A member template cannot be virtual, so this hides the base's Transfer and takes effect when
    // the static type is StoredCollision.
    template <class T> void Transfer(T& transfer)
    {
        if (version > 1)
        {
            CollisionModule::Transfer(transfer);
            // Set after the base's transfer, so that this version is the last one given.
            transfer.SetVersion(version);
            return;
        }
        transfer.SetVersion(1);
        TransferModuleBase(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLoss, "energyLossOnCollision");
        transfer.Transfer(radiusScale, "radiusScale");
    }
};

TEST(CollisionModuleTests, OlderVersionsConvert)
{
    StoredCollision v1;
    v1.version = 1;
    CollisionModule fromV1;
    SafeRead(v1, fromV1);
    EXPECT_EQ(fromV1.m_Dampen.scalar, 0.3f);
    EXPECT_EQ(fromV1.m_Bounce.scalar, 0.6f);
    EXPECT_EQ(fromV1.m_EnergyLossOnCollision.scalar, 0.1f);
    EXPECT_TRUE(fromV1.m_Bounce.fastValid);

    struct Case
    {
        int32_t type, mode;
        float wantRadius;
    };
    // The first case meets both conditions, world collision and 3D mode, and its 2.0 becomes 0.01;
    // the other two change one condition each and keep 2.0.
    for (const Case& c :
         {Case{kCollisionWorld, kCollision3D, 0.01f}, Case{kCollisionWorld, kCollision2D, 2.0f},
          Case{kCollisionPlanes, kCollision3D, 2.0f}})
    {
        StoredCollision v2;
        v2.type = c.type;
        v2.collisionMode = c.mode;
        v2.radiusScale = 2.0f;
        CollisionModule read;
        SafeRead(v2, read);
        EXPECT_EQ(read.radiusScale, c.wantRadius) << c.type << " " << c.mode;
    }
}
} // namespace
