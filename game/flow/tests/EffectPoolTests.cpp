// Effect pools: at most five instances of one prefab play unless a spawn is forced, finished
// instances come back one per pool and frame, and a playing instance is never reused.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/EffectManager.h"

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
} // namespace effect_pool_tests
