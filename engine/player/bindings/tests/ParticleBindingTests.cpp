// A particle system's play state and time from scripts: it plays from Play until its duration has
// passed (always while looping) or until Stop, and its time follows the game clock.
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

double g_now = 0.0;
double TestClock()
{
    return g_now;
}

TEST(ParticleBindings, PlayStateAndTimeFollowTheClockAndTheDuration)
{
    rt::Frame frame;
    double (*playerClock)() = ::ParticleSystem::GetClock();
    ::ParticleSystem::SetClock(&TestClock);
    ::ParticleSystem* native = CreateObjectOfClass<::ParticleSystem>();
    native->SetDuration(2.0f);
    auto* system = reinterpret_cast<TE::ParticleSystem*>(Scripting::GetOrCreateScriptingObject(native));
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(Call<Id::ParticleSystem_get_isPlaying>(system));

    g_now = 10.0;
    Call<Id::ParticleSystem_Internal_Play>(system);
    const struct
    {
        double now;
        bool looping, playing;
        float time;
    } steps[] = {{10.0, false, true, 0.0f},
                 {11.5, false, true, 1.5f},
                 {12.5, false, false, 2.0f},
                 {12.5, true, true, 0.5f},
                 {15.0, true, true, 1.0f}};
    for (const auto& s : steps)
    {
        g_now = s.now;
        native->SetLooping(s.looping);
        EXPECT_EQ(Call<Id::ParticleSystem_get_isPlaying>(system), s.playing) << s.now;
        EXPECT_FLOAT_EQ(Call<Id::ParticleSystem_get_time>(system), s.time) << s.now;
    }
    native->SetLooping(false);
    Call<Id::ParticleSystem_set_time>(system, 0.0f); // a restart at time 0
    EXPECT_TRUE(Call<Id::ParticleSystem_get_isPlaying>(system));
    EXPECT_FLOAT_EQ(Call<Id::ParticleSystem_get_time>(system), 0.0f);
    Call<Id::ParticleSystem_Internal_Stop>(system);
    EXPECT_FALSE(Call<Id::ParticleSystem_get_isPlaying>(system));
    EXPECT_FLOAT_EQ(Call<Id::ParticleSystem_get_time>(system), 0.0f);

    DestroyObject(native);
    ::ParticleSystem::SetClock(playerClock);
}

// With children, the walk reaches every particle system below the first one through children that have
// one, inactive ones included; a child without a particle system hides everything below it.
TEST(ParticleBindings, PlayAndStopWithChildrenWalkOnlyThroughChildSystems)
{
    rt::Frame frame;
    double (*playerClock)() = ::ParticleSystem::GetClock();
    ::ParticleSystem::SetClock(&TestClock);
    g_now = 1.0;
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
        {"B", 0, false, true, false},   {"B1", 3, true, true, false}, {"C", 0, true, false, true},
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
    ::ParticleSystem::SetClock(playerClock);
}
} // namespace particle_binding_tests
