/*
 * Checks the start values a new particle gets, the module's gravity and per-step reset, and its
 * clamping and storage. StartParticles grows the store and lets the module fill the new entries,
 * drawing from the module's own random stream. The store's arrays for separate axes and angular
 * velocity are enabled before particles are started. The gravity test listens to the global log
 * through Messages, and it resets the warning state, which is shared beyond a single module.
 */
#include "engine/particles/ParticleStore.h"
#include "engine/particles/ParticleSystemSettings.h"
#include "engine/particles/modules/InitialModule.h"
#include "engine/particles/tests/ParticleTransferTestSupport.h"

#include "engine/core/utilities/CallbackArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace particle_tests;

// The messages logged while it lives.
class Messages
{
public:
    Messages() { GetGlobalCallbacks().logMessage.Register(&Messages::OnLog, this); }
    ~Messages() { GetGlobalCallbacks().logMessage.Unregister(&Messages::OnLog); }
    std::vector<std::string> texts;

private:
    // Static because the callback list takes a plain function; the object registered with it comes
    // back as self.
    static void OnLog(void* self, const std::string& message, const std::string&, LogType, bool)
    {
        static_cast<Messages*>(self)->texts.push_back(message);
    }
};

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// Starts n particles at time 0 from an identity emitter.
void StartParticles(InitialModule& module, ParticleStore& store, size_t n)
{
    ParticleSystemSettings settings;
    // New particles go behind the existing ones, and the store must already have room when Start
    // writes from index first on.
    const size_t first = store.array_size();
    store.Resize(first + n);
    module.Start(settings, store, Identity(), first, 0.0f);
}

TEST(InitialModuleTests, StartDrawsFiveWordsPerParticleInOrder)
{
    InitialModule module;
    ParticleStore store;
    StartParticles(module, store, 2);
    // Seed 0 matches the module's fresh generator. Particle 0 takes words 1 to 5 and keeps word 5
    // as its seed, and particle 1 keeps word 10; one draw more or less would shift the values that
    // follow.
    Rand reference(0);
    for (size_t i = 0; i < 2; ++i)
    {
        for (int k = 0; k < 4; ++k)
            reference.Get();
        EXPECT_EQ(store.randomSeed[i], reference.Get()) << i;
        EXPECT_EQ(store.velocityZ[i], 1.0f);
        EXPECT_EQ(store.invStartLifetime[i], 0.2f);
        EXPECT_EQ(store.sizeX[i], 1.0f);
        EXPECT_EQ(store.agePercent[i], 0.0f);
        EXPECT_EQ(store.color[i].AsUInt32(), 0xFFFFFFFFu);
    }
    // The same seed gives the same start values.
    InitialModule again;
    ParticleStore other;
    StartParticles(again, other, 2);
    EXPECT_EQ(other.randomSeed[1], store.randomSeed[1]);
}

TEST(InitialModuleTests, StartValuesAtTheirEdges)
{
    struct Case
    {
        const char* name;
        float lifetime, size, rotation, randomize;
        float wantInverse, wantSize, wantRotation;
    };
    // Validate is not called, so Start itself has to bound these: a lifetime of 1e-6 is treated as
    // 1e-5, whose inverse is 100000. A randomize value of 1 negates the rotation of all eight
    // particles and 0 of none, so chance plays no part.
    const Case cases[] = {
        {"tiny lifetime", 1e-6f, 1.0f, 2.0f, 1.0f, 100000.0f, 1.0f, -2.0f},
        {"negative size", 2.0f, -3.0f, 2.0f, 0.0f, 0.5f, 0.0f, 2.0f},
        {"size not a number", 2.0f, NAN, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        InitialModule module;
        module.startLifetime.scalar = c.lifetime;
        module.startSize.scalar = c.size;
        module.startRotation.scalar = c.rotation;
        module.randomizeRotationDirection = c.randomize;
        ParticleStore store;
        StartParticles(module, store, 8);
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_EQ(store.invStartLifetime[i], c.wantInverse) << c.name;
            EXPECT_EQ(store.sizeX[i], c.wantSize) << c.name;
            EXPECT_EQ(store.rotationZ[i], c.wantRotation) << c.name;
        }
    }
}

TEST(InitialModuleTests, PerAxisValuesOnlyWhenAsked)
{
    for (bool perAxis : {false, true})
    {
        InitialModule module;
        module.size3D = module.rotation3D = perAxis;
        module.startSize.scalar = 2.0f;
        module.startSizeY.scalar = 3.0f;
        module.startSizeZ.scalar = -4.0f;
        module.startRotationX.scalar = 0.5f;
        ParticleStore store;
        store.Enable3DSize();
        store.Enable3DRotation();
        store.EnableAxisOfRotation();
        StartParticles(module, store, 1);
        // Without the flags the Y and Z values are ignored and the plain size 2 fills all axes;
        // with them, Z's -4 is raised to 0.
        EXPECT_EQ(store.sizeY[0], perAxis ? 3.0f : 2.0f);
        EXPECT_EQ(store.sizeZ[0], perAxis ? 0.0f : 2.0f);
        EXPECT_EQ(store.rotationX[0], perAxis ? 0.5f : 0.0f);
        EXPECT_EQ(store.axisOfRotationZ[0], 1.0f);
    }
}

TEST(InitialModuleTests, GravityScalesRotatesAndWarnsOnceWithoutPhysics)
{
    // An earlier test may have used up the one warning, so it is armed again before listening.
    InitialModule::ResetGravityWarningForTests();
    Messages messages;
    InitialModule module;
    ParticleSystemSettings settings;
    settings.moveWithTransform = false;
    const Vector3f physics(0.0f, -10.0f, 0.0f);
    EXPECT_EQ(module.GetGravity(settings, Identity(), nullptr).y, 0.0f);
    EXPECT_TRUE(messages.texts.empty());

    module.gravityModifier = 0.5f;
    EXPECT_EQ(module.GetGravity(settings, Identity(), &physics).y, -5.0f);
    EXPECT_TRUE(messages.texts.empty());
    // A null vector falls back to -9.81, giving -4.905 at a modifier of 0.5, and warns; the
    // repeated call adds no second message.
    EXPECT_FLOAT_EQ(module.GetGravity(settings, Identity(), nullptr).y, -9.81f * 0.5f);
    module.GetGravity(settings, Identity(), nullptr);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], kParticleGravityWithoutPhysicsWarning);

    // In local space gravity turns with the emitter: a quarter turn about z carries -y onto +x.
    Matrix4x4f worldToLocal = Identity();
    worldToLocal.Get(0, 0) = 0.0f;
    worldToLocal.Get(0, 1) = -1.0f;
    worldToLocal.Get(1, 0) = 1.0f;
    worldToLocal.Get(1, 1) = 0.0f;
    settings.moveWithTransform = true;
    // The scaled gravity (0, -5, 0) meets row 0 as -1 * -5 = 5 and row 1 as 0.
    const Vector3f local = module.GetGravity(settings, worldToLocal, &physics);
    EXPECT_FLOAT_EQ(local.x, 5.0f);
    EXPECT_FLOAT_EQ(local.y, 0.0f);
}

TEST(InitialModuleTests, UpdateAddsGravityAndResetsTheContributions)
{
    InitialModule module;
    ParticleStore store;
    store.EnableAngularVelocity();
    StartParticles(module, store, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        store.animatedVelocityX[i] = 1.0f;
        store.angularVelocityZ[i] = 2.0f;
    }
    // The range runs from 1 up to but not including 3, so particle 0 keeps its velocity and
    // animated velocity. The others gain -10 * 0.1 = -1, and with the flag false the angular
    // velocity of 2 stays.
    module.Update(store, 1, 3, Vector3f(0.0f, -10.0f, 0.0f), false, 0.1f);
    EXPECT_EQ(store.velocityY[0], 0.0f);
    EXPECT_FLOAT_EQ(store.velocityY[1], -1.0f);
    EXPECT_EQ(store.animatedVelocityX[0], 1.0f);
    EXPECT_EQ(store.animatedVelocityX[2], 0.0f);
    EXPECT_EQ(store.angularVelocityZ[2], 2.0f);
    // Particle 0 still has velocity 0, so adding -1e-5 * 0.001 would leave -1e-8; the exact zero
    // shows that so small a gravity is skipped.
    module.Update(store, 0, 3, Vector3f(0.0f, -1e-5f, 0.0f), true, 0.001f);
    EXPECT_EQ(store.velocityY[0], 0.0f);
    EXPECT_EQ(store.angularVelocityZ[2], 0.0f);
}

TEST(InitialModuleTests, ValidateClampsAndTheStoredFormForcesEnabled)
{
    InitialModule module;
    module.startLifetime.scalar = 0.0f;
    module.startSpeed.scalar = -1e9f;
    module.startSizeY.scalar = -1.0f;
    // NaN ends at the lower limit of -100000 rather than at 0.
    module.gravityModifier = NAN;
    module.maxNumParticles = -5;
    module.randomizeRotationDirection = 3.0f;
    module.startRotation.scalar = -50.0f;
    module.Validate();
    EXPECT_EQ(module.startLifetime.scalar, 0.05f);
    EXPECT_EQ(module.startSpeed.scalar, -100000.0f);
    EXPECT_EQ(module.startSizeY.scalar, 0.0f);
    EXPECT_EQ(module.gravityModifier, -100000.0f);
    EXPECT_EQ(module.maxNumParticles, 0);
    EXPECT_EQ(module.randomizeRotationDirection, 1.0f);
    EXPECT_EQ(module.startRotation.scalar, -50.0f);
    EXPECT_TRUE(module.startLifetime.fastValid);

    // Both the written and the reading module are disabled, so the true found afterwards comes
    // from neither; reading sets it.
    module.enabled = false;
    const dynamic_array<uint8_t> bytes = WriteStream(module);
    InitialModule read;
    read.enabled = false;
    ReadStream(read, bytes);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.maxNumParticles, 0);
    EXPECT_EQ(read.startSpeed.scalar, -100000.0f);
    const dynamic_array<uint8_t> again = WriteStream(read);
    EXPECT_TRUE(again.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), again.begin()));
}

// The module as version 1 stored it, with the legacy inherit velocity.
struct StoredInitialV1 : InitialModule
{
    // Adds the legacy field behind the current ones and marks the data as version 1.
    template <class T> void Transfer(T& transfer)
    {
        InitialModule::Transfer(transfer);
        transfer.SetVersion(1);
        transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
};

TEST(InitialModuleTests, VersionOneDataKeepsTheLegacyInheritVelocity)
{
    StoredInitialV1 old;
    old.inheritVelocity = 0.7f;
    old.maxNumParticles = 12;
    InitialModule read;
    SafeRead(old, read);
    EXPECT_EQ(read.inheritVelocity, 0.7f);
    EXPECT_EQ(read.maxNumParticles, 12);

    // In the current form the same 0.7 does not reach the reader, which ends with 0.
    InitialModule current;
    current.inheritVelocity = 0.7f;
    InitialModule fromCurrent;
    SafeRead(current, fromCurrent);
    EXPECT_EQ(fromCurrent.inheritVelocity, 0.0f);
}
} // namespace
