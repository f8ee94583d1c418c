// The singleton base: the lookup runs only while nothing live is remembered, a persistent manager is
// kept across a scene change, the last to wake wins, and IsInstantiated never searches.
#include <gtest/gtest.h>

#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"

namespace
{
using gametest::ForeignManager;
using gametest::LocalManager;
using gametest::PersistentManager;

class SingletonTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The remembered instances are statics and outlive a test, so they are cleared along with
        // the engine.
        gametest::ResetEngine();
        PersistentManager::s_instance = nullptr;
        LocalManager::s_instance = nullptr;
    }
    // The same reset afterwards keeps a later test from meeting this test's objects through the
    // statics.
    void TearDown() override { SetUp(); }
};

TEST_F(SingletonTest, AMissingManagerIsNullAndSearchedOnEveryCall)
{
    EXPECT_EQ(LocalManager::get_Instance(), nullptr);
    EXPECT_EQ(LocalManager::get_Instance(), nullptr);
    // A search that finds nothing leaves nothing remembered, so two calls cost two searches.
    EXPECT_EQ(gametest::FindCalls(), 2);
}

TEST_F(SingletonTest, IsInstantiatedNeverSearches)
{
    auto* local = gametest::Create<LocalManager>();
    // The manager exists but was neither woken nor looked up, so nothing is remembered yet.
    EXPECT_FALSE(LocalManager::IsInstantiated());
    EXPECT_EQ(gametest::FindCalls(), 0);
    EXPECT_EQ(LocalManager::get_Instance(), local);
    EXPECT_TRUE(LocalManager::IsInstantiated());
    EXPECT_EQ(LocalManager::get_Instance(), local);
    // Two get_Instance calls made one search: the second was answered from the remembered
    // instance.
    EXPECT_EQ(gametest::FindCalls(), 1);
}

TEST_F(SingletonTest, ASceneLocalManagerIsFoundAgainAfterItsSceneUnloads)
{
    auto* first = gametest::Create<LocalManager>();
    EXPECT_EQ(LocalManager::get_Instance(), first);
    gametest::UnloadScene();
    // The static may still point at the unloaded object; a destroyed object counts as no instance.
    EXPECT_FALSE(LocalManager::IsInstantiated());
    auto* second = gametest::Create<LocalManager>();
    EXPECT_EQ(LocalManager::get_Instance(), second);
}

TEST_F(SingletonTest, APersistentManagerSurvivesAndTheLastToWakeWins)
{
    auto* first = gametest::Create<PersistentManager>();
    first->Awake();
    gametest::UnloadScene();
    EXPECT_EQ(PersistentManager::get_Instance(), first);
    // Awake had already remembered the object, so no search was needed even after the scene
    // change.
    EXPECT_EQ(gametest::FindCalls(), 0);

    auto* second = gametest::Create<PersistentManager>();
    second->Awake();
    EXPECT_EQ(PersistentManager::get_Instance(), second);
    EXPECT_NE(first->m_NativePtr, nullptr); // the base destroys neither
}

TEST_F(SingletonTest, AnObjectOfAnotherClassRemembersNullButIsKept)
{
    auto* foreign = gametest::Create<ForeignManager>();
    foreign->SetAsPersistentInstance();
    // The object is no PersistentManager, so null is remembered, yet it still outlives its scene.
    EXPECT_EQ(PersistentManager::s_instance, nullptr);
    gametest::UnloadScene();
    EXPECT_NE(foreign->m_NativePtr, nullptr);
}
} // namespace
