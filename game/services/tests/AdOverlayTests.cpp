// The advertising overlay of the game-state holder: made by the holder's start-up, ready (and the
// holder's ready handlers told) once the ads service exists, an image creative shown at the next update
// and the showing told to the service; the screens' SetState switches it off and on with no count of
// requests, and turning it on after an update that found it off shows it again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/tests/AdsTestSupport.h"
#include "game/services/AdOverlayController.h"
#include "game/ui/ScreenServices.h"
#include "platform/ads/TorvoAds.h"

namespace ad_overlay_tests
{
namespace TE = TorvoEngine;
using Mode = AdOverlayController::Mode;

const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};

int g_ready = 0;
rt::Object* g_readyWith = nullptr;
void OnReady(rt::Object* overlay)
{
    ++g_ready;
    g_readyWith = overlay;
}

class AdOverlayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::InstallFakeTextureNatives();
        GameStateAccess::s_instance = nullptr;
        GameStateAccess::s_overlayReady = nullptr;
        g_ready = 0;
        g_readyWith = nullptr;
        GameStateAccess::add_OverlayReady(rt::NewDelegate<OverlayReadyHandler, &OnReady>());
        m_holder = gametest::Create<GameStateAccess>();
        m_holder->Awake();
        m_overlay = m_holder->m_overlay;
    }
    void TearDown() override
    {
        m_ads.reset();
        GameStateAccess::s_instance = nullptr;
        GameStateAccess::s_overlayReady = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // The ads service comes up and the overlay's next update finds it.
    void StartAds()
    {
        m_ads = std::make_unique<gametest::TestAds>();
        m_ads->ads().startSession();
        m_overlay->Update();
    }
    void Deliver(const char* type, const std::vector<uint8_t>& bytes)
    {
        ::ads::torvoads::TorvoAds::CreativeForTests(AdOverlayController::kPlacement, type, bytes);
    }
    int Showings()
    {
        int n = 0;
        for (const auto& call : m_ads->ads().calls())
            n += call.kind == "track" && call.placement == AdOverlayController::kPlacement && call.code == 0;
        return n;
    }

    std::unique_ptr<gametest::TestAds> m_ads;
    GameStateAccess* m_holder = nullptr;
    AdOverlayController* m_overlay = nullptr;
};

TEST_F(AdOverlayTest, TheHoldersStartUpMakesTheOverlayWhichIsReadyOnceTheAdsServiceExists)
{
    ASSERT_TRUE(TE::Object::op_Implicit(m_overlay));
    EXPECT_EQ(m_overlay->get_gameObject(), m_holder->get_gameObject());
    EXPECT_TRUE(m_holder->get_HasOverlay());
    m_overlay->Update();
    EXPECT_EQ(m_overlay->get_Mode(), Mode::kNoService);
    EXPECT_EQ(g_ready, 0);
    StartAds();
    EXPECT_EQ(m_overlay->get_Mode(), Mode::kReady);
    EXPECT_TRUE(m_ads->ads().isRegistered(AdOverlayController::kPlacement));
    EXPECT_EQ(g_ready, 1);
    EXPECT_EQ(g_readyWith, m_overlay);
    m_overlay->Update();
    EXPECT_EQ(g_ready, 1) << "told once";
    // A destroyed overlay: the holder's state is kept, nothing is forwarded.
    gametest::Destroy(m_overlay);
    EXPECT_FALSE(m_holder->get_HasOverlay());
    m_holder->SetState(0);
    EXPECT_EQ(m_holder->m_state, 0);
}

TEST_F(AdOverlayTest, AnImageCreativeShowsAtTheNextUpdateAndAnythingElseIsRefused)
{
    StartAds();
    struct Case
    {
        const char* type;
        std::vector<uint8_t> bytes;
        Mode afterDelivery;
        Mode afterUpdate;
        int showings;
    };
    const Case cases[] = {
        {"image/png", kPng, Mode::kLoaded, Mode::kShowing, 1},
        {"text/html", kPng, Mode::kRefused, Mode::kRefused, 1},
        {"image/png", {1, 2, 3, 4}, Mode::kRefused, Mode::kRefused, 1},
        {"image/png", kPng, Mode::kLoaded, Mode::kShowing, 2},
    };
    for (const Case& c : cases)
    {
        Deliver(c.type, c.bytes);
        EXPECT_EQ(m_overlay->get_Mode(), c.afterDelivery) << c.type;
        EXPECT_EQ(TE::Object::op_Implicit(m_overlay->m_texture), c.afterDelivery == Mode::kLoaded);
        m_overlay->Update();
        EXPECT_EQ(m_overlay->get_Mode(), c.afterUpdate) << c.type;
        EXPECT_EQ(Showings(), c.showings) << c.type;
    }
}

TEST_F(AdOverlayTest, TheScreensSwitchItOffAndTheFirstToCloseSwitchesItBackOn)
{
    StartAds();
    Deliver("image/png", kPng);
    m_overlay->Update();
    ASSERT_EQ(m_overlay->get_Mode(), Mode::kShowing);
    // Allowed again before any update saw it off: nothing restarts.
    m_holder->SetState(0);
    m_holder->SetState(1);
    EXPECT_EQ(m_overlay->get_Mode(), Mode::kShowing);
    // Two screens open one after the other; the update while they are open holds the overlay.
    m_holder->SetState(0);
    m_holder->SetState(0);
    EXPECT_FALSE(m_overlay->get_DisplayAllowed());
    m_overlay->Update();
    EXPECT_EQ(m_overlay->get_Mode(), Mode::kHeld);
    m_overlay->Update();
    EXPECT_EQ(Showings(), 1);
    // The first that closes shows it again: mode 6, then a new showing at the next update.
    m_holder->SetState(1);
    EXPECT_TRUE(m_overlay->get_DisplayAllowed());
    EXPECT_EQ(m_overlay->get_Mode(), Mode::kShowingAgain);
    m_overlay->Update();
    EXPECT_EQ(m_overlay->get_Mode(), Mode::kShowing);
    EXPECT_EQ(Showings(), 2);
    // Held without a creative: allowed again, it waits as ready.
    Deliver("text/html", kPng);
    m_holder->SetState(0);
    m_overlay->Update();
    m_holder->SetState(1);
    m_overlay->Update();
    EXPECT_EQ(m_overlay->get_Mode(), Mode::kReady);
    EXPECT_EQ(Showings(), 2);
}
} // namespace ad_overlay_tests
