// The promo reward screen: it gives one of the offers the level allows (only the third allowed: always
// offer D, its stock one more, whatever the draws), shows the promo picture; without an allowed offer
// or a picture it asks to close at once; Escape asks to close.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/PressButton.h"
#include "game/level/AdState.h"
#include "game/level/LevelManager.h"
#include "game/ui/PromoRewardScreen.h"
#include "game/vehicle/InputListenerHub.h"

namespace promo_reward_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// UICommandEvent commands in the order they were raised. CommandLog fills it and SetUp empties it,
// so a test can judge by its size how often the screen asked for something.
std::vector<int32_t> g_commands;

struct CommandLog : rt::Object
{
    void Ctor() {}
    void OnCommand(UICommandEvent event) { g_commands.push_back(event.command); }
};

class PromoRewardScreenTest : public ::testing::Test
{
protected:
    // The class is registered once for the suite, before SetUp makes the first CommandLog object
    // and binds OnCommand as an event handler.
    static void SetUpTestSuite()
    {
        rt::ClassBuilder<CommandLog>(rt::ImageGetOrCreate("Assembly-CSharp.dll"), "Tests", "PromoCommandLog",
                                     rt::TypeAttr::Public)
            .constructor<&CommandLog::Ctor>()
            .TORVO_RT_METHOD(CommandLog, OnCommand);
    }
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        // The event handler and the hub's listener fields are static and outlive a test. They are
        // emptied before the new log subscribes, so one raised command gives one entry in
        // g_commands.
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        InputListenerHub::s_event2 = nullptr;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        g_commands.clear();
        // The replaced body stores the flag on the native object, which is where Active reads it
        // back.
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        EventManager::AddListener<UICommandEvent>(
            EventManager::Handler<UICommandEvent, &CommandLog::OnCommand>(rt::NewObject<CommandLog>()));
        m_level = gametest::Create<LevelManager>();
        m_screen = gametest::Create<PromoRewardScreen>();
        m_screen->Awake();
        m_screen->m_offerB = gametest::Create<PressButton>()->get_gameObject();
        m_screen->m_offerC = gametest::Create<PressButton>()->get_gameObject();
        m_screen->m_offerD = gametest::Create<PressButton>()->get_gameObject();
        // The offers start switched off, so an active one later shows that GiveRandomOffer
        // switched it on.
        for (TE::GameObject* offer : {m_screen->m_offerB, m_screen->m_offerC, m_screen->m_offerD})
            offer->SetActive(false);
        AdState::SetPromo(nullptr, nullptr);
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        InputListenerHub::s_event2 = nullptr;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        AdState::SetPromo(nullptr, nullptr);
        gametest::PutBackBodies();
    }
    bool Active(TE::GameObject* o) { return gametest::NativeOf(o)->active; }
    LevelManager* m_level = nullptr;
    PromoRewardScreen* m_screen = nullptr;
};

TEST_F(PromoRewardScreenTest, OnlyTheAllowedOfferIsGivenWhateverTheDraws)
{
    m_level->m_boostOfferAllowed = true;
    for (int32_t round = 0; round < 5; ++round)
    {
        // The counter keeps growing over the rounds, so each round compares with the value read
        // just before its own draw.
        const int32_t before = GameProgress::GetCounter(3);
        EXPECT_EQ(m_screen->GiveRandomOffer(), 1) << round;
        EXPECT_EQ(GameProgress::GetCounter(3), before + 1) << round;
        EXPECT_TRUE(Active(m_screen->m_offerD)) << round;
        EXPECT_FALSE(Active(m_screen->m_offerB)) << round;
    }
    m_level->m_boostOfferAllowed = false;
    // With the flag off again no offer is left, and the result is -1 instead of an offer's number.
    EXPECT_EQ(m_screen->GiveRandomOffer(), -1);
}

TEST_F(PromoRewardScreenTest, WithoutAnOfferOrAPictureTheScreenAsksToCloseAndEscapeDoesToo)
{
    // No picture (and no allowed offer).
    AdState::SetPromo(rt::StringNew("promo"), nullptr);
    m_screen->OnEnable();
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0], PromoRewardScreen::kCloseCommand);
    EXPECT_FALSE(Active(m_screen->m_offerB));
    // OnEnable has already sent one close command; the key adds the second. After OnDisable the
    // same key must leave the count at 2, which shows that the screen took its listener back.
    InputListenerHub::RaiseEvent2(PromoRewardScreen::kEscapeKey);
    EXPECT_EQ(g_commands.size(), 2u);
    m_screen->OnDisable();
    InputListenerHub::RaiseEvent2(PromoRewardScreen::kEscapeKey);
    EXPECT_EQ(g_commands.size(), 2u);
}

// The larger fit is multiplied by 768 over the screen height. In the first case 0.3375 * 750 / 512
// = 0.494, times 768 / 750 gives 0.506; in the second 1.15 * 768 / 1024 = 0.8625.
TEST(PromoRewardPicture, TheLargerFitForA768PixelReference)
{
    // 1334 x 750 at its aspect, a 1024 x 512 picture: the height fit (0.494) wins over the width fit (0.421).
    EXPECT_NEAR(PromoRewardScreen::PictureScale(1334.0f / 750.0f, 1334.0f, 750.0f, 1024.0f, 512.0f),
                0.3375f * 750.0f / 512.0f * 768.0f / 750.0f, 1e-5f);
    // 768 x 1024 upright, a 512 x 512 picture: the width fit (1.15) wins over the height fit (0.675).
    EXPECT_NEAR(PromoRewardScreen::PictureScale(0.75f, 768.0f, 1024.0f, 512.0f, 512.0f), 0.8625f, 1e-5f);
    // A screen height of 0 gives the neutral scale 1 rather than a division by zero.
    EXPECT_EQ(PromoRewardScreen::PictureScale(1.5f, 100.0f, 0.0f, 10.0f, 10.0f), 1.0f);
}
} // namespace promo_reward_tests
