// Effect pools: at most five instances of one prefab play unless a spawn is forced, finished
// instances come back one per pool and frame, and a playing instance is never reused.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/EffectManager.h"
#include "game/flow/ViewportController.h"
#include "game/liveops/EffectSprite.h"
#include "game/ui/GameData.h"

namespace effect_pool_tests
{
namespace TE = TorvoEngine;

class EffectPoolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        m_manager = gametest::Create<EffectManager>();
        m_manager->Awake();
        m_prefab = gametest::Create<TE::ParticleSystem>();
        m_pool = m_manager->GetPool(m_prefab);
    }
    void TearDown() override { gametest::ResetEngine(); }
    void Spawn(bool force) { m_manager->Spawn(m_prefab, force, 1.0f, 2.0f, 3.0f); }

    EffectManager* m_manager = nullptr;
    TE::ParticleSystem* m_prefab = nullptr;
    EffectPool* m_pool = nullptr;
};

TEST_F(EffectPoolTest, FivePlayAtOnceUnlessForcedAndFinishedOnesComeBackOnePerFrame)
{
    EXPECT_EQ(m_manager->GetPool(m_prefab), m_pool);
    for (int i = 0; i < 6; ++i)
        Spawn(false);
    EXPECT_EQ(gametest::Engine().clones, 5); // the sixth unforced spawn is dropped
    EXPECT_EQ(m_pool->m_active->get_Count(), 5);
    Spawn(true);
    EXPECT_EQ(gametest::Engine().clones, 6);
    EXPECT_EQ(m_pool->m_active->get_Count(), 6);
    // The clones are children of the manager's object.
    EXPECT_EQ(m_pool->m_active->Peek()->get_transform()->get_parent()->get_gameObject(),
              m_manager->get_gameObject());

    // While they play nothing is recycled.
    m_manager->Update();
    EXPECT_EQ(m_pool->m_free->get_Count(), 0);

    // Once finished, one instance comes back per frame.
    gametest::Engine().gameTime = 2.0f;
    m_manager->Update();
    EXPECT_EQ(m_pool->m_free->get_Count(), 1);
    m_manager->Update();
    EXPECT_EQ(m_pool->m_free->get_Count(), 2);

    // A spawn reuses a free instance (no new clone) and restarts it at time 0.
    TE::ParticleSystem* reused = m_pool->m_free->Peek();
    Spawn(false);
    EXPECT_EQ(gametest::Engine().clones, 6);
    EXPECT_TRUE(reused->get_isPlaying());
    EXPECT_EQ(reused->get_time(), 0.0f);
    EXPECT_EQ(m_pool->m_free->get_Count(), 1);
}

TEST_F(EffectPoolTest, APlayingOldestInstanceIsNeverReused)
{
    Spawn(false);
    gametest::Engine().gameTime = 0.5f;
    Spawn(false);
    // The oldest is still playing: nothing comes back, and a new spawn makes a new instance.
    gametest::Engine().gameTime = 0.9f;
    m_manager->Update();
    EXPECT_EQ(m_pool->m_free->get_Count(), 0);
    Spawn(false);
    EXPECT_EQ(gametest::Engine().clones, 3);
    // The oldest finishes; the second still plays, so only one comes back however many frames pass.
    gametest::Engine().gameTime = 1.2f;
    for (int i = 0; i < 3; ++i)
        m_manager->Update();
    EXPECT_EQ(m_pool->m_free->get_Count(), 1);
    FloatComparer comparer;
    EXPECT_EQ(comparer.Compare(1.0f, 2.0f), -1);
    EXPECT_EQ(comparer.Compare(2.0f, 1.0f), 1);
    EXPECT_EQ(comparer.Compare(2.0f, 2.0f), 0);
}

TEST_F(EffectPoolTest, TheViewportControllerPlaysItsEffectsThroughTheScenesPools)
{
    GameBehaviour::s_effectManager = m_manager;
    auto* viewport = gametest::Create<ViewportController>();
    TE::GameObject* prefab = m_prefab->get_gameObject();
    for (int i = 0; i < 6; ++i)
        viewport->SpawnEffect(prefab, false, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(gametest::Engine().clones, 5);
    viewport->SpawnEffect(prefab, true, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(gametest::Engine().clones, 6);
    EXPECT_EQ(m_pool->m_active->get_Count(), 6);
    EXPECT_EQ(m_pool->m_active->Peek()->get_transform()->get_parent()->get_gameObject(),
              m_manager->get_gameObject());
    GameBehaviour::s_effectManager = nullptr;
}

// The single-instance effects: an engine where a clone of an effect prefab is a new object with an
// EffectSprite (of the prefab's duration) and a renderer, and renderer states and rotations are kept.
using TE::icall::Id;
std::map<gametest::NativeObject*, bool> g_rendererOn;
std::map<gametest::NativeObject*, TE::Quaternion> g_rotations;
std::vector<std::string> g_clonedNames;

EffectSprite* MakeEffect(const std::string& name, float duration)
{
    auto* sprite = gametest::Create<EffectSprite>();
    sprite->Ctor();
    sprite->m_duration = duration;
    gametest::AddSibling(sprite, rt::ClassFromName("TorvoEngine", "MeshRenderer"));
    gametest::NativeOf(sprite->get_gameObject())->name = name;
    g_rendererOn[gametest::NativeOf(sprite->get_gameObject())] = true;
    return sprite;
}

bool RendererOn(TE::GameObject* object)
{
    return g_rendererOn[gametest::NativeOf(object)];
}

class SingleEffectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_rendererOn.clear();
        g_rotations.clear();
        g_clonedNames.clear();
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](TE::Object* original) -> TE::Object*
            {
                auto* source = rt::As<TE::GameObject>(original);
                EffectSprite* prefabSprite = source->GetComponent<EffectSprite>();
                const std::string name = gametest::NativeOf(source)->name;
                g_clonedNames.push_back(name);
                return MakeEffect(name + "(Clone)", prefabSprite->m_duration)->get_gameObject();
            });
        gametest::ReplaceBody<Id::Renderer_set_enabled>(
            [](TE::Renderer* r, bool on) { g_rendererOn[gametest::NativeOf(r->get_gameObject())] = on; });
        gametest::ReplaceBody<Id::Renderer_get_enabled>(
            [](TE::Renderer* r) -> bool { return g_rendererOn[gametest::NativeOf(r->get_gameObject())]; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_rotation>(
            [](TE::Transform* t, TE::Quaternion* q)
            { g_rotations[gametest::NativeOf(t->get_gameObject())] = *q; });

        m_data = gametest::Create<GameData>();
        m_data->m_singleEffect1 = MakeEffect("E1", 0.05f)->get_gameObject();
        m_data->m_singleEffect2 = MakeEffect("E2", 0.05f)->get_gameObject();
        m_data->m_singleEffect3 = MakeEffect("E3", 0.05f)->get_gameObject();
        m_manager = gametest::Create<EffectManager>();
        m_manager->m_gameData = m_data;
        m_manager->Awake();
    }
    void TearDown() override
    {
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    void Show(TE::GameObject* prefab, float x)
    {
        m_manager->ShowSingleEffect(prefab, x, 2.0f, 3.0f, 0.0f, 0.0f, 0.6f, 0.8f);
    }

    GameData* m_data = nullptr;
    EffectManager* m_manager = nullptr;
};

TEST_F(SingleEffectTest, WakeUpMakesE2E1E3WithTheirRenderersOff)
{
    EXPECT_EQ(g_clonedNames, (std::vector<std::string>{"E2", "E1", "E3"}));
    ASSERT_FALSE(TE::Object::RtIsNull(m_manager->m_effectA));
    EXPECT_EQ(gametest::NativeOf(m_manager->m_effectA)->name, "E2(Clone)");
    EXPECT_EQ(gametest::NativeOf(m_manager->m_effectB)->name, "E1(Clone)");
    EXPECT_EQ(gametest::NativeOf(m_manager->m_effectC)->name, "E3(Clone)");
    EXPECT_FALSE(RendererOn(m_manager->m_effectA));
    EXPECT_FALSE(RendererOn(m_manager->m_effectB));
    EXPECT_FALSE(RendererOn(m_manager->m_effectC));
}

TEST_F(SingleEffectTest, AShownEffectMovesPlaysAndIsNotRestartedUntilItsTimeHasPassed)
{
    TE::GameObject* effect = m_manager->m_effectB; // the instance of E1
    Show(m_data->m_singleEffect1, 1.0f);
    EXPECT_TRUE(RendererOn(effect));
    EXPECT_FALSE(RendererOn(m_manager->m_effectA));
    EXPECT_FALSE(RendererOn(m_manager->m_effectC));
    EXPECT_EQ(gametest::NativeOf(effect)->position.x, 1.0f);
    EXPECT_EQ(gametest::NativeOf(effect)->position.z, 3.0f);
    EXPECT_EQ(g_rotations[gametest::NativeOf(effect)].z, 0.6f);
    EXPECT_EQ(g_rotations[gametest::NativeOf(effect)].w, 0.8f);

    // Still showing: a second request neither moves it nor restarts its timing.
    gametest::StepCoroutines();
    Show(m_data->m_singleEffect1, 7.0f);
    EXPECT_EQ(gametest::NativeOf(effect)->position.x, 1.0f);
    // 0.05 s at 0.02 s frames: the renderer goes off on the third frame after the play.
    gametest::StepCoroutines();
    EXPECT_TRUE(RendererOn(effect));
    gametest::StepCoroutines();
    EXPECT_FALSE(RendererOn(effect));

    // Shown again once finished, at the new place.
    Show(m_data->m_singleEffect1, 7.0f);
    EXPECT_TRUE(RendererOn(effect));
    EXPECT_EQ(gametest::NativeOf(effect)->position.x, 7.0f);
}

TEST_F(SingleEffectTest, EachPrefabPicksItsOwnInstanceAndAnyOtherPrefabDoesNothing)
{
    Show(m_data->m_singleEffect2, 4.0f);
    EXPECT_TRUE(RendererOn(m_manager->m_effectA));
    EXPECT_FALSE(RendererOn(m_manager->m_effectB));
    Show(m_data->m_singleEffect3, 5.0f);
    EXPECT_TRUE(RendererOn(m_manager->m_effectC));
    EXPECT_EQ(gametest::NativeOf(m_manager->m_effectC)->position.x, 5.0f);

    TE::GameObject* other = MakeEffect("Other", 0.05f)->get_gameObject();
    Show(other, 9.0f);
    Show(nullptr, 9.0f);
    EXPECT_FALSE(RendererOn(m_manager->m_effectB));
    EXPECT_NE(gametest::NativeOf(m_manager->m_effectB)->position.x, 9.0f);
    EXPECT_EQ(g_clonedNames.size(), 3u);
}
} // namespace effect_pool_tests
