#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemManager.h"
#include "engine/particles/ParticleSystemModules.h"
#include "engine/particles/ParticleSystemPropertyBinding.h"

namespace
{
class ParticlePropertyBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const char* const kSystem[] = {"Transform", "ParticleSystem", nullptr};
        m_Object = CreateGameObject("Animated", kSystem);
        m_System = m_Object->QueryComponent<ParticleSystem>();
    }
    void TearDown() override { DestroyObject(m_Object); }

    // Binds a curve of `attribute` on the object the way a clip does: the value type, or -1.
    int32_t Bind(const char* attribute, BoundCurve& bound, bool pptr = false)
    {
        const GenericBinding binding = CreateGenericBinding("", ParticleSystem::kClassID, 0, attribute, pptr);
        return BindCurve(binding, *m_Object, bound);
    }

    GameObject* m_Object = nullptr;
    ParticleSystem* m_System = nullptr;
};

// The clip's first binding makes the table through the registry (no start-up order matters): 75
// properties over 13 modules with distinct hashes, sorted as signed numbers; paths resolve to their value
// type, unknown paths and object-reference curves to nothing.
TEST_F(ParticlePropertyBinding, TheRegistryMakesTheTableAndResolvesPaths)
{
    BoundCurve bound;
    ASSERT_EQ(Bind("ClampVelocityModule.x.scalar", bound), kBoundFloatValue);
    const ParticleSystemPropertyBinding* binding = GetParticleSystemPropertyBinding();
    ASSERT_EQ(bound.customBinding, binding);
    const auto& entries = binding->GetEntries();
    ASSERT_EQ(entries.size(), 75u);
    std::set<const IParticleSystemModulePropertyBindings*> modules;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        modules.insert(entries[i].module);
        if (i > 0)
        {
            EXPECT_LT(entries[i - 1].pathHash, entries[i].pathHash);
        }
    }
    EXPECT_EQ(modules.size(), 13u);

    const struct
    {
        const char* path;
        int32_t type;
    } cases[] = {
        {"looping", kBoundBoolValue},
        {"CollisionModule.collidesWithDynamic", kBoundFloatValue},
        {"CollisionModule.interiorCollisions", kBoundBoolValue},
        {"ForceModule.randomizePerFrame", kBoundBoolValue},
        {"InitialModule.startColor.maxColor.a", kBoundFloatValue},
        {"VelocityModule.z.scalar", kBoundFloatValue},
        {"NoSuchModule.value", kBindingMissed},
    };
    for (const auto& c : cases)
    {
        BoundCurve b;
        EXPECT_EQ(Bind(c.path, b), c.type) << c.path;
    }
    EXPECT_EQ(Bind("ClampVelocityModule.x.scalar", bound, true), kBindingMissed);
    // A module without animatable values is not in the table (the type tree's own field binding may
    // still take the path); the attribute is the path's hash either way.
    GenericBinding generic;
    EXPECT_FALSE(binding->GenerateBinding("EmissionModule.rate.scalar", false, generic));
    EXPECT_EQ(generic.attribute,
              CreateGenericBinding("", 0, 0, "EmissionModule.rate.scalar", false).attribute);
}

// Writes store unclamped values: scalars rebuild their curve, channels keep the low 8 bits of the value
// truncated toward zero, flags are true for anything but 0; reads give them back.
TEST_F(ParticlePropertyBinding, WritesStoreAndReadsAnswerEachKind)
{
    ParticleSystemModules& modules = m_System->GetModules();
    const struct
    {
        const char* path;
        float write;
        float read;
    } cases[] = {
        {"InitialModule.startLifetime.scalar", 7.5f, 7.5f},
        {"ClampVelocityModule.magnitude", -3.0f, -3.0f},
        {"ColorModule.gradient.minColor.r", 300.0f, 44.0f},
        {"ColorModule.gradient.minColor.g", -1.0f, 255.0f},
        {"ColorModule.gradient.maxColor.b", 12.9f, 12.0f},
        {"InitialModule.startColor.minColor.a", NAN, 0.0f},
        {"InitialModule.startColor.maxColor.r", 1e20f, 0.0f},
        {"looping", 0.0f, 0.0f},
        {"ForceModule.randomizePerFrame", 0.5f, 1.0f},
        {"CollisionModule.collidesWithDynamic", -2.0f, 1.0f},
        {"RotationBySpeedModule.range.y", 0.0f, 0.0f},
        {"ExternalForcesModule.multiplier", 2.25f, 2.25f},
        {"startDelay", 1.5f, 1.5f},
    };
    for (const auto& c : cases)
    {
        BoundCurve bound;
        ASSERT_NE(Bind(c.path, bound), kBindingMissed) << c.path;
        SetCurveFloatValue(bound, c.write);
        EXPECT_EQ(GetCurveFloatValue(bound), c.read) << c.path;
    }
    EXPECT_EQ(modules.initialModule.startLifetime.scalar, 7.5f);
    EXPECT_EQ(modules.clampVelocityModule.magnitude.scalar, -3.0f);
    EXPECT_EQ(modules.colorModule.gradient.minColor.r, 44);
    EXPECT_FALSE(modules.settings.looping);
    EXPECT_TRUE(modules.forceModule.randomizePerFrame);
    EXPECT_EQ(modules.settings.startDelay.scalar, 1.5f);
}

// Every write completes the frame's particle jobs before it touches module data, "looping" and
// "startDelay" too (the jobs read both); reads and writes of unknown indices do not.
TEST_F(ParticlePropertyBinding, EveryWriteCompletesTheJobsFirst)
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    ASSERT_NE(manager, nullptr);
    const ParticleSystemPropertyBinding* binding = GetParticleSystemPropertyBinding();
    for (const PropertyBindingEntry& entry : binding->GetEntries())
    {
        manager->jobsInFlight = true;
        entry.module->GetValue(*m_System, entry.index);
        entry.module->SetValue(*m_System, 99, 1.0f);
        ASSERT_TRUE(manager->jobsInFlight);
        entry.module->SetValue(*m_System, entry.index, entry.module->GetValue(*m_System, entry.index));
        EXPECT_FALSE(manager->jobsInFlight) << "property " << entry.index << " of hash " << entry.pathHash;
    }
    manager->jobsInFlight = false;
}

// The clean-up unregisters the binding: curves made afterwards do not reach it (a freed binding left
// registered would be called) until the provider is announced again and makes a new table.
TEST_F(ParticlePropertyBinding, TheCleanUpUnregistersTheBinding)
{
    BoundCurve bound;
    ASSERT_EQ(Bind("looping", bound), kBoundBoolValue);
    ASSERT_NE(bound.customBinding, nullptr);
    CleanupParticleSystemPropertyBinding();
    Bind("looping", bound);
    EXPECT_EQ(bound.customBinding, nullptr);
    InitializeParticleSystemPropertyBinding();
    EXPECT_EQ(Bind("looping", bound), kBoundBoolValue);
    EXPECT_EQ(bound.customBinding, GetParticleSystemPropertyBinding());
}
} // namespace
