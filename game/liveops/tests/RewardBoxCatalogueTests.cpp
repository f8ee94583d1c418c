// The reward visuals go through the game's reward box catalogue where there is one: the item look is
// the catalogue's second set, the backdrop its third, a world visual its first, each of the reward's
// kind (none outside 0 to 6); without a catalogue the scene's own visual lists and the source copy stay.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/PressButton.h"
#include "game/level/hud/RewardSlotIndicator.h"
#include "game/liveops/ItemIconFactory.h"
#include "game/liveops/RewardBoxPrefabs.h"
#include "game/liveops/RewardVisualSpawner.h"

namespace reward_box_catalogue_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Fixture that lets a test tell by pointer comparison which prefab a visual was made from. Its
// setup swaps the engine's instantiate calls for ones that hand back the original, clears the
// static instances the lookups depend on and makes one parent transform. Each test then installs
// the catalogue or scene registry it needs before it asks for visuals.
class RewardBoxCatalogueTest : public ::testing::Test
{
protected:
    // A managed exception raised during setup becomes a test failure that names its class and
    // message.
    void SetUp() override
    {
        try
        {
            SetUpBody();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetName(e.GetClass()) << ": " << e.Message();
        }
    }
    void SetUpBody()
    {
        gametest::ResetEngine();
        // A clone is its original here, so each visual tells which prefab it came from.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>([](TE::Object* original) { return original; });
        gametest::ReplaceBody<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
            [](TE::Object* original, TE::Vector3*, TE::Quaternion*) { return original; });
        // With clones being the originals, placing a visual would write to the prefab itself;
        // these setters do nothing, so the tests check which object comes back, not where it is
        // put.
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform*, TE::Vector3*) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>([](TE::Transform*, TE::Quaternion*) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
        // Statics outlive a test: a catalogue left here would take precedence over the scene lists
        // in the next one.
        RewardBoxPrefabs::s_instance = nullptr;
        Singleton<RewardVisuals>::s_instance = nullptr;
        GameBehaviour::s_gameData = nullptr;
        // PressButton matters here only as a component whose game object and transform can be
        // used.
        m_parent = gametest::Create<PressButton>()->get_transform();
    }
    void TearDown() override
    {
        RewardBoxPrefabs::s_instance = nullptr;
        Singleton<RewardVisuals>::s_instance = nullptr;
        gametest::PutBackBodies();
    }
    // Builds a seven-entry set, one per kind 0 to 6, and records the same pointers in made. The
    // vector must come in empty, or made[i] would no longer match entry i of the set.
    rt::Array<TE::GameObject*>* Set(std::vector<TE::GameObject*>& made)
    {
        auto* set = rt::NewArray<TE::GameObject*>(7);
        for (int32_t i = 0; i < 7; ++i)
        {
            made.push_back(gametest::Create<PressButton>()->get_gameObject());
            (*set)[i] = made.back();
        }
        return set;
    }
    TE::Transform* m_parent = nullptr;
};

TEST_F(RewardBoxCatalogueTest, TheVisualsComeFromTheCatalogueSetsByKind)
{
    std::vector<TE::GameObject*> a, b, c;
    auto* catalogue = gametest::Create<RewardBoxPrefabs>();
    catalogue->m_boxPrefabsA = Set(a);
    catalogue->m_boxPrefabsB = Set(b);
    catalogue->m_boxPrefabsC = Set(c);
    RewardBoxPrefabs::s_instance = catalogue;
    // A scene registry is there too: the catalogue wins.
    auto* scene = gametest::Create<RewardVisuals>();
    // Both scene lists stay empty, so they hold nothing that could equal an expected catalogue
    // entry.
    scene->m_itemPrefabs = rt::NewObject<rt::List<TE::GameObject*>>();
    scene->m_backdropPrefabs = rt::NewObject<rt::List<TE::GameObject*>>();
    Singleton<RewardVisuals>::s_instance = scene;
    const TE::Vector3 zero{0, 0, 0}, one{1, 1, 1};
    // The three sets hold 21 distinct objects, so a wrong set or index fails: kind 3 must give
    // b[3] as item, c[3] as backdrop and a[3] in the world.
    for (int32_t kind = 0; kind < 7; ++kind)
    {
        EXPECT_EQ(RewardVisuals::CreateItemVisual(kind, m_parent, zero, one), b[kind]) << kind;
        EXPECT_EQ(ItemIconFactory::Create(kind, m_parent, zero, one, TE::Quaternion::get_identity()), b[kind])
            << kind;
        EXPECT_EQ(RewardVisuals::CreateBackdropVisual(kind, m_parent, zero, one), c[kind]) << kind;
        // The source is null, so a non-null result can't be a copy of it.
        EXPECT_EQ(RewardVisualSpawner::Spawn(kind, nullptr, zero, one, TE::Quaternion::get_identity()),
                  a[kind])
            << kind;
    }
    // The nearest values outside the range on either side, with seven entries ending at index 6.
    for (int32_t kind : {-1, 7})
    {
        EXPECT_EQ(RewardVisuals::CreateItemVisual(kind, m_parent, zero, one), nullptr) << kind;
        EXPECT_EQ(ItemIconFactory::Create(kind, m_parent, zero, one, TE::Quaternion::get_identity()), nullptr)
            << kind;
        EXPECT_EQ(RewardVisuals::CreateBackdropVisual(kind, m_parent, zero, one), nullptr) << kind;
        EXPECT_EQ(RewardVisualSpawner::Spawn(kind, nullptr, zero, one, TE::Quaternion::get_identity()),
                  nullptr)
            << kind;
    }
}

TEST_F(RewardBoxCatalogueTest, WithoutACatalogueTheScenesListsAndTheSourceCopyServe)
{
    // Holds because setup cleared the instance; the rest of the test depends on it.
    EXPECT_FALSE(RewardBoxPrefabs::IsAvailable());
    auto* scene = gametest::Create<RewardVisuals>();
    scene->m_itemPrefabs = rt::NewObject<rt::List<TE::GameObject*>>();
    scene->m_backdropPrefabs = rt::NewObject<rt::List<TE::GameObject*>>();
    TE::GameObject* item = gametest::Create<PressButton>()->get_gameObject();
    TE::GameObject* backdrop = gametest::Create<PressButton>()->get_gameObject();
    // With one entry in each list, kind 0 is the only valid index and kind 1 is already past the
    // end.
    scene->m_itemPrefabs->Add(item);
    scene->m_backdropPrefabs->Add(backdrop);
    Singleton<RewardVisuals>::s_instance = scene;
    const TE::Vector3 zero{0, 0, 0}, one{1, 1, 1};
    EXPECT_EQ(RewardVisuals::CreateItemVisual(0, m_parent, zero, one), item);
    // The level items' icons are the same item looks.
    EXPECT_EQ(ItemIconFactory::Create(0, m_parent, zero, one, TE::Quaternion::get_identity()), item);
    EXPECT_EQ(ItemIconFactory::Create(1, m_parent, zero, one, TE::Quaternion::get_identity()), nullptr);
    EXPECT_EQ(RewardVisuals::CreateBackdropVisual(0, m_parent, zero, one), backdrop);
    TE::GameObject* source = gametest::Create<PressButton>()->get_gameObject();
    // No scene list is given an entry for kind 3, and the visual is still the source that was
    // passed in.
    EXPECT_EQ(RewardVisualSpawner::Spawn(3, source, zero, one, TE::Quaternion::get_identity()), source);
}
} // namespace reward_box_catalogue_tests
