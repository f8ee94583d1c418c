// The cake race suites' shared pieces: the engine generator's bodies, script strings, the game
// configuration and a race table of each kind of identifier, and CakeRaceModeTest, a started race of
// three cakes against a reference record on a fixed server day with a test backend.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/audio/DriverCharacter.h"
#include "game/audio/ExperienceSystem.h"
#include "game/audio/GameAudioSettings.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/BuildConfigData.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/PropController.h"
#include "game/level/cakerace/BonusPartSelector.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/level/cakerace/CakeRaceHud.h"
#include "game/level/cakerace/CakeRaceInfo.h"
#include "game/level/cakerace/CakeRaceLevelSelector.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/cakerace/CakeRaceRecord.h"
#include "game/level/cakerace/CakeRaceResultScreen.h"
#include "game/level/cakerace/CakeRaceTable.h"
#include "game/level/cakerace/CameraTour.h"
#include "game/level/cakerace/FeatureUnlock.h"
#include "game/level/cakerace/RaceCake.h"
#include "game/level/cakerace/SeasonRewardDialog.h"
#include "game/level/camera/GoalMarker.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/level/shop/ShopGoods.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/render/level/LevelReference.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/BackendIntegration.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/tests/BackendTestSupport.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/menus/League.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace cake_race_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// The engine generator's bodies as the player binds them (the state words and integer ranges).
inline uint32_t Draw()
{
    // The reference aliases the engine's one generator state, so a draw moves it for later callers
    // too. t has to be taken from the old x before the words shift down (x takes y, y takes z, z
    // takes w); only w receives new bits, and it is also the value returned.
    TE::RandomState& s = TE::GetScriptingRandomState();
    const uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

inline void InstallRandomBodies()
{
    gametest::ReplaceBody<Id::Random_INTERNAL_get_state>([](TE::RandomState* out) { *out = TE::GetScriptingRandomState(); });
    gametest::ReplaceBody<Id::Random_INTERNAL_set_state>([](TE::RandomState* in) { TE::GetScriptingRandomState() = *in; });
    gametest::ReplaceBody<Id::Random_RandomRangeInt>(
        [](int32_t min, int32_t max) -> int32_t
        {
            // The bound max is exclusive, and the span is taken in unsigned arithmetic because max
            // minus min can exceed the int32_t range, which would be undefined in signed
            // arithmetic. For min -5 and max 5 the span is 10 and the result lies in -5 to 4. An
            // empty or reversed range returns min without a draw, so the state stays where it was.
            if (min < max)
                return static_cast<int32_t>(static_cast<uint32_t>(min) +
                                            Draw() % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
            return min;
        });
}

inline rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

inline std::string Utf8(rt::String* s)
{
    // A null string gets a text of its own, so an expectation can tell it from an empty one.
    return s == nullptr ? std::string("(null)") : rt::StringToUtf8(s);
}

inline void Configure(const char* json)
{
    // The static sections are dropped before the new text is loaded, so a test can call this
    // several times and no section of the previous configuration is left standing.
    GameConfiguration::s_sections = nullptr;
    auto* configuration = rt::NewObject<GameConfiguration>();
    configuration->OnDataFileLoaded(S(json));
}

inline CakeRaceTable* Table()
{
    auto* table = rt::New<CakeRaceTable>();
    table->m_races = rt::NewObject<rt::List<CakeRaceInfo*>>();
    auto* episode = rt::NewObject<CakeRaceInfo>(1, 3, 2);
    // The limit 12 marks the first entry of the identity 1-3_2; the last entry added has the same
    // identity with 99, so a lookup's result shows by its limit which of the two it took.
    episode->m_timeLimit = 12;
    table->m_races->Add(episode);
    table->m_races->Add(rt::NewObject<CakeRaceInfo>(S("Forest-2"), 1));
    table->m_races->Add(rt::NewObject<CakeRaceInfo>(S("-1-3"), 2));
    // A named race whose indices equal the episode race's: neither lookup sees the other.
    auto* named = rt::NewObject<CakeRaceInfo>(S("Hill-1"), 2);
    named->m_episodeIndex = 1;
    named->m_levelIndex = 3;
    table->m_races->Add(named);
    // A second entry of the same identity: the first always wins.
    auto* second = rt::NewObject<CakeRaceInfo>(1, 3, 2);
    second->m_timeLimit = 99;
    table->m_races->Add(second);
    return table;
}

struct CakeRaceModeTest : ::testing::Test
{
    void SetUp() override
    {
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        Configure(R"({"cake_race":{"reward_kinds":"5,7,9"},)"
                  R"("cake_race_seasons":{"0":"1-3_2,a-1_0,a-2_0,a-3_0,a-4_0,a-5_0,a-6_0"}})");
        m_backend = std::make_unique<gametest::TestBackend>();
        ServerClock::Receive(1767225600); // 2026-01-01 00:00 UTC, a Thursday
        // Loading reads the season lists out of the configuration, so it has to follow Configure
        // above; season 0 then holds seven tracks with 1-3_2, the track raced here, at index 0.
        CakeRaceHub::LoadSeasonTracks();
        CakeRaceHub::s_winCount = 0;
        CakeRaceMode::s_rewardKind = -1;
        auto* info = rt::NewObject<CakeRaceInfo>(1, 3, 2);
        CakeRaceMode::SetTrackInfo(info);
        CakeRaceMode::s_referenceRecord = CakeRaceRecord::FromJson(
            S(R"({"id":"1-3_2","name":"Rival","level":"1","cakes":{"0":"700","1":"300"}})"));
        m_mode = rt::NewObject<CakeRaceMode>();
        m_mode->m_cakes = rt::NewObject<rt::List<RaceCake*>>();
        // Cakes 0 to 2 stand against a reference with entries for 0 and 1 only: at level 1 the
        // reference scores 700 + 300 = 1000.
        for (int32_t i = 0; i < 3; ++i)
        {
            auto* cake = rt::New<RaceCake>();
            cake->m_number = i;
            m_mode->m_cakes->Add(cake);
        }
        // The race starts last, once the track, the reference record and the three cakes are in
        // place.
        m_mode->StartRace();
    }
    void TearDown() override
    {
        // Both subscriptions are removed while the mode is still at hand: a handler left behind
        // would run for events that later tests send. The backend goes last, after the statics
        // that the race used are cleared.
        m_mode->RemoveRaceSubscription();
        m_mode->RemoveRunSubscription();
        CakeRaceMode::s_trackInfo = nullptr;
        ServerClock::Reset();
        GameConfiguration::s_sections = nullptr;
        m_backend.reset();
    }
    CakeRaceMode* m_mode = nullptr;
    std::unique_ptr<gametest::TestBackend> m_backend;
};
} // namespace cake_race_tests
