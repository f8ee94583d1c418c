// A particle system's play state and time from scripts.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/ParticleSystem.h"

namespace particle_binding_tests
{
namespace TE = TorvoEngine;
using TE::icall::Call;
using TE::icall::Id;

// The bodies reach the component's run state: a system made while the world plays plays on awake, Stop on
// a system without particles leaves it idle at once, Play starts at time 0 and the time is stored as given.
TEST(ParticleBindings, PlayStopAndTimeReachTheRunState)
{
    rt::Frame frame;
    static const char* const kSystem[] = {"Transform", "ParticleSystem", nullptr};
    ::GameObject* go = CreateGameObject("System", kSystem);
    ::ParticleSystem* native = go->QueryComponent<::ParticleSystem>();
    native->SetDuration(2.0f);
    auto* system = reinterpret_cast<TE::ParticleSystem*>(Scripting::GetOrCreateScriptingObject(native));
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(Call<Id::ParticleSystem_get_isPlaying>(system));
    Call<Id::ParticleSystem_Internal_Stop>(system);
    EXPECT_FALSE(Call<Id::ParticleSystem_get_isPlaying>(system));

    Call<Id::ParticleSystem_Internal_Play>(system);
    EXPECT_TRUE(Call<Id::ParticleSystem_get_isPlaying>(system));
    EXPECT_FLOAT_EQ(Call<Id::ParticleSystem_get_time>(system), 0.0f);
    for (float t : {1.5f, 7.0f, -1.0f})
    {
        Call<Id::ParticleSystem_set_time>(system, t); // stored as is, past the duration too
        EXPECT_FLOAT_EQ(Call<Id::ParticleSystem_get_time>(system), t);
    }
    EXPECT_FLOAT_EQ(Call<Id::ParticleSystem_get_duration>(system), 2.0f);
    Call<Id::ParticleSystem_Internal_Stop>(system);
    EXPECT_FALSE(Call<Id::ParticleSystem_get_isPlaying>(system));

    DestroyObject(go);
}

// With children, the walk reaches every particle system below the first one through children that have
// one; a child without a particle system hides everything below it, and an inactive system does not play.
TEST(ParticleBindings, PlayAndStopWithChildrenWalkOnlyThroughChildSystems)
{
    rt::Frame frame;
    static const char* const kSystem[] = {"Transform", "ParticleSystem", nullptr};
    static const char* const kPlain[] = {"Transform", nullptr};
    struct Node
    {
        const char* name;
        int parent; // index into the table, -1 for the root
        bool system, active;
        bool playsWithChildren;
    } nodes[] = {
        {"Root", -1, true, true, true}, {"A", 0, true, true, true},   {"A1", 1, true, true, true},
        {"B", 0, false, true, false},   {"B1", 3, true, true, false}, {"C", 0, true, false, false},
    };
    std::vector<::GameObject*> made;
    for (const Node& n : nodes)
    {
        ::GameObject* go = CreateGameObject(n.name, n.system ? kSystem : kPlain);
        if (n.parent >= 0)
            go->QueryComponent<::Transform>()->SetParent(made[n.parent]->QueryComponent<::Transform>());
        made.push_back(go);
    }
    for (size_t i = 0; i < made.size(); ++i)
        if (!nodes[i].active)
            made[i]->SetActive(false);
    auto* root = reinterpret_cast<TE::ParticleSystem*>(
        Scripting::GetOrCreateScriptingObject(made[0]->QueryComponent<::ParticleSystem>()));
    ASSERT_NE(root, nullptr);
    auto playing = [&](size_t i) { return made[i]->QueryComponent<::ParticleSystem>()->IsPlaying(); };
    // The active systems played on awake; stopped without particles they are idle again.
    for (size_t i = 0; i < made.size(); ++i)
        if (nodes[i].system)
        {
            EXPECT_EQ(playing(i), nodes[i].active) << nodes[i].name;
            made[i]->QueryComponent<::ParticleSystem>()->Stop();
        }

    root->Play(false);
    EXPECT_TRUE(playing(0));
    for (size_t i = 1; i < made.size(); ++i)
    {
        if (!nodes[i].system)
            continue;
        EXPECT_FALSE(playing(i)) << nodes[i].name;
    }
    root->Play();
    for (size_t i = 0; i < made.size(); ++i)
    {
        if (!nodes[i].system)
            continue;
        EXPECT_EQ(playing(i), nodes[i].playsWithChildren) << nodes[i].name;
    }
    root->Stop();
    for (size_t i = 0; i < made.size(); ++i)
    {
        if (!nodes[i].system)
            continue;
        EXPECT_FALSE(playing(i)) << nodes[i].name;
    }
    EXPECT_FLOAT_EQ(root->get_duration(), 5.0f);

    DestroyObject(made[0]);
}
} // namespace particle_binding_tests

#include "engine/particles/ParticleSystemModules.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/animation/AnimationCurve.h"

namespace particle_binding_tests
{
namespace
{
struct ScriptSystem
{
    ScriptSystem()
    {
        static const char* const kSystem[] = {"Transform", "ParticleSystem", nullptr};
        go = CreateGameObject("System", kSystem);
        native = go->QueryComponent<::ParticleSystem>();
        wrapper = reinterpret_cast<TE::ParticleSystem*>(Scripting::GetOrCreateScriptingObject(native));
    }
    ~ScriptSystem()
    {
        if (go != nullptr)
            DestroyObject(go);
    }
    ::GameObject* go = nullptr;
    ::ParticleSystem* native = nullptr;
    TE::ParticleSystem* wrapper = nullptr;
};

float OnlyKey(const ParticleCurve& curve)
{
    EXPECT_EQ(curve.GetKeyCount(), 1);
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : NAN;
}
} // namespace

// The emission module's rate from a script curve, by mode: constants, a curve with or without its curve
// objects, a random pick between constants (scaled by the larger one, at least 0.001). Both calls mark
// the system for the procedural test.
TEST(ParticleBindings, TheEmissionRateConvertsTheScriptCurveByMode)
{
    rt::Frame frame;
    ScriptSystem s;
    MinMaxCurve& rate = s.native->GetModules().emissionModule.rate;
    TE::ParticleSystem::EmissionModule module = s.wrapper->get_emission();

    TE::ParticleSystemMinMaxCurve curve{3, 0.0f, nullptr, nullptr, 2.0f, 6.0f};
    s.native->GetRunState().proceduralInvalid = false;
    module.set_rate(curve);
    EXPECT_TRUE(s.native->GetRunState().proceduralInvalid);
    EXPECT_EQ(rate.minMaxState, kMinMaxRandomBetweenScalars);
    EXPECT_FLOAT_EQ(rate.scalar, 6.0f);
    EXPECT_FLOAT_EQ(OnlyKey(rate.minCurve), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(OnlyKey(rate.maxCurve), 1.0f);

    module.set_rate(TE::ParticleSystemMinMaxCurve{3, 0.0f, nullptr, nullptr, -1.0f, -2.0f});
    EXPECT_FLOAT_EQ(rate.scalar, 0.001f);
    EXPECT_FLOAT_EQ(OnlyKey(rate.minCurve), -1000.0f);
    EXPECT_FLOAT_EQ(OnlyKey(rate.maxCurve), -2000.0f);

    // The constant mode takes the larger constant only.
    module.set_rate(TE::ParticleSystemMinMaxCurve{0, 5.0f, nullptr, nullptr, 9.0f, 4.0f});
    EXPECT_EQ(rate.minMaxState, kMinMaxScalar);
    EXPECT_FLOAT_EQ(rate.scalar, 4.0f);
    EXPECT_FLOAT_EQ(EvaluateMinMaxCurve(rate, 0.5f, 0.5f), 4.0f);

    // One curve without its curve object: the constant 1 times the multiplier.
    module.set_rate(TE::ParticleSystemMinMaxCurve{1, 2.5f, nullptr, nullptr, 0.0f, 0.0f});
    EXPECT_EQ(rate.minMaxState, kMinMaxOneCurve);
    EXPECT_FLOAT_EQ(EvaluateMinMaxCurve(rate, 0.7f, 0.0f), 2.5f);

    // Two curves copy the script curves' keys.
    auto* ramp = TE::AnimationCurve::CreateLinear(0, 0, 1, 4);
    module.set_rate(TE::ParticleSystemMinMaxCurve{2, 0.5f, ramp, nullptr, 0.0f, 0.0f});
    EXPECT_EQ(rate.minMaxState, kMinMaxRandomBetweenCurves);
    EXPECT_EQ(rate.minCurve.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(rate.minCurve.GetKey(1).value, 4.0f);
    EXPECT_FLOAT_EQ(OnlyKey(rate.maxCurve), 1.0f);

    s.native->GetRunState().proceduralInvalid = false;
    module.set_enabled(false);
    EXPECT_FALSE(s.native->GetModules().emissionModule.enabled);
    EXPECT_TRUE(s.native->GetRunState().proceduralInvalid);

    // A module that no system handed out raises with the module message and changes nothing.
    TE::ParticleSystem::EmissionModule orphan{};
    EXPECT_EQ(
        bindtest::Raised([&] { orphan.set_enabled(true); }),
        "NullReferenceException: Do not create your own module instances, get them from a ParticleSystem "
        "instance");
    EXPECT_EQ(
        bindtest::Raised([&] { orphan.set_rate(curve); }),
        "NullReferenceException: Do not create your own module instances, get them from a ParticleSystem "
        "instance");
}

// The start settings, the count, Simulate and Emit reach the component unvalidated; Emit of 0 or less
// emits nothing, and a destroyed system raises.
TEST(ParticleBindings, StartSettingsSimulateAndEmitReachTheComponent)
{
    rt::Frame frame;
    ScriptSystem s;
    s.wrapper->set_startLifetime(-4.0f);
    EXPECT_FLOAT_EQ(s.wrapper->get_startLifetime(), -4.0f);
    s.native->GetModules().initialModule.startLifetime.minMaxState = kMinMaxRandomBetweenScalars;
    EXPECT_FLOAT_EQ(s.wrapper->get_startLifetime(), -4.0f);
    s.wrapper->set_startLifetime(3.0f);
    s.wrapper->set_startSpeed(-2.0f);
    EXPECT_FLOAT_EQ(s.native->GetModules().initialModule.startSpeed.scalar, -2.0f);
    s.wrapper->set_startDelay(0.25f);
    EXPECT_FLOAT_EQ(s.native->GetModules().settings.startDelay.scalar, 0.25f);
    s.wrapper->set_playOnAwake(false);
    EXPECT_FALSE(s.native->GetPlayOnAwake());

    s.wrapper->Stop();
    s.native->Clear(true);
    s.wrapper->Emit(0);
    s.wrapper->Emit(-3);
    EXPECT_EQ(s.wrapper->get_particleCount(), 0);
    s.wrapper->Emit(5);
    EXPECT_EQ(s.wrapper->get_particleCount(), 5);
    s.wrapper->set_startDelay(0.0f);
    s.wrapper->Simulate(0.5f, false, true);
    EXPECT_FALSE(s.wrapper->get_isPlaying());
    // Fixed time steps: the time reaches the last whole step of the half second.
    EXPECT_NEAR(s.wrapper->get_time(), 0.5f, 0.05f);

    TE::ParticleSystem* wrapper = s.wrapper;
    DestroyObject(s.go);
    s.go = nullptr;
    EXPECT_EQ(bindtest::Raised([&] { wrapper->Emit(1); }), "NullReferenceException: ");
    EXPECT_EQ(bindtest::Raised([&] { wrapper->get_startLifetime(); }), "NullReferenceException: ");
}
// The legacy emitter's switch: turning emission on resets the emitter positions, and a destroyed emitter
// raises the null-reference exception.
TEST(ParticleBindings, TheLegacyEmitterSwitchReachesTheEmitter)
{
    rt::Frame frame;
    static const char* const kLegacy[] = {"Transform", "EllipsoidParticleEmitter", nullptr};
    ::GameObject* go = CreateGameObject("Legacy", kLegacy);
    auto* native = go->QueryComponent<::EllipsoidParticleEmitter>();
    auto* wrapper = reinterpret_cast<TE::ParticleEmitter*>(Scripting::GetOrCreateScriptingObject(native));
    ASSERT_NE(wrapper, nullptr);
    Call<Id::ParticleEmitter_set_emit>(wrapper, false);
    EXPECT_FALSE(native->GetSettings().emit);
    Call<Id::ParticleEmitter_set_emit>(wrapper, true);
    EXPECT_TRUE(native->GetSettings().emit);
    DestroyObject(go);
    EXPECT_EQ(bindtest::Raised([&] { Call<Id::ParticleEmitter_set_emit>(wrapper, false); }), "NullReferenceException: ");
}
} // namespace particle_binding_tests
