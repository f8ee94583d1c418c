// The full-screen ad: its layout (a texture larger than the screen shrinks to fit, then 768 / screen
// height), the close button kept on screen, the modes that allow it, the impression with UI event 52, a
// tap ignored in the first half second and then reported as a click, and the close with the placement
// hidden and UI event 53; the closed ad's image destroyed, so a later mode change does not show it again.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameSession.h"
#include "game/level/AdState.h"
#include "game/services/Ads.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/menus/FullScreenAdView.h"

namespace full_screen_ad_tests
{
namespace TE = TorvoEngine;

// One text per recorded call, with the placement and, for a tracked event, its code. Comparing the
// whole list checks the order as well as the absence of further calls.
std::vector<std::string> g_calls;
std::vector<int32_t> g_uiEvents;
void OnUi(UICommandEvent event)
{
    g_uiEvents.push_back(event.command);
}

// An ads service that writes down what it is asked.
class RecordingAds : public game::Ads
{
public:
    void startSession() override {}
    void addPlacement(const std::string&) override {}
    void addPlacementWithRenderer(const std::string&, Renderer) override {}
    void setPlacementRectNormalized(const std::string&, float, float, float, float) override {}
    // Each placement counts as ready at once, so no test has to wait for an ad to load.
    int32_t getState(const std::string&) override { return kReady; }
    // Not recorded. A list holding just a track entry therefore says nothing about show, only that
    // there was no hide and no click.
    bool show(const std::string&) override { return true; }
    void hide(const std::string& placement) override { g_calls.push_back("hide " + placement); }
    void setHandler(StateHandler) override {}
    void setResultHandler(ResultHandler) override {}
    void handleClick(const std::string& placement) override { g_calls.push_back("click " + placement); }
    void trackEvent(const std::string& placement, int32_t code, const std::string&) override
    {
        g_calls.push_back("track " + placement + " " + std::to_string(code));
    }
};

// The scale is the shrink factor times 768 / screen height. A 1024 wide texture on a 768 wide
// screen shrinks by 0.75, and 0.75 * 0.75 gives 0.5625. The 512 texture is not enlarged and keeps
// 768 / 1024 = 0.75. The 2668 wide one shrinks by 0.5, then 0.5 * 1.024 = 0.512.
TEST(FullScreenAdViewTest, ALargerTextureShrinksToFitAndTheCloseButtonStaysOnScreen)
{
    struct Case
    {
        float sw, sh, tw, th, scale;
    };
    const Case cases[] = {
        {768, 1024, 1024, 1024, 0.75f * 768.0f / 1024.0f},
        {768, 1024, 512, 512, 768.0f / 1024.0f},
        {1024, 768, 1024, 768, 1.0f},
        {1334, 750, 2668, 750, 0.5f * 768.0f / 750.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(FullScreenAdView::ComputeLayout(c.sw, c.sh, c.tw, c.th).scale, c.scale)
            << c.tw << " on " << c.sw;
    }
    const FullScreenAdLayout centred = FullScreenAdView::ComputeLayout(768, 1024, 512, 512);
    // The corner is half the screen plus half the centred texture: 384 + 256 = 640 across and 512
    // + 256 = 768 up.
    EXPECT_EQ(centred.cornerX, 640.0f);
    EXPECT_EQ(centred.cornerY, 768.0f);
    // Positions are held between 0 and a limit for each axis, here 6.1 and 8.6 on a 768 by 1024
    // screen. The depth is not clamped but replaced: the input 3 becomes -80.
    const TE::Vector3 far = FullScreenAdView::ClampCloseButton(TE::Vector3{50.0f, 50.0f, 3.0f}, 768, 1024);
    EXPECT_FLOAT_EQ(far.x, 6.1f);
    EXPECT_FLOAT_EQ(far.y, 8.6f);
    EXPECT_EQ(far.z, -80.0f);
    const TE::Vector3 low = FullScreenAdView::ClampCloseButton(TE::Vector3{-2.0f, -1.0f, 0.0f}, 768, 1024);
    EXPECT_EQ(low.x, 0.0f);
    EXPECT_EQ(low.y, 0.0f);
}

class FullScreenAdShowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_calls.clear();
        g_uiEvents.clear();
        // The service is a member of the fixture, so TearDown unsets it before the fixture is
        // destroyed.
        OnlineServicesManager::SetAds(&m_ads);
        m_session = gametest::Create<GameSession>();
        Singleton<GameSession>::s_instance = m_session;
        m_view = gametest::Create<FullScreenAdView>();
        // This name is the placement that shows up in the recorded calls. The texture stays null
        // unless a test sets one, so showing an ad by hand does not depend on an image.
        AdState::s_currentAd = rt::StringNew("interstitial");
        AdState::s_adTexture = nullptr;
        EventManager::AddListener<UICommandEvent>(
            rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &OnUi>());
    }
    void TearDown() override
    {
        // A new delegate around the same function is passed here, so removal relies on delegates
        // comparing by their target, not by object.
        EventManager::RemoveListener<UICommandEvent>(
            rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &OnUi>());
        OnlineServicesManager::SetAds(nullptr);
        AdState::s_currentAd = nullptr;
        AdState::s_adTexture = nullptr;
        Singleton<GameSession>::s_instance = nullptr;
    }
    RecordingAds m_ads;
    GameSession* m_session = nullptr;
    FullScreenAdView* m_view = nullptr;
};

TEST_F(FullScreenAdShowTest, OnlyModesThreeEightAndNineAllowTheAdWithoutTheTitle)
{
    // Runs past the allowed modes on both sides, so a range check such as 3 to 9 would fail at 4.
    for (int32_t mode = 0; mode <= 12; ++mode)
    {
        m_session->m_mode = mode;
        EXPECT_EQ(FullScreenAdView::CanShowAd(), mode == 3 || mode == 8 || mode == 9) << mode;
    }
    // ShowAd asks the same rule itself: in a mode that does not allow the ad it neither tracks nor
    // sends an event.
    m_session->m_mode = 2;
    m_view->ShowAd();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(g_uiEvents.empty());
}

TEST_F(FullScreenAdShowTest, ShowingTracksAndSendsFiftyTwoATapWaitsHalfASecondClosingSendsFiftyThree)
{
    m_session->m_mode = 3;
    // Switched off first, so the active state below must come from ShowAd.
    m_view->get_gameObject()->SetActive(false);
    m_view->ShowAd();
    EXPECT_TRUE(m_view->get_gameObject()->get_activeSelf());
    EXPECT_EQ(g_calls, std::vector<std::string>{"track interstitial 0"});
    EXPECT_EQ(g_uiEvents, std::vector<int32_t>{52});
    for (int i = 0; i < 20; ++i) // 0.4 s
        gametest::AdvanceFrame();
    // At 20 ms a frame only 0.4 seconds have passed, so this tap is dropped and the ad stays up.
    // Ten more frames make 0.6 seconds, past the half-second limit.
    m_view->OnTap();
    EXPECT_TRUE(m_view->get_gameObject()->get_activeSelf());
    for (int i = 0; i < 10; ++i)
        gametest::AdvanceFrame();
    m_view->OnTap();
    // The tap reports the click and switches the view off. Hiding the placement and sending event
    // 53 are left to OnClosed, which still has to follow.
    EXPECT_FALSE(m_view->get_gameObject()->get_activeSelf());
    EXPECT_EQ(g_calls.back(), "click interstitial");
    m_view->OnClosed();
    EXPECT_EQ(g_calls.back(), "hide interstitial");
    EXPECT_EQ(g_uiEvents, (std::vector<int32_t>{52, 53}));
}
// The image's engine side: one material per renderer, its main texture, the unloads asked for.
std::map<gametest::NativeObject*, TE::Material*> g_materials;
// Keyed by the native object, not by the wrapper, so two wrappers of one material find the same
// texture.
std::map<gametest::NativeObject*, TE::Texture*> g_mainTextures;
int g_unloads = 0;

TEST_F(FullScreenAdShowTest, TheClosedAdsImageIsDestroyedAndTheNextModeChangeDoesNotShowItAgain)
{
    using TE::icall::Id;
    g_materials.clear();
    g_mainTextures.clear();
    g_unloads = 0;
    gametest::ReplaceBody<Id::Renderer_get_sharedMaterial>(
        [](TE::Renderer* r) -> TE::Material*
        {
            // The material is made at the first read and kept in the map by reference. Later reads
            // return the same one, so a texture set through it is still there.
            TE::Material*& m = g_materials[gametest::NativeOf(r)];
            if (m == nullptr)
                m = static_cast<TE::Material*>(gametest::CreateAsset(rt::ClassOf<TE::Material>(), "Ad"));
            return m;
        });
    // Each property name gets the same id, and the texture bodies ignore it, which is enough while
    // a material has a single texture.
    gametest::ReplaceBody<Id::Shader_PropertyToID>([](rt::String*) -> int32_t { return 1; });
    // A material without a texture yields null, because the map's index operator adds an empty
    // entry.
    gametest::ReplaceBody<Id::Material_GetTexture>([](TE::Material* m, int32_t) -> TE::Texture*
                                                   { return g_mainTextures[gametest::NativeOf(m)]; });
    gametest::ReplaceBody<Id::Material_SetTexture>([](TE::Material* m, int32_t, TE::Texture* t)
                                                   { g_mainTextures[gametest::NativeOf(m)] = t; });
    // Counts the call and returns null for the operation, so the caller gets nothing to wait on.
    gametest::ReplaceBody<Id::Resources_UnloadUnusedAssets>([]() -> TE::AsyncOperation*
                                                            { return ++g_unloads, nullptr; });
    auto* image = rt::NewObject<TE::GameObject>(rt::StringNew(FullScreenAdView::kImageName));
    // The image hangs under the view, with its renderer, before Awake runs, so it is there when
    // the view puts the texture on it.
    image->get_transform()->set_parent(m_view->get_transform());
    image->AddComponent<TE::Renderer>();
    // Set before Awake, so the view finds a waiting ad and starts showing it by itself, without a
    // ShowAd call from the test.
    AdState::s_adTexture =
        static_cast<TE::Texture2D*>(gametest::CreateAsset(rt::ClassOf<TE::Texture2D>(), "interstitial"));
    m_session->m_mode = 3;
    m_view->Awake(); // the ad is there: its image goes on the quad and it shows after the frame
    gametest::StepCoroutines();
    gametest::StepCoroutines();
    ASSERT_EQ(g_calls, std::vector<std::string>{"track interstitial 0"});
    ASSERT_TRUE(m_view->get_gameObject()->get_activeSelf());
    // Closed without a tap, so the recorded calls contain no click.
    m_view->OnClosed();
    // The wrapper may still be referenced; the conversion to bool reports whether the engine
    // object behind it is alive.
    EXPECT_FALSE(TE::Object::op_Implicit(AdState::GetAdTexture())) << "the closed ad's image is destroyed";
    EXPECT_EQ(g_unloads, 1);
    EXPECT_FALSE(m_view->get_gameObject()->get_activeSelf());
    // A mode that allows ads comes again: the closed ad stays closed.
    m_view->OnGameModeEvent(CurrentModeEvent{3});
    // The same two steps that brought the ad up after Awake, so a second showing would have had
    // time to appear.
    gametest::StepCoroutines();
    gametest::StepCoroutines();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"track interstitial 0", "hide interstitial"}));
    EXPECT_FALSE(m_view->get_gameObject()->get_activeSelf());
    m_view->OnDestroy();
}
} // namespace full_screen_ad_tests
