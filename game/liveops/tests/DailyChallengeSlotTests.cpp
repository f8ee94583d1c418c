// The daily-challenge slot card: a revealed slot shows its level at once without a video request; a
// locked slot shows the loading view until a video is ready, then the watch button; the video of this
// card reveals its slot (by an ad), a video shown for another card does not; a completed slot shows
// nothing; the dots stop when the card is disabled.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "game/audio/InternetReachability.h"
#include "game/level/RewardedVideoRequest.h"
#include "game/liveops/DailyChallengeSlot.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/ui/DailyChallengeScreen.h"
#include "game/level/tests/AdsTestSupport.h"
#include <memory>

namespace
{
namespace TE = TorvoEngine;

// Each test builds cards over one shared set of three locked challenges and one screen, then
// drives by hand the answers that would come later: the connectivity check, the availability of a
// video and its state changes.
class DailyChallengeSlotTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        m_ads = std::make_unique<gametest::TestAds>();
        // These statics outlive a single test, so they are cleared both before and after each one;
        // a request or popup left from an earlier test would otherwise be seen by the next card.
        RewardedVideoRequest::s_live = nullptr;
        DailyChallengeSlot::s_firstPopup = nullptr;
        DailyChallengeSlot::s_secondPopup = nullptr;
        Singleton<InternetReachability>::s_instance = nullptr;
        m_daily = gametest::Create<DailyChallenge>();
        m_daily->m_initialized = true;
        m_daily->m_challenges = rt::NewArray<ChallengeInfo>(3);
        // The three records share a name and differ only in level index, 0 to 2. They start
        // neither revealed nor completed, and a test sets the flags it needs.
        for (int32_t i = 0; i < 3; ++i)
            m_daily->m_challenges->Data()[i] = ChallengeInfo::Make(rt::StringNew("E0L0"), 0, i);
        Singleton<DailyChallenge>::s_instance = m_daily;
        m_screen = gametest::Create<DailyChallengeScreen>();
    }
    void TearDown() override
    {
        m_ads.reset();
        RewardedVideoRequest::s_live = nullptr;
        DailyChallengeSlot::s_firstPopup = nullptr;
        DailyChallengeSlot::s_secondPopup = nullptr;
        Singleton<InternetReachability>::s_instance = nullptr;
        m_store.Close();
    }
    // Gives a fresh game object for a card's part; the screen component on it serves only to
    // create it.
    static TE::GameObject* Part() { return gametest::Create<DailyChallengeScreen>()->get_gameObject(); }
    // The parts, the slot and the screen must be set before Awake and the connectivity answer,
    // because the answer makes the card choose which part to show.
    DailyChallengeSlot* Card(int32_t slot)
    {
        auto* card = gametest::Create<DailyChallengeSlot>();
        card->m_slot = slot;
        card->m_watchButton = Part();
        card->m_placeholder = Part();
        card->m_playButton = Part();
        card->m_loadingView = Part();
        card->m_screen = m_screen;
        card->Awake();
        card->OnConnectionChecked(true); // the connectivity check's answer
        return card;
    }
    static bool Shown(TE::GameObject* object) { return gametest::NativeOf(object)->active; }
    // Changes only what the ad source reports; the tests then call UpdateVideoState to make a card
    // look again.
    void VideoAvailable(bool available) { m_ads->SetVideo(RewardedVideoRequest::kRewardPlacement, available); }

    std::unique_ptr<gametest::TestAds> m_ads;
    gametest::LiveOpsProgress m_store;
    DailyChallenge* m_daily = nullptr;
    DailyChallengeScreen* m_screen = nullptr;
};

TEST_F(DailyChallengeSlotTest, ARevealedSlotShowsItsLevelWithoutAVideo)
{
    // The flag is written straight into the array and not to the store, so the saved flag checked
    // below can only come from the card itself.
    m_daily->m_challenges->Data()[1].revealed = true;
    m_screen->SetReady();
    DailyChallengeSlot* card = Card(1);
    EXPECT_EQ(card->m_videoRequest, nullptr) << "no video request";
    EXPECT_TRUE(Shown(card->m_playButton));
    EXPECT_FALSE(Shown(card->m_watchButton));
    EXPECT_TRUE(DailyChallenge::LoadChallenge(1).revealed) << "saved revealed";
    // Before the screen is ready, the play button waits for it.
    m_daily->m_challenges->Data()[2].revealed = true;
    auto* waiting = gametest::Create<DailyChallengeScreen>();
    // This card has no watch button, placeholder or loading view and skips Awake: the revealed
    // path has to work with the play button alone.
    auto* late = gametest::Create<DailyChallengeSlot>();
    late->m_slot = 2;
    late->m_playButton = Part();
    late->m_screen = waiting;
    late->OnConnectionChecked(true);
    EXPECT_FALSE(Shown(late->m_playButton));
    // The screen tells the waiting card that it is ready; the card is not asked again by the test.
    waiting->SetReady();
    EXPECT_TRUE(Shown(late->m_playButton));
}

TEST_F(DailyChallengeSlotTest, ALockedSlotIsRevealedByItsOwnVideo)
{
    VideoAvailable(false);
    DailyChallengeSlot* card = Card(0);
    // A second locked card is alive throughout, to show that one card's reward does not reach
    // another.
    DailyChallengeSlot* other = Card(2);
    ASSERT_NE(card->m_videoRequest, nullptr);
    EXPECT_TRUE(Shown(card->m_loadingView)) << "no video yet";
    EXPECT_FALSE(Shown(card->m_watchButton));
    EXPECT_TRUE(card->m_videoLoading);
    VideoAvailable(true);
    card->UpdateVideoState();
    other->UpdateVideoState();
    EXPECT_TRUE(Shown(card->m_watchButton));
    EXPECT_FALSE(Shown(card->m_loadingView));
    // The press only records the wish for a video. The connectivity answer that follows starts it,
    // and only then is the watch button hidden.
    card->OnWatchPressed();
    EXPECT_TRUE(card->m_videoRequested);
    card->m_videoRequest->OnConnection(true); // the connectivity check before the video
    EXPECT_FALSE(Shown(card->m_watchButton)) << "the video is showing";
    // Kept before the reward is raised, so that the check below looks at the very request the
    // other card held at that moment.
    RewardedVideoRequest* otherRequest = other->m_videoRequest;
    // The call carries a placement and a state but no card, so the requests must work out for
    // themselves which of them showed the video.
    RewardedVideoRequest::RaiseState(rt::StringNew(RewardedVideoRequest::kRewardPlacement), 6); // rewarded
    EXPECT_TRUE(m_daily->IsRevealed(0));
    EXPECT_TRUE(DailyChallenge::LoadChallenge(0).revealedByAd);
    EXPECT_FALSE(m_daily->IsRevealed(2)) << "the other card's slot stays locked";
    EXPECT_FALSE(otherRequest->get_IsDisposed());
    // The request that earned the reward is used up and disposed, while the other card's request
    // stays alive for its own slot.
    EXPECT_TRUE(card->m_videoRequest->get_IsDisposed());
}

TEST_F(DailyChallengeSlotTest, ACompletedSlotShowsNothingAndTheDotsStopWhenDisabled)
{
    // The slot is completed but not revealed, so completion alone is enough to hide all four
    // parts.
    m_daily->m_challenges->Data()[0].completed = true;
    DailyChallengeSlot* card = Card(0);
    for (TE::GameObject* part : {card->m_watchButton, card->m_placeholder, card->m_playButton, card->m_loadingView})
        EXPECT_FALSE(Shown(part));
    // This card has no parts, label or screen, so enabling it must cope with null fields.
    auto* fresh = gametest::Create<DailyChallengeSlot>();
    fresh->m_slot = 1;
    fresh->OnEnable(); // asks the connectivity check and starts the dots
    EXPECT_TRUE(fresh->m_checkPending);
    EXPECT_TRUE(fresh->m_dotsRunning == false) << "no dots label: the dots end at once";
    fresh->OnDisable();
    EXPECT_FALSE(fresh->m_dotsRunning);
    // The first check was never answered and is still pending across the disable, so enabling
    // again must not start a second one.
    fresh->OnEnable();
    EXPECT_TRUE(fresh->m_checkPending) << "a pending check is not asked again";
}
} // namespace
