// The bonus countdown: its first show sets up the intro (the header slides toward -0.88 and 1.8 high,
// the text grows in) and the count of the bonus seconds; a second show only shows it; the count moves
// only while the level's countdown may, shows seconds and hundredths and ends used up (not running);
// state 1 then state 6 count the full bonus again.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/ui/level/CountdownBlinker.h"
#include "game/ui/level/ExtraTimeOffer.h"

namespace countdown_tests
{
namespace TE = TorvoEngine;
using TE::Vector3;

// Transform values by native game object, written and read by the bodies that SetUp replaces.
std::map<gametest::NativeObject*, Vector3> g_localPosition, g_localScale;
std::vector<std::string> g_texts;

// Builds a countdown of 2 bonus seconds on a bare level, with 0.25 s frames, so the full bonus
// takes eight steps. The tests drive Update and UpdateBlink by hand and read the results from the
// three globals.
class CountdownTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_localPosition.clear();
        g_localScale.clear();
        g_texts.clear();
        using Id = TE::icall::Id;
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, Vector3* v) { g_localPosition[gametest::NativeOf(t->get_gameObject())] = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, Vector3* v) { *v = g_localPosition[gametest::NativeOf(t->get_gameObject())]; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
            [](TE::Transform* t, Vector3* v) { g_localScale[gametest::NativeOf(t->get_gameObject())] = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
            [](TE::Transform* t, Vector3* v)
            {
                // An object whose scale was not set reads as 1, 1, 1. A plain map lookup would
                // insert an empty entry instead.
                auto* native = gametest::NativeOf(t->get_gameObject());
                *v = g_localScale.count(native) != 0 ? g_localScale[native] : Vector3{1.0f, 1.0f, 1.0f};
            });
        gametest::ReplaceBody<Id::TextMesh_set_text>(
            [](TE::TextMesh* mesh, rt::String* text)
            {
                // The shadow's writes are left out, so g_texts lists each shown time once.
                if (gametest::NativeOf(mesh)->name != "shadow")
                    g_texts.push_back(rt::StringToUtf8(text));
            });
        ExtraTimeOffer::s_bonusSeconds = 2;
        ExtraTimeOffer::s_showCountdown = false;
        m_level = gametest::Create<LevelManager>();
        m_level->m_gameMode = rt::NewObject<LevelGameMode>();
        GameBehaviour::s_levelController = m_level;
        m_blinker = gametest::Create<CountdownBlinker>();
        auto* text = static_cast<TE::TextMesh*>(gametest::CreateComponent(rt::ClassOf<TE::TextMesh>()));
        m_blinker->m_text = text->get_gameObject();
        auto* shadow = static_cast<TE::TextMesh*>(gametest::CreateComponent(rt::ClassOf<TE::TextMesh>()));
        // The name is what the replaced text body tells the shadow by, so it is set before any
        // text is written.
        gametest::NativeOf(shadow)->name = "shadow";
        m_blinker->m_shadowText = shadow->get_gameObject();
        m_blinker->m_header = gametest::Create<CountdownBlinker>()->get_gameObject(); // any object
        // The starting height 1 and the scale 0.5 differ from the intro's targets, -0.88 and 1.8,
        // so movement on y can be measured. The width of 2 shows whether x is left alone.
        g_localPosition[gametest::NativeOf(m_blinker->m_header)] = Vector3{0.0f, 1.0f, 0.0f};
        g_localScale[gametest::NativeOf(m_blinker->m_header)] = Vector3{2.0f, 0.5f, 1.0f};
        // Called by hand once the text, the shadow and the header are assigned and the level is in
        // its static.
        m_blinker->Awake();
        gametest::Engine().deltaTime = 0.25f;
    }
    void TearDown() override
    {
        // Runs while the replaced bodies and the engine's test state are still in place; both are
        // put back below.
        m_blinker->OnDestroy();
        GameBehaviour::s_levelController = nullptr;
        ExtraTimeOffer::s_showCountdown = false;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // Goes through the event manager and not straight to the blinker, so the tests also depend on
    // its subscription.
    void State(int32_t state) { EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{state, 0}); }
    Vector3 Header() { return g_localPosition[gametest::NativeOf(m_blinker->m_header)]; }
    Vector3 HeaderScale() { return g_localScale[gametest::NativeOf(m_blinker->m_header)]; }

    LevelManager* m_level = nullptr;
    CountdownBlinker* m_blinker = nullptr;
};

TEST_F(CountdownTest, TheFirstShowPlaysTheIntroOnceAndAShowAgainOnlyShows)
{
    // Shorter frames than the fixture's, because one step of 0.25 s would cover the whole intro.
    gametest::Engine().deltaTime = 0.05f;
    // Switched off first, so that the check below shows that Show turns the object on.
    m_blinker->get_gameObject()->SetActive(false);
    m_blinker->Show(true);
    EXPECT_TRUE(gametest::NativeOf(m_blinker->get_gameObject())->active);
    EXPECT_EQ(g_texts, std::vector<std::string>{"+02:00"});
    EXPECT_TRUE(m_blinker->get_IsBlinking());
    EXPECT_FLOAT_EQ(g_localScale[gametest::NativeOf(m_blinker->m_text)].x, 0.0f);
    int frames = 0;
    // Stops at 20 frames, so an intro that does not finish fails the count below instead of
    // hanging.
    while (m_blinker->m_introRunning && frames < 20)
    {
        m_blinker->Update();
        ++frames;
    }
    EXPECT_EQ(frames, 5); // 0.25 s of 0.05 s frames
    // The last drawn step is at four fifths of the intro: smooth step 0.896 of the way.
    EXPECT_NEAR(Header().y, 1.0f + (-0.88f - 1.0f) * 0.896f, 1e-4f);
    EXPECT_NEAR(HeaderScale().y, 0.5f + (1.8f - 0.5f) * 0.896f, 1e-4f);
    EXPECT_FLOAT_EQ(HeaderScale().x, 2.0f);
    // The text grows linearly: at four fifths of the intro it stands at 0.8, not 0.896.
    EXPECT_NEAR(g_localScale[gametest::NativeOf(m_blinker->m_text)].x, 0.8f, 1e-5f);
    // Again: no new intro, no new text.
    m_blinker->get_gameObject()->SetActive(false);
    m_blinker->Show(true);
    EXPECT_TRUE(gametest::NativeOf(m_blinker->get_gameObject())->active);
    EXPECT_FALSE(m_blinker->m_introRunning);
    EXPECT_EQ(g_texts.size(), 1u);
}

TEST_F(CountdownTest, TheCountMovesOnlyWithTheLevelsCountdownAndStartsAgainAfterARestart)
{
    m_blinker->Show(true);
    g_texts.clear();
    // Must neither write a text nor use up time: the first active update below still shows the
    // full two seconds.
    m_blinker->UpdateBlink(); // the level's countdown is off
    EXPECT_TRUE(g_texts.empty());
    m_level->m_countdownActive = true;
    for (int i = 0; i < 9; ++i)
        m_blinker->UpdateBlink();
    // Nine texts for eight steps of 0.25 s: the first update shows the full bonus before any time
    // has gone, and the ninth shows zero and ends the countdown.
    EXPECT_EQ(g_texts, (std::vector<std::string>{"+02:00", "+01:75", "+01:50", "+01:25", "+01:00", "+00:75",
                                                 "+00:50", "+00:25", "+00:00"}));
    EXPECT_FALSE(m_blinker->get_IsBlinking());
    EXPECT_TRUE(m_blinker->m_restartPending);
    // A restart: state 1 arms it, state 6 counts the full bonus again.
    State(1);
    // State 1 alone does not start the count; it takes the state 6 that follows.
    EXPECT_FALSE(m_blinker->get_IsBlinking());
    State(6);
    EXPECT_TRUE(m_blinker->get_IsBlinking());
    g_texts.clear();
    m_blinker->UpdateBlink();
    EXPECT_EQ(g_texts, std::vector<std::string>{"+02:00"});
    // A later state 6 without a restart does not count again once used up.
    for (int i = 0; i < 8; ++i)
        m_blinker->UpdateBlink();
    // One update above and eight in the loop make nine, which use up the two seconds again. This
    // time no state 1 comes before state 6, so the countdown stays ended.
    State(6);
    EXPECT_FALSE(m_blinker->get_IsBlinking());
}

TEST_F(CountdownTest, TheOfferAsksForTheCountdownAtTheNextRun)
{
    m_blinker->get_gameObject()->SetActive(false);
    // No request is set yet, so the run starts with the countdown still hidden.
    State(6);
    EXPECT_FALSE(gametest::NativeOf(m_blinker->get_gameObject())->active);
    // Changed after Awake, so the expected text of three seconds shows that the bonus is read when
    // the countdown is shown and not kept from SetUp.
    ExtraTimeOffer::s_bonusSeconds = 3;
    ExtraTimeOffer::s_showCountdown = true;
    State(6);
    EXPECT_TRUE(gametest::NativeOf(m_blinker->get_gameObject())->active);
    // The request is used up by the run that honours it, so it does not carry over to the next
    // one.
    EXPECT_FALSE(ExtraTimeOffer::s_showCountdown);
    EXPECT_EQ(g_texts, std::vector<std::string>{"+03:00"});
    EXPECT_TRUE(m_blinker->get_IsBlinking());
}
} // namespace countdown_tests
