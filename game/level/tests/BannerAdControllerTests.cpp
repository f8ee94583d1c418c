// The banner controller over the ads service of this machine: shown at once when allowed, pending until a
// dialog closes or the level reaches state 9 or 10, hidden again when the level resumes or a dialog opens,
// shown again on a ready report for the banner only,
// notifications 1, 3 and 4 (not 2) show it and close the blocking panel, hidden on disable; the playback
// of the last gameplay recording only with a ready client and an ended recording. The ads service's banner
// asks the network for its creative once per placement and keeps what the network delivers for it; the
// banner view makes the creative's texture once per delivery and frees the one it replaces.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/AdPlacements.h"
#include "game/level/BannerAdController.h"
#include "game/level/LevelManager.h"
#include "game/level/tests/AdsTestSupport.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/services/LocalAdsBannerView.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/DialogWindow.h"
#include "platform/ads/TestBanner.h"

namespace banner_ad_tests
{
namespace TE = TorvoEngine;

// Runs the banner controller against a real ads service and the network's test hooks, and judges
// it by the state the service reports for the banner placement: 1 while it is shown, 4 while it is
// not. Whether showing is allowed depends on static state, namely the open dialog and the current
// level, which the tests set directly before calling the controller's Enable, Update or
// notification by hand. SetUp and TearDown both clear that state so that no test inherits it. The
// last tests leave the controller's showing aside and check the banner view's textures, the
// playing video's picture and the playback of recordings.
class BannerAdTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Opened before the ads and closed after them in TearDown, so the placements are
        // registered and reset while these settings are available.
        m_store.Open(R"({"appVersion":"1.4.0","adsEnabled":true})");
        // Held by pointer so that a test can swap in a fresh service and network for each of its
        // cases.
        m_ads = std::make_unique<gametest::TestAds>();
        OnlineServicesManager::s_isStarted = true;
        DialogWindow::s_modalOpen = false;
        GameBehaviour::s_levelController = nullptr;
        m_banner = gametest::Create<BannerAdController>();
        // Starts inactive, so a test chooses the dialog, level and panel state first and then lets
        // Enable run the controller's first attempt to show.
        m_banner->get_gameObject()->SetActive(false);
    }
    void TearDown() override
    {
        DialogWindow::s_modalOpen = false;
        GameBehaviour::s_levelController = nullptr;
        OnlineServicesManager::s_isStarted = false;
        m_ads.reset();
        m_store.Close();
    }
    // Asks the service and not the controller, so a check sees whether the request really arrived
    // there.
    int32_t BannerState() { return m_ads->ads().getState(rt::StringToUtf8(AdPlacements::get_BannerPlacementId())); }
    void Enable()
    {
        // The object is active during both OnEnable and OnDisable: Enable activates it before the
        // call and Disable deactivates it after.
        m_banner->get_gameObject()->SetActive(true);
        m_banner->OnEnable();
    }
    void Disable()
    {
        m_banner->OnDisable();
        m_banner->get_gameObject()->SetActive(false);
    }

    gametest::LiveOpsProgress m_store;
    std::unique_ptr<gametest::TestAds> m_ads;
    BannerAdController* m_banner = nullptr;
};

TEST_F(BannerAdTest, OutsideALevelItShowsAtOnceAndHidesOnDisable)
{
    Enable();
    // No Update has run yet, so the showing must come from OnEnable itself and leave nothing
    // pending.
    EXPECT_EQ(BannerState(), 1);
    EXPECT_FALSE(m_banner->m_pending);
    Disable();
    EXPECT_EQ(BannerState(), 4);
}

TEST_F(BannerAdTest, InALevelItWaitsForStateNineOrTenAndForTheDialogToClose)
{
    auto* level = gametest::Create<LevelManager>();
    GameBehaviour::s_levelController = level;
    // State 2 is the control: the second Update must change nothing. For 10 and 9 the same Update
    // has to show the banner, and Disable hides it again so the next pass also starts from 4.
    for (int32_t state : {2, 10, 9})
    {
        level->m_gameState = 2;
        Enable();
        EXPECT_TRUE(m_banner->m_pending) << state;
        m_banner->Update();
        EXPECT_EQ(BannerState(), 4) << state;
        level->m_gameState = state;
        m_banner->Update();
        EXPECT_EQ(BannerState(), state == 2 ? 4 : 1) << state;
        Disable();
    }
    // With no level set, the open dialog is the only thing left that can hold the banner back.
    GameBehaviour::s_levelController = nullptr;
    DialogWindow::s_modalOpen = true;
    Enable();
    m_banner->Update();
    EXPECT_EQ(BannerState(), 4) << "a dialog is open";
    DialogWindow::s_modalOpen = false;
    m_banner->Update();
    EXPECT_EQ(BannerState(), 1);
}

// Once showing is no longer allowed the banner goes: it never stays over a running level or a dialog.
TEST_F(BannerAdTest, AShownBannerHidesWhenTheLevelResumesOrADialogOpensAndComesBackWithThePause)
{
    auto* level = gametest::Create<LevelManager>();
    GameBehaviour::s_levelController = level;
    level->m_gameState = 9;
    Enable();
    ASSERT_EQ(BannerState(), 1);
    // The steps run in order on one banner, each starting from the state the last one left, so
    // hiding and showing again are both tested more than once. In the third step the level stays
    // in state 9 and the dialog alone must hide the banner.
    const struct
    {
        const char* name;
        int32_t state;
        bool dialog;
        int32_t banner;
    } steps[] = {
        {"the run resumed", 2, false, 4},     {"paused again", 9, false, 1},
        {"a dialog over the pause", 9, true, 4}, {"the dialog closed", 9, false, 1},
        {"building resumed", 3, false, 4},
    };
    for (const auto& step : steps)
    {
        level->m_gameState = step.state;
        DialogWindow::s_modalOpen = step.dialog;
        // A single Update has to be enough for each change, in either direction.
        m_banner->Update();
        EXPECT_EQ(BannerState(), step.banner) << step.name;
    }
    Disable();
}

TEST_F(BannerAdTest, OnlyAReadyReportForTheBannerShowsItAgain)
{
    Enable();
    // Hidden through the service, behind the controller's back, so that a later state of 1 can
    // only come from a report. No Update is called in between.
    m_ads->ads().hide(rt::StringToUtf8(AdPlacements::get_BannerPlacementId()));
    for (int32_t kind : {1, 2})
        AdPlacements::OnAdStateReported(AdPlacements::get_BannerPlacementId(), kind);
    // The right kind for another placement. With the loop above, which sends the wrong kinds for
    // the banner, this shows that both the kind and the placement must match.
    AdPlacements::OnAdStateReported(AdPlacements::PlacementId(8), 3);
    EXPECT_EQ(BannerState(), 4);
    AdPlacements::OnAdStateReported(AdPlacements::get_BannerPlacementId(), 3);
    EXPECT_EQ(BannerState(), 1);
}

TEST_F(BannerAdTest, NotificationsOneThreeAndFourShowItAndCloseThePanelTwoDoesNeither)
{
    auto* panel = gametest::Create<DialogWindow>();
    m_banner->m_blockingPanel = panel;
    Enable();
    EXPECT_TRUE(m_banner->m_pending) << "the blocking panel is shown";
    // 2 comes first, while the banner is still pending, and must leave both it and the panel as
    // they are.
    for (int32_t value : {2, 1, 3, 4})
    {
        // Each pass needs the panel open and the banner hidden again, because the notification
        // before it may have closed the one and shown the other.
        panel->get_gameObject()->SetActive(true);
        m_ads->ads().hide(rt::StringToUtf8(AdPlacements::get_BannerPlacementId()));
        m_banner->OnStateNotification(value);
        EXPECT_EQ(BannerState(), value == 2 ? 4 : 1) << value;
        EXPECT_EQ(panel->get_gameObject()->get_activeSelf(), value == 2) << value;
    }
}
TEST_F(BannerAdTest, AShownBannerAsksForItsCreativeOnceAndKeepsWhatTheNetworkDelivers)
{
    namespace network = ::ads::torvoads;
    const std::string banner = rt::StringToUtf8(AdPlacements::get_BannerPlacementId());
    const struct
    {
        const char* name;
        double testSeconds; // the network's test mode (0: off)
        bool delivered;     // a creative arrives by the test hook after the showing
        int32_t versions;   // deliveries the shown banner carries
    } cases[] = {
        {"test mode: the test banner at once", 1.0, false, 1},
        {"no test mode: nothing by itself", 0.0, false, 0},
        {"no test mode: the hook's creative", 0.0, true, 1},
        {"test mode and a later creative", 1.0, true, 2},
    };
    for (const auto& c : cases)
    {
        // The new service is built before the old one is destroyed. The old destructor finds
        // another service installed and leaves it there, but still resets the network, so the test
        // mode has to be set after this line.
        m_ads = std::make_unique<gametest::TestAds>();
        network::TorvoAds::SetTestAds(c.testSeconds);
        Enable();
        if (c.delivered)
            network::TorvoAds::CreativeForTests(banner, "image/png", {1, 2, 3});
        // Hiding and showing again gives the second showing counted below, while the number of
        // requests must stay at 1.
        Disable();
        Enable();
        EXPECT_EQ(network::TorvoAds::BannerRequests(), 1) << c.name << ": once, not at each showing";
        const auto shown = m_ads->ads().shownBanners();
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].showing, 2) << c.name;
        // The version counts deliveries. In the last case the test banner arrives with the first
        // showing as 1 and the hook's creative makes it 2; with neither it stays 0 and the
        // creative is null. The hook's three bytes are no PNG, so the service keeps them without
        // decoding.
        EXPECT_EQ(shown[0].creativeVersion, c.versions) << c.name;
        EXPECT_EQ(shown[0].creative != nullptr, c.versions > 0) << c.name;
        // Only the first case ends with the network's own test banner as its latest creative, so
        // only there are the bytes known.
        if (c.versions == 1 && !c.delivered)
        {
            EXPECT_EQ(*shown[0].creative, network::TestBannerPng()) << c.name;
        }
        Disable();
        EXPECT_TRUE(m_ads->ads().shownBanners().empty()) << c.name;
    }
}

// The creatives decode into textures of the test engine.
class BannerViewTest : public BannerAdTest
{
protected:
    void SetUp() override
    {
        BannerAdTest::SetUp();
        // From here a texture's life shows in its native pointer: creating sets it and destroying
        // clears it, so a test can ask whether a texture it still points to was freed.
        gametest::InstallFakeTextureNatives();
    }
};

TEST_F(BannerViewTest, ItMakesATextureOncePerCreativeAndFreesTheOneItReplaces)
{
    auto* view = gametest::Create<LocalAdsBannerView>();
    view->Awake();
    rt::String* id = AdPlacements::get_BannerPlacementId();
    const std::vector<uint8_t> png = ::ads::torvoads::TestBannerPng();
    TE::Texture2D* first = view->TextureFor(id, &png, 1);
    ASSERT_TRUE(TE::Object::op_Implicit(first));
    EXPECT_EQ(view->TextureFor(id, &png, 1), first) << "the same delivery keeps its texture";
    // The same bytes under a new version must give a new texture: the version decides, not the
    // content.
    TE::Texture2D* second = view->TextureFor(id, &png, 2);
    ASSERT_TRUE(TE::Object::op_Implicit(second));
    EXPECT_NE(second, first);
    EXPECT_FALSE(TE::Object::op_Implicit(first)) << "the replaced texture is freed";
    // Four bytes are long enough for the fake decoder's length check, so it is the signature that
    // fails. The texture of version 2 must be freed all the same, though nothing takes its place.
    const std::vector<uint8_t> damaged{1, 2, 3, 4};
    EXPECT_EQ(view->TextureFor(id, &damaged, 3), nullptr) << "a creative that does not decode shows nothing";
    EXPECT_FALSE(TE::Object::op_Implicit(second));
    EXPECT_EQ(view->TextureFor(id, nullptr, 3), nullptr);
    EXPECT_EQ(view->TextureFor(rt::StringNew("other"), nullptr, 0), nullptr)
        << "a placement with no creative";
}

// A test video shows the network's picture of it over the screen while it plays, and none once it ended; a
// video without a picture, and a picture for no video playing, show nothing.
TEST_F(BannerViewTest, ATestVideoShowsItsPictureUntilItEnds)
{
    namespace network = ::ads::torvoads;
    // The reward placement is used here, as the picture belongs to a video that is played and not
    // to a banner.
    rt::String* id = AdPlacements::get_RewardPlacementId();
    const std::string placement = rt::StringToUtf8(id);
    const struct
    {
        const char* name;
        double testSeconds;
        int32_t finish; // how the view ends
    } cases[] = {
        {"completed", 1.0, network::kFinishCompleted},
        {"skipped", 1.0, network::kFinishSkipped},
        {"a network's own video", 0.0, network::kFinishCompleted},
    };
    for (const auto& c : cases)
    try
    {
        m_ads = std::make_unique<gametest::TestAds>();
        m_ads->ads().startSession();
        network::TorvoAds::SetTestAds(c.testSeconds);
        // Without test mode the network has no video of its own accord, so the hook has to make
        // one ready before show can succeed. The other two cases must manage without it.
        if (c.testSeconds <= 0.0)
            m_ads->SetVideo(placement, true);
        ASSERT_TRUE(m_ads->ads().show(placement)) << c.name;
        // Describes a video only if it has a picture: in the third case show has succeeded and the
        // video plays, yet the placement is empty.
        const game::LocalAds::PlayingVideo playing = m_ads->ads().playingVideo();
        if (c.testSeconds <= 0.0)
        {
            EXPECT_TRUE(playing.placement.empty()) << c.name << ": no picture came";
        }
        else
        {
            EXPECT_EQ(playing.placement, placement) << c.name;
            ASSERT_NE(playing.picture, nullptr) << c.name;
            EXPECT_EQ(*playing.picture, network::TestVideoPng()) << c.name;
            // The view takes banners and video pictures through the same call, so this makes sure
            // the two test images differ and the check above proves something.
            EXPECT_NE(*playing.picture, network::TestBannerPng()) << c.name;
            auto* view = gametest::Create<LocalAdsBannerView>();
            view->Awake();
            TE::Texture2D* texture = view->TextureFor(id, playing.picture, playing.pictureVersion);
            EXPECT_TRUE(TE::Object::op_Implicit(texture)) << c.name << ": the picture decodes";
        }
        network::TorvoAds::FinishForTests(placement, c.finish);
        EXPECT_TRUE(m_ads->ads().playingVideo().placement.empty())
            << c.name << ": the picture goes with the video";
        // A picture that arrives after the end must not bring the video back, even though it is
        // for the placement that has just played.
        network::TorvoAds::CreativeForTests(placement, "image/png", network::TestVideoPng());
        EXPECT_TRUE(m_ads->ads().playingVideo().placement.empty()) << c.name << ": no video plays";
    }
    catch (const rt::ManagedException& e)
    {
        // Names the case in the message. The failure leaves the test, so the cases after it do not
        // run.
        FAIL() << c.name << ": " << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
    }
}

TEST_F(BannerAdTest, TheLastRecordingPlaysBackOnlyWithAReadyClientAndAnEndedRecording)
{
    const struct
    {
        const char* name;
        bool supported;
        bool recorded; // a recording started and stopped
        bool recordingNow;
        bool played;
    } cases[] = {
        {"no client support", false, true, false, false},
        {"nothing recorded yet", true, false, false, false},
        {"an ended recording", true, true, false, true},
        {"a recording running", true, true, true, false},
    };
    for (const auto& c : cases)
    {
        // Support is on while the recording is made and takes the case's value only just before
        // the playback. The first case therefore does have an ended recording, and the missing
        // support alone must stop it.
        ReplayRecording::s_supported = true;
        ReplayRecording::s_recording = false;
        ReplayRecording::s_paused = false;
        ReplayRecording::s_hasLastRecording = false;
        ReplayRecording::s_playbacks = 0;
        if (c.recorded)
        {
            ReplayRecording::Start();
            ReplayRecording::Stop();
        }
        // Starts a second recording after the ended one, so the last case has something to play
        // and is refused only because a recording is running.
        if (c.recordingNow)
            ReplayRecording::Start();
        ReplayRecording::s_supported = c.supported;
        EXPECT_EQ(BannerAdController::PlayLastRecording(), c.played) << c.name;
        // The counter shows that a playback really started or did not, which the returned value
        // alone would not prove.
        EXPECT_EQ(ReplayRecording::s_playbacks, c.played ? 1 : 0) << c.name;
    }
    // These statics outlive the test, so they are put back to idle, which is also the starting
    // point for the last check.
    ReplayRecording::s_supported = false;
    ReplayRecording::s_recording = false;
    ReplayRecording::s_hasLastRecording = false;
    ReplayRecording::s_playbacks = 0;
    ReplayRecording::Stop();
    EXPECT_FALSE(ReplayRecording::s_hasLastRecording) << "stopping while idle ends no recording";
}
} // namespace banner_ad_tests
