// The season's level book: the season's levels once each, opened at the race being played, and without
// levels or a season.
#include <gtest/gtest.h>

#include "game/level/cakerace/tests/CakeRaceTestSupport.h"

namespace cake_race_tests
{
struct CakeRaceSelectorTest : ::testing::Test
{
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        // The book's full list: levels A, B, C, D, each followed by its companion.
        for (int32_t i = 0; i < 8; ++i)
            m_full.push_back(gametest::Create<RaceCake>()->get_gameObject());
        m_table = rt::New<CakeRaceTable>();
        m_table->m_races = rt::NewObject<rt::List<CakeRaceInfo*>>();
        auto* data = gametest::Create<GameData>();
        data->m_cakeRaceTable = m_table;
        auto* session = gametest::Create<GameSession>();
        session->m_gameData = data;
        session->SetAsPersistentInstance();
        GameBehaviour::s_gameData = nullptr;
        CakeRaceHub::s_winCount = 0;
        CakeRaceMode::SetTrackInfo(nullptr);
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        CakeRaceMode::SetTrackInfo(nullptr);
        gametest::PutBackBodies();
    }
    // A named race "T-<n>_0" on the level at `entry` of the full list (-1: no level entry).
    void Track(int32_t n, int32_t entry)
    {
        auto* info = rt::NewObject<CakeRaceInfo>(S(("T-" + std::to_string(n)).c_str()), 0);
        info->m_levelEntry = entry >= 0 ? m_full[entry] : nullptr;
        m_table->m_races->Add(info);
    }
    void Season(const char* tracks)
    {
        Configure((std::string(R"({"cake_race_seasons":{"0":")") + tracks + "\"}}").c_str());
        CakeRaceHub::LoadSeasonTracks();
        CakeRaceHub::s_seasonIndex = 0;
    }
    CakeRaceLevelSelector* Selector()
    {
        auto* selector = gametest::Create<CakeRaceLevelSelector>();
        for (TE::GameObject* entry : m_full)
            selector->m_entries->Add(entry);
        selector->Start();
        return selector;
    }
    int32_t IndexInFull(CakeRaceLevelSelector* selector, int32_t i)
    {
        for (size_t k = 0; k < m_full.size(); ++k)
            if (selector->m_entries->get_Item(i) == m_full[k])
                return static_cast<int32_t>(k);
        return -1;
    }
    std::vector<TE::GameObject*> m_full;
    CakeRaceTable* m_table = nullptr;
};

TEST_F(CakeRaceSelectorTest, TheBookHoldsTheSeasonsLevelsOnceEachAndOpensAtTheRaceBeingPlayed)
{
    // Tracks 1 and 2 share level C (entry 4), track 3 is on level A (entry 0).
    Track(1, 4);
    Track(2, 4);
    Track(3, 0);
    Season("T-1_0,T-2_0,T-3_0");
    for (const char* playing : {"T-1_0", "T-2_0"})
    {
        auto* info = rt::NewObject<CakeRaceInfo>(S(std::string(playing).substr(0, 3).c_str()), 0);
        CakeRaceMode::SetTrackInfo(info);
        CakeRaceLevelSelector* selector = Selector();
        ASSERT_TRUE(selector->m_built) << playing;
        ASSERT_EQ(selector->m_entries->get_Count(), 4) << playing;
        EXPECT_EQ(IndexInFull(selector, 0), 4) << playing;
        EXPECT_EQ(IndexInFull(selector, 1), 5) << playing; // its companion
        EXPECT_EQ(IndexInFull(selector, 2), 0) << playing;
        EXPECT_EQ(IndexInFull(selector, 3), 1) << playing;
        EXPECT_EQ(selector->m_currentIndex, 0) << playing;
        // No race won: the book turns as far as the last pair added.
        EXPECT_EQ(selector->m_forwardLimit, 2) << playing;
    }
    // Every race won: no track moves the limit on.
    CakeRaceHub::s_winCount = 3;
    CakeRaceMode::SetTrackInfo(rt::NewObject<CakeRaceInfo>(S("T-3"), 0));
    CakeRaceLevelSelector* selector = Selector();
    EXPECT_EQ(selector->m_currentIndex, 2);
    EXPECT_EQ(selector->m_forwardLimit, 0);
}

TEST_F(CakeRaceSelectorTest, WithoutLevelsTheBookKeepsItsListAndWithoutASeasonItStaysHidden)
{
    Track(1, -1);
    Track(2, 7); // the list's last entry has no companion
    Season("T-1_0,T-2_0");
    CakeRaceLevelSelector* selector = Selector();
    EXPECT_TRUE(selector->m_built);
    EXPECT_EQ(selector->m_entries->get_Count(), 8);
    EXPECT_EQ(selector->m_forwardLimit, 8);
    // No season tracks: not built, and the selector hides itself.
    CakeRaceHub::s_seasonTracks = nullptr;
    CakeRaceLevelSelector* hidden = Selector();
    EXPECT_FALSE(hidden->m_built);
    hidden->Update();
    EXPECT_FALSE(gametest::NativeOf(hidden->get_gameObject())->active);
}
} // namespace cake_race_tests
