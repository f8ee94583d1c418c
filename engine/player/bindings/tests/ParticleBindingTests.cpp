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
