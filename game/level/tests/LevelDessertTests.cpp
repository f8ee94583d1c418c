// Desserts kept in the saved text: restored only from a whole text, and rewritten without a collected one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level/tests/LevelTestFixture.h"

namespace level_tests
{
// Feeds LoadDesserts a stored text of spot:dessert entries joined by semicolons, then compares the
// clones, the saved positions and the stored text with what is expected. SetUp supplies what an
// entry can refer to: prefabs known by m_dessertName in GameData, and spots known by object name
// under one parent. Save and Saved share one key with the level, so a test sees exactly the text
// the level reads and rewrites. The last test also sends a collected event, which takes one entry
// out of that text.
class LevelDessertTest : public LevelTest
{
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
            [](Transform*, Quaternion* q) {
                *q = Quaternion{0, 0, 0, 1};
            });
        m_data = gametest::Create<GameData>();
        GameBehaviour::s_gameData = m_data;
        // The second name contains the separator itself, which lets "spotA:pie:big" show that an
        // entry is split at its first colon only.
        for (const char* name : {"cake", "pie:big"})
        {
            auto* prefab = gametest::Create<Dessert>();
            prefab->m_dessertName = rt::StringNew(name);
            // The object's name differs from m_dessertName, so a lookup by object name would find
            // no prefab.
            gametest::Place(prefab, (std::string("Prefab-") + name).c_str(), nullptr);
            m_data->m_dessertPrefabs->Add(prefab->get_gameObject());
        }
        m_spots = gametest::Create<GameBehaviour>();
        for (const char* name : {"spotA", "spotB"})
        {
            auto* spot = gametest::Create<GameBehaviour>();
            gametest::Place(spot, name, m_spots);
            // Keeps the first spot made, spotA; the second pass leaves it alone.
            m_spotA = m_spotA != nullptr ? m_spotA : spot;
        }
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        LevelTest::TearDown();
    }
    void Save(const char* text) { GameProgress::SetString(m_level->GetDessertKey(), rt::StringNew(text), 1); }
    std::string Saved()
    {
        return rt::StringToUtf8(
            GameProgress::GetString(m_level->GetDessertKey(), rt::StringNew(""), 1, nullptr));
    }
    GameData* m_data = nullptr;
    GameBehaviour* m_spots = nullptr;
    GameBehaviour* m_spotA = nullptr;
};

TEST_F(LevelDessertTest, SavedDessertsComeBackOnlyFromAWholeText)
{
    struct Case
    {
        const char* text;
        bool loads;
        int clones;
    };
    // One bad entry rejects the whole text: in "spotA:cake;spotBcake" the second entry has no
    // colon, so the valid first one gives no clone either. The other refusals are an unknown spot,
    // an unknown dessert, an empty spot name and an empty text.
    const Case cases[] = {{"spotA:cake;spotB:cake", true, 2},
                          {"spotA:cake;spotBcake", false, 0},
                          {"spotA:pie:big", true, 1},
                          {"spotA:cake;spotC:cake", false, 0},
                          {"spotA:tart", false, 0},
                          {":cake", false, 0},
                          {"", false, 0}};
    for (const Case& c : cases)
    {
        Checked(
            [&]
            {
                Save(c.text);
                gametest::Engine().clones = 0;
                EXPECT_EQ(m_level->LoadDesserts(m_spots->get_transform()), c.loads) << c.text;
                EXPECT_EQ(gametest::Engine().clones, c.clones) << c.text;
                // All cases use the same level, so 0 here after the first case's 2 also shows that
                // positions don't pile up from one load to the next.
                EXPECT_EQ(m_level->get_SavedPositions()->get_Count(), c.clones) << c.text;
                EXPECT_EQ(Saved(), c.text) << "loading never rewrites the text";
            });
    }
}

TEST_F(LevelDessertTest, TheFirstPrefabOfADessertsNameIsTheOneCloned)
{
    auto* second = gametest::Create<Dessert>();
    second->m_dessertName = rt::StringNew("cake");
    gametest::Place(second, "Prefab-cake-second", nullptr);
    // Added after the fixture's own "cake" prefab, so list order alone decides between the two.
    m_data->m_dessertPrefabs->Add(second->get_gameObject());
    Checked(
        [&]
        {
            // Static because the replacement body below captures nothing; cleared because a static
            // keeps its contents between runs.
            static std::vector<std::string> s_cloned;
            s_cloned.clear();
            gametest::ReplaceBody<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
                [](TorvoEngine::Object* original, Vector3*, Quaternion*) -> TorvoEngine::Object*
                {
                    s_cloned.push_back(rt::StringToUtf8(original->get_name()));
                    // No clone is produced, yet the load is still expected to report success.
                    return nullptr;
                });
            Save("spotA:cake");
            ASSERT_TRUE(m_level->LoadDesserts(m_spots->get_transform()));
            EXPECT_EQ(s_cloned, (std::vector<std::string>{"Prefab-cake"}));
        });
}

TEST_F(LevelDessertTest, CollectingASavedDessertRewritesTheTextWithoutIt)
{
    Checked(
        [&]
        {
            m_level->OnEnable();
            Save("spotA:cake;spotB:cake");
            ASSERT_TRUE(m_level->LoadDesserts(m_spots->get_transform()));
            // This is a new object, not one of the clones, so the entry has to be found by spot
            // and name. Both entries say "cake"; only the spot tells them apart, and "spotB:cake"
            // remains.
            auto* collected = gametest::Create<Dessert>();
            collected->m_dessertName = rt::StringNew("cake");
            collected->set_Spot(m_spotA->get_transform());
            const int32_t before = GameProgress::GetItemsInStock();
            EventManager::Send<DessertCollectedEvent>(DessertCollectedEvent{collected});
            EXPECT_EQ(Saved(), "spotB:cake");
            EXPECT_EQ(m_level->m_dessertsCollected, 1);
            EXPECT_EQ(GameProgress::GetItemsInStock(), before + 1);

            Save("spotA:cake");
            ASSERT_TRUE(m_level->LoadDesserts(m_spots->get_transform()));
            EventManager::Send<DessertCollectedEvent>(DessertCollectedEvent{collected});
            EXPECT_EQ(Saved(), "") << "the last one leaves an empty text";
            m_level->OnDisable();
        });
}
} // namespace level_tests
