// The experience display: its looks follow its enabled flag; a burst disarms it, sets its pick-ups out
// around the source after the delay at the burst's rate, flies each into the display and tells the
// completion once the last has arrived (at once for an empty burst or a missing source).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/ui/ExperienceDisplay.h"
#include "platform/runtime/ClassBuilder.h"

namespace experience_display_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

int g_done = 0;

struct DoneProbe : rt::Object
{
    void Done() { ++g_done; }
};

class ExperienceDisplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        static const bool registered = []
        {
            rt::ClassBuilder<DoneProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                        "DisplayDoneProbe")
                .TORVO_RT_METHOD(DoneProbe, Done);
            return true;
        }();
        (void)registered;
        gametest::ResetEngine();
        // A quarter turn: every pick-up sets out straight above its source.
        gametest::ReplaceBody<Id::Random_Range>([](float, float) -> float { return 1.5707964f; });
        gametest::Engine().deltaTime = 0.05f;
        g_done = 0;
        m_display = gametest::Create<ExperienceDisplay>();
        m_display->Ctor();
        m_display->get_transform()->set_position(TE::Vector3{10, 0, 0});
        m_display->m_spreadRadius = 1.0f;
        m_display->m_flightSeconds = 0.2f;
        m_source = rt::NewObject<TE::GameObject>(rt::StringNew("Star"));
        m_source->get_transform()->set_position(TE::Vector3{0, 0, 0});
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    GameAction* Done() { return rt::NewDelegate<GameAction, &DoneProbe::Done>(rt::NewObject<DoneProbe>()); }

    ExperienceDisplay* m_display = nullptr;
    TE::GameObject* m_source = nullptr;
};

TEST_F(ExperienceDisplayTest, ItsLooksFollowItsEnabledFlag)
{
    m_display->m_shownObject = rt::NewObject<TE::GameObject>(rt::StringNew("Shown"));
    m_display->m_hiddenObject = rt::NewObject<TE::GameObject>(rt::StringNew("Hidden"));
    for (const bool enabled : {false, true})
    {
        m_display->SetEnabled(enabled);
        EXPECT_EQ(gametest::NativeOf(m_display->m_shownObject)->active, enabled);
        EXPECT_EQ(gametest::NativeOf(m_display->m_hiddenObject)->active, !enabled);
    }
}

// Its looks show the player's level and experience, not a bare "XP": written when they change, and left
// with their own text when there is no experience system.
TEST_F(ExperienceDisplayTest, ItsLooksShowThePlayersLevelAndExperience)
{
    static std::map<const void*, std::string> s_texts;
    s_texts.clear();
    gametest::RecordTexts(s_texts);
    auto* shown = gametest::Create<TE::TextMesh>();
    auto* hidden = gametest::Create<TE::TextMesh>();
    s_texts[gametest::NativeOf(shown)] = s_texts[gametest::NativeOf(hidden)] = "XP";
    m_display->m_shownObject = shown->get_gameObject();
    m_display->m_hiddenObject = hidden->get_gameObject();
    Singleton<ExperienceSystem>::s_instance = nullptr;
    m_display->Update();
    EXPECT_EQ(s_texts[gametest::NativeOf(shown)], "XP") << "no experience system";

    auto* experience = gametest::Create<ExperienceSystem>();
    Singleton<ExperienceSystem>::s_instance = experience;
    experience->m_level = 2;
    experience->m_experience = 40;
    m_display->Update();
    EXPECT_EQ(s_texts[gametest::NativeOf(shown)], "Lv 2  40 XP");
    EXPECT_EQ(s_texts[gametest::NativeOf(hidden)], "Lv 2  40 XP");
    experience->m_experience = 65;
    m_display->Update();
    EXPECT_EQ(s_texts[gametest::NativeOf(shown)], "Lv 2  65 XP");
    Singleton<ExperienceSystem>::s_instance = nullptr;
}

TEST_F(ExperienceDisplayTest, ABurstSetsItsPickUpsOutAtItsRateAndTellsItsEndWhenTheLastArrives)
{
    // Frames of 0.05 s, flights of 0.2 s (four frames after the frame a pick-up sets out).
    const struct
    {
        int32_t count;
        float delay, rate;
        bool source;
        int doneAfter; // frames until the completion; 0: at once
    } cases[] = {
        {3, 0.1f, 10.0f, true, 10}, // out at frames 2, 4 and 6
        {3, 0.0f, 0.0f, true, 5},   // all out in the first frame
        {1, 0.25f, 1.0f, true, 9},  {0, 0.0f, 10.0f, true, 0}, {2, 0.0f, 10.0f, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " after " << c.delay << " at " << c.rate);
        g_done = 0;
        const int32_t arrivedBefore = m_display->get_ArrivedCount();
        m_display->Arm();
        m_display->BurstPickups(c.source ? m_source : nullptr, c.count, Done(), c.delay, c.rate);
        EXPECT_FALSE(m_display->get_IsArmed());
        int frames = 0;
        while (g_done == 0 && frames < 40)
        {
            m_display->Update();
            ++frames;
        }
        EXPECT_EQ(g_done, 1);
        EXPECT_EQ(frames, c.doneAfter);
        EXPECT_EQ(m_display->get_ArrivedCount() - arrivedBefore, c.source ? c.count : 0);
        EXPECT_EQ(m_display->get_PendingCount(), 0);
    }
}

TEST_F(ExperienceDisplayTest, APickUpSetsOutAroundTheSourceFliesIntoTheDisplayAndGoes)
{
    m_display->m_pickupPrefab = rt::NewObject<TE::GameObject>(rt::StringNew("Pickup"));
    m_display->BurstPickups(m_source, 1, nullptr, 0.0f, 0.0f);
    m_display->Update();
    ASSERT_EQ(m_display->m_bursts->get_Count(), 1);
    TE::GameObject* pickup = m_display->m_bursts->get_Item(0)->m_flying->get_Item(0)->m_object;
    ASSERT_TRUE(TE::Object::op_Implicit(pickup));
    TE::Vector3 at = pickup->get_transform()->get_position();
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at.y, 1.0f, 1e-4f) << "one spread radius from the source";
    m_display->Update();
    at = pickup->get_transform()->get_position();
    EXPECT_NEAR(at.x, 2.5f, 1e-4f) << "a quarter of the way after a quarter of the flight";
    EXPECT_NEAR(at.y, 0.75f, 1e-4f);
    for (int i = 0; i < 3; ++i)
        m_display->Update();
    EXPECT_FALSE(TE::Object::op_Implicit(pickup)) << "an arrived pick-up is destroyed";
    EXPECT_EQ(m_display->get_ArrivedCount(), 1);
}
} // namespace experience_display_tests
