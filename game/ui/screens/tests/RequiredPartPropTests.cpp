// The required-part prop: never done, missing while the vehicle being built lacks its part type, and its
// first entry showing the part's visual (its "Visual" child, else the part's own object).
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameData.h"
#include "game/ui/screens/RequiredPartProp.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace
{
namespace TE = TorvoEngine;

// The tests build the small object graph the prop looks into: a level manager whose game mode
// holds the vehicle, and game data with a list of part prefabs, both reached through statics of
// GameBehaviour. SetUp leaves both part lists empty and gives the prop part type 7; each test then
// adds parts made by Part. One test follows the missing and completion answers as the vehicle
// fills, the other follows which object lands in the prop's entries.
class RequiredPartPropTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        m_level = gametest::Create<LevelManager>();
        m_level->m_gameMode = rt::NewObject<LevelGameMode>();
        m_vehicle = gametest::Create<Contraption>();
        m_vehicle->m_parts = rt::NewObject<rt::List<BasePart*>>();
        m_level->m_gameMode->set_ContraptionProto(m_vehicle);
        GameBehaviour::s_levelController = m_level;
        m_data = gametest::Create<GameData>();
        m_data->m_partPrefabs = rt::NewObject<rt::List<BasePart*>>();
        GameBehaviour::s_gameData = m_data;
        m_prop = gametest::Create<RequiredPartProp>();
        m_prop->m_partType = 7;
    }
    void TearDown() override
    {
        // These statics point at objects of this fixture's engine, so they are dropped before the
        // engine is reset.
        GameBehaviour::s_levelController = nullptr;
        GameBehaviour::s_gameData = nullptr;
        gametest::ResetEngine();
    }
    // The part is on no list yet: the caller decides whether it belongs to the vehicle or to the
    // prefabs.
    BasePart* Part(int32_t type)
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        return part;
    }

    LevelManager* m_level = nullptr;
    Contraption* m_vehicle = nullptr;
    GameData* m_data = nullptr;
    RequiredPartProp* m_prop = nullptr;
};

TEST_F(RequiredPartPropTest, ItIsMissingUntilTheVehicleHasThePartAndNeverDone)
{
    EXPECT_FALSE(m_prop->IsCompletionMet());
    // A part of another type fills the list but must not satisfy the prop: the type counts, not
    // the number of parts.
    m_vehicle->m_parts->Add(Part(3));
    EXPECT_TRUE(m_prop->IsPartMissing());
    m_vehicle->m_parts->Add(Part(7));
    EXPECT_FALSE(m_prop->IsPartMissing());
    EXPECT_FALSE(m_prop->IsCompletionMet());
}

TEST_F(RequiredPartPropTest, TheFirstEntryShowsThePartsVisualAndNoEntryLeavesNothingToDo)
{
    BasePart* plain = Part(7);
    // The wrong type comes first, so taking the first prefab without comparing types would fail
    // the test.
    m_data->m_partPrefabs->Add(Part(3));
    m_data->m_partPrefabs->Add(plain);
    m_prop->AssignPartVisual(); // no list: nothing happens
    m_prop->m_entries = rt::NewObject<rt::List<MeshPropEntry*>>();
    m_prop->AssignPartVisual(); // an empty list: nothing happens
    m_prop->m_entries->Add(rt::NewObject<MeshPropEntry>());
    // A second entry, there to show that only the first is filled.
    m_prop->m_entries->Add(rt::NewObject<MeshPropEntry>());
    m_prop->AssignPartVisual();
    EXPECT_EQ(m_prop->m_entries->get_Item(0)->m_object, plain->get_gameObject())
        << "no visual child: the part";
    EXPECT_EQ(m_prop->m_entries->get_Item(1)->m_object, nullptr);

    // The child is added after the first assignment, so the next call has to search the prefab
    // again and replace the object already in the entry.
    auto* visual = rt::NewObject<TE::GameObject>(rt::StringNew("Visual"));
    visual->get_transform()->SetParent(plain->get_transform(), false);
    m_prop->AssignPartVisual();
    EXPECT_EQ(m_prop->m_entries->get_Item(0)->m_object, visual);
}
} // namespace
