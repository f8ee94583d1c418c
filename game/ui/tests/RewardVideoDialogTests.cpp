// The reward video dialog over the ad placements and the ads service of this machine: the amount from the
// remote settings (missing: 0 and unavailable, read again on the next opening), the check, the ready
// panel with the watch button bound, a completed view that pays the amount once and closes, other codes
// that pay nothing (code 2 keeps the state), events of another placement ignored, ten seconds of game time
// without a video; the paid coins fly from the dialog into the currency display.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/ConfigData.h"
#include "game/flow/PressButton.h"
#include "game/level/AdPlacements.h"
#include "game/level/MethodReference.h"
#include "game/level/RewardedVideoRequest.h"
#include "game/level/goals/tests/GoalTestSupport.h"
#include "game/level/tests/AdsTestSupport.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/RewardVideoDialog.h"

namespace reward_video_dialog_tests
{
namespace TE = TorvoEngine;

// Every test starts from a dialog wired by hand instead of from a prefab, and then plays the
// outside world itself: it calls the connectivity answers on the dialog and sends ad reports
// through AdPlacements. The dialog states seen here are 0 checking, 1 unavailable, 2 ready, 3
// result received and 4 dismissed, with kWatchingState while a video runs if the dialog has a
// watching panel.
class RewardVideoDialogTest : public testing::Test
{
protected:
    // Wires the dialog but does not start it, so a test can still change the amount or add panels
    // before it calls Start, which is where the amount is first read. The watching and result
    // panels stay unset here; without them a result closes the dialog at once.
    void SetUp() override
    {
        m_store.Open();
        m_ads = std::make_unique<gametest::TestAds>();
        SetAmount("25");
        m_dialog = gametest::Create<RewardVideoDialog>();
        gametest::Place(m_dialog, "RewardVideo", nullptr);
        m_dialog->m_checkingPanel = Child("Checking");
        m_dialog->m_unavailablePanel = Child("Unavailable");
        m_dialog->m_readyPanel = Child("Ready");
        auto* button = gametest::Create<PressButton>();
        gametest::Place(button, "Watch", m_dialog);
        button->m_buttonEnabled = true;
        // The reference starts without a method name, so Bound() is false until the dialog puts
        // its watch handler there.
        button->m_action = rt::NewObject<MethodReference>();
        m_dialog->m_buttonLink = button;
        m_dialog->m_buttonObject = button->get_gameObject();
    }
    void TearDown() override
    {
        // The instance pointer is static and would otherwise carry the counter made by
        // MakeCurrencyCounter into the next test.
        CurrencyCounter::s_instance = nullptr;
        gametest::PutBackBodies();
        // The dialog goes first, while the ads and the store still exist; those two are then
        // released in the reverse order of SetUp.
        m_dialog->OnDestroy();
        m_ads.reset();
        m_store.Close();
    }
    // Replaces the whole settings table, so nothing of an earlier amount remains. A null text
    // leaves the table empty, which is the missing section; an empty text is a different case, a
    // section whose value is there but blank.
    static void SetAmount(const char* text)
    {
        GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        if (text == nullptr)
            return;
        auto* section = rt::NewObject<ConfigData>(rt::StringNew(RewardVideoDialog::kSettingsSection),
                                                  static_cast<rt::Hashtable*>(nullptr));
        // Key and text go into two separate lists, so they must be added in step: here both land
        // at index 0.
        section->m_keys->Add(rt::StringNew(RewardVideoDialog::kAmountKey));
        section->m_values->Add(rt::StringNew(text));
        GameConfiguration::s_sections->Add(rt::StringNew(RewardVideoDialog::kSettingsSection), section);
    }
    // The DialogWindow component is only a carrier: the panel fields take game objects, and this
    // yields a named one below the dialog.
    TE::GameObject* Child(const char* name)
    {
        auto* child = gametest::Create<DialogWindow>();
        gametest::Place(child, name, m_dialog);
        return child->get_gameObject();
    }
    // Reads the flag of this one object and not that of its parents, so a panel can count as shown
    // while its dialog is inactive.
    static bool Shown(TE::GameObject* object) { return gametest::NativeOf(object)->active; }
    // True only if the button's target names the watch handler; a target that names no method
    // counts as unbound.
    bool Bound()
    {
        MethodReference* link = m_dialog->m_buttonLink->get_Target();
        return link->m_methodName != nullptr && rt::StringToUtf8(link->m_methodName) == RewardVideoDialog::kWatchHandler;
    }
    // Reports the end of a view without any video having played, which lets a test send arbitrary
    // codes. The default placement is the dialog's own.
    void Result(int32_t code, rt::String* placement = AdPlacements::get_RewardPlacementId())
    {
        AdPlacements::OnAdResultReported(placement, code, nullptr);
    }

    // The HUD's currency display with its flying-coin collector, the coins' prefab and target.
    FlyingRewardCollector* MakeCurrencyCounter()
    {
        // The midpoint makes each random draw repeatable: a range of -1 to 1 gives 0.
        gametest::ReplaceBody<TE::icall::Id::Random_Range>([](float low, float high) -> float
                                                           { return 0.5f * (low + high); });
        // Every transform reads as unscaled and writes to the scale are dropped, so scaling cannot
        // affect the coins' flight.
        gametest::ReplaceBody<TE::icall::Id::Transform_INTERNAL_get_localScale>(
            [](TE::Transform*, TE::Vector3* out) {
                *out = TE::Vector3{1.0f, 1.0f, 1.0f};
            });
        gametest::ReplaceBody<TE::icall::Id::Transform_INTERNAL_set_localScale>(
            [](TE::Transform*, TE::Vector3*) {});
        auto* counter = gametest::Create<CurrencyCounter>();
        // The collector is a second component on the counter's own game object, not an object of
        // its own.
        auto* collector = static_cast<FlyingRewardCollector*>(
            gametest::AddSibling(counter, rt::ClassOf<FlyingRewardCollector>()));
        collector->m_rewardPrefab = gametest::Create<gametest::Plain>()->get_gameObject();
        auto* target = gametest::Create<gametest::Plain>();
        gametest::NativeOf(target->get_gameObject())->position = {0.0f, 10.0f, 0.0f};
        collector->m_target = target->get_transform();
        // No scene load runs Awake here, so both are called by hand before the collector is linked
        // as the counter's fly-in.
        collector->Awake();
        counter->Awake();
        counter->m_flyIn = collector;
        return collector;
    }

    void Burst();

    gametest::LiveOpsProgress m_store;
    // Held by pointer so that TearDown can end the ads layer at a chosen moment, after the dialog
    // and before the store.
    std::unique_ptr<gametest::TestAds> m_ads;
    RewardVideoDialog* m_dialog = nullptr;
};

// The text has to be a number as a whole: "12x" gives -1 and not 12, and 99999999999 gives -1
// because it exceeds the int32 limit of 2147483647. A negative number such as "-3" is still a
// valid reading and comes back unchanged.
TEST_F(RewardVideoDialogTest, AmountTextsThatAreNoIntReadAsUnknown)
{
    const struct
    {
        const char* text;
        int32_t amount;
    } cases[] = {{"25", 25}, {"0", 0}, {"-3", -3}, {"", -1}, {"12x", -1}, {"x", -1}, {nullptr, -1},
                 {"99999999999", -1}};
    for (const auto& c : cases)
    {
        SetAmount(c.text);
        EXPECT_EQ(RewardVideoDialog::ReadRewardAmount(), c.amount) << (c.text ? c.text : "no section");
    }
}

TEST_F(RewardVideoDialogTest, AReadyVideoIsWatchedAndACompletedViewPaysOnceAndCloses)
{
    m_dialog->Start();
    EXPECT_EQ(m_dialog->m_state, 0);
    EXPECT_TRUE(Shown(m_dialog->m_checkingPanel));
    // A good connection alone does not make the dialog ready; the state moves to 2 once the
    // placement has a video as well.
    m_dialog->OnConnectionChecked(true);
    m_ads->SetVideo(AdPlacements::get_RewardPlacementId(), true); // the ads layer's ready event
    EXPECT_EQ(m_dialog->m_state, 2);
    EXPECT_TRUE(Shown(m_dialog->m_readyPanel));
    EXPECT_FALSE(Shown(m_dialog->m_checkingPanel));
    EXPECT_TRUE(Bound());
    // Payments are checked as a difference, so the test does not depend on the balance the store
    // opens with.
    const int32_t before = GameProgress::GetBalance();
    m_dialog->OnConnectionForShow(true); // the watch button's connectivity answer
    EXPECT_TRUE(AdPlacements::IsAnyAdShowing());
    m_ads->Finish(RewardedVideoRequest::kRewardPlacement, ::ads::torvoads::kFinishCompleted);
    EXPECT_EQ(GameProgress::GetBalance() - before, 25);
    EXPECT_EQ(m_dialog->m_state, 4) << "claimed, then dismissed by its close";
    EXPECT_FALSE(m_dialog->get_gameObject()->get_activeSelf());
    // A second completed report for the same placement reaches a dialog in state 4 and must not
    // add another 25.
    Result(1);
    EXPECT_EQ(GameProgress::GetBalance() - before, 25) << "a closed dialog pays once";
}

// With its watching and result panels the dialog says what happens: the video's showing is the watching
// panel (never "no video"), whatever the network reports of the placement meanwhile; the view's end is the
// result panel with the coins paid and the balance (or that nothing was paid), and the dialog stays open
// on it until closed; a later state report leaves it.
TEST_F(RewardVideoDialogTest, WithItsPanelsTheDialogShowsTheVideoPlayingAndThenSaysWhatItPaid)
{
    // Keeps each text set on a mesh in the test's own record of that mesh, which the text lambda
    // below reads back.
    gametest::ReplaceBody<TE::icall::Id::TextMesh_set_text>(
        [](TE::TextMesh* m, rt::String* t) { goal_tests::MeshOf(m).text = rt::StringToUtf8(t); });
    // Setting these panels before Start is what selects the longer course: the dialog stops in the
    // watching state and then in state 3, instead of closing itself with the result.
    m_dialog->m_watchingPanel = Child("Watching");
    m_dialog->m_resultPanel = Child("Result");
    m_dialog->m_resultText = gametest::Create<TE::TextMesh>();
    m_dialog->m_balanceText = gametest::Create<TE::TextMesh>();
    const auto text = [](TE::TextMesh* mesh) { return goal_tests::MeshOf(mesh).text; };
    const struct
    {
        int finish;
        int32_t paid;
        std::string line;
    } cases[] = {{::ads::torvoads::kFinishCompleted, 25, "+25 coins!"},
                 {::ads::torvoads::kFinishSkipped, 0, RewardVideoDialog::kSkippedText}};
    // Start runs once for both cases. The second round reopens a dialog that the first one left in
    // state 4, so it also shows that OnOpened brings a closed dialog back to checking.
    m_dialog->Start();
    for (const auto& c : cases)
    {
        m_dialog->get_gameObject()->SetActive(true);
        m_dialog->OnOpened();
        m_dialog->OnConnectionChecked(true);
        m_ads->SetVideo(AdPlacements::get_RewardPlacementId(), true);
        ASSERT_EQ(m_dialog->m_state, 2) << c.finish;
        const int32_t before = GameProgress::GetBalance();
        m_dialog->OnConnectionForShow(true);
        EXPECT_EQ(m_dialog->m_state, RewardVideoDialog::kWatchingState) << c.finish;
        EXPECT_TRUE(Shown(m_dialog->m_watchingPanel)) << c.finish;
        EXPECT_FALSE(Shown(m_dialog->m_unavailablePanel)) << "a video playing is no missing video";
        // The 4 is a placement state, not a dialog state or a result code; the three numberings
        // are separate. While the video plays, such a report must not move the dialog to its
        // unavailable panel.
        AdPlacements::OnAdStateReported(AdPlacements::get_RewardPlacementId(), 4);
        EXPECT_EQ(m_dialog->m_state, RewardVideoDialog::kWatchingState) << "the network loads the next one";
        m_ads->Finish(RewardedVideoRequest::kRewardPlacement, c.finish);
        EXPECT_EQ(GameProgress::GetBalance() - before, c.paid) << c.finish;
        EXPECT_EQ(m_dialog->m_state, 3) << c.finish;
        EXPECT_TRUE(m_dialog->get_gameObject()->get_activeSelf()) << "open on its result";
        EXPECT_TRUE(Shown(m_dialog->m_resultPanel)) << c.finish;
        EXPECT_FALSE(Shown(m_dialog->m_watchingPanel)) << c.finish;
        EXPECT_FALSE(Shown(m_dialog->m_unavailablePanel)) << c.finish;
        EXPECT_EQ(text(m_dialog->m_resultText), c.line);
        // The line shows the whole balance after the payment, not the amount paid, so it is also
        // filled in when the view was skipped.
        EXPECT_EQ(text(m_dialog->m_balanceText), "You have " + std::to_string(GameProgress::GetBalance()) + " coins");
        AdPlacements::OnAdStateReported(AdPlacements::get_RewardPlacementId(), 4);
        EXPECT_TRUE(Shown(m_dialog->m_resultPanel)) << "the result stays until the dialog closes";
        m_dialog->Close();
        EXPECT_EQ(m_dialog->m_state, 4);
    }
}

// The steps live in Burst so that a managed exception thrown anywhere in them fails the test with
// its class and message.
TEST_F(RewardVideoDialogTest, ACompletedViewBurstsTheAmountOfCoinsFromTheDialogASkippedOneNone)
{
    try
    {
        Burst();
    }
    catch (const rt::ManagedException& e)
    {
        FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
    }
}

// Runs the skipped view before the completed one: the launch count must still be 0 after the
// first, so the 25 at the end can only come from the second.
void RewardVideoDialogTest::Burst()
{
    FlyingRewardCollector* collector = MakeCurrencyCounter();
    m_dialog->Start();
    // Jumps straight to ready, past the connection check and the wait for a video; the amount of
    // 25 was already read by Start.
    m_dialog->SetState(2, true);
    m_dialog->m_closed = nullptr; // stays open for the second view
    m_dialog->m_closedHandler = nullptr;
    Result(0);
    EXPECT_EQ(collector->m_launched, 0) << "a skipped view bursts nothing";
    // The skipped view has deactivated the dialog's object and left the ready state, so both are
    // restored before the next result.
    m_dialog->get_gameObject()->SetActive(true);
    m_dialog->SetState(2, true);
    Result(1);
    EXPECT_EQ(collector->m_launched, 25) << "one coin per paid unit, all at once (delay and interval 0)";
    // An assertion that fails here leaves only Burst, which is enough to keep the next line from
    // using a null list.
    ASSERT_NE(collector->m_rewards, nullptr);
    // No frame passes between the result and this check, so no coin can have landed and all 25 are
    // still listed.
    EXPECT_EQ(collector->m_rewards->get_Count(), 25) << "in flight from the dialog (a missing source launches none)";
}

TEST_F(RewardVideoDialogTest, OtherCodesPayNothingAndStillCloseCodeTwoKeepsTheState)
{
    m_dialog->Start();
    // Each round sets the ready state again because codes 0 and 3 leave the dialog in 3. Code 2
    // also hides the dialog, yet its state stays 2.
    for (int32_t code : {0, 3, 2})
    {
        m_dialog->get_gameObject()->SetActive(true);
        m_dialog->SetState(2, true);
        m_dialog->m_closedHandler = nullptr; // the closing handler would move the state on
        m_dialog->m_closed = nullptr;
        const int32_t before = GameProgress::GetBalance();
        Result(code);
        EXPECT_EQ(GameProgress::GetBalance(), before) << code;
        EXPECT_EQ(m_dialog->m_state, code == 2 ? 2 : 3) << code;
        EXPECT_FALSE(m_dialog->get_gameObject()->get_activeSelf()) << code;
    }
}

// The amount is read on every opening, not just in Start. Reopening with the section still missing
// stays in 1; once "30" is there, the next opening takes it and goes back to 0, where the
// connection and the video still have to be checked.
TEST_F(RewardVideoDialogTest, WithoutTheAmountItIsUnavailableAndReadsAgainWhenOpened)
{
    SetAmount(nullptr);
    m_dialog->Start();
    EXPECT_EQ(m_dialog->m_state, 1);
    EXPECT_TRUE(Shown(m_dialog->m_unavailablePanel));
    EXPECT_FALSE(Bound());
    m_dialog->OnOpened();
    EXPECT_EQ(m_dialog->m_state, 1) << "still no amount";
    SetAmount("30");
    m_dialog->OnOpened();
    EXPECT_EQ(m_dialog->m_rewardAmount, 30);
    EXPECT_EQ(m_dialog->m_state, 0) << "checking again";
}

TEST_F(RewardVideoDialogTest, EventsOfAnotherPlacementAndEventsAfterDismissingAreIgnored)
{
    m_dialog->Start();
    // State 3 for a foreign placement must leave the dialog checking, and the completed result
    // below must not close it.
    AdPlacements::OnAdStateReported(AdPlacements::PlacementId(8), 3);
    EXPECT_EQ(m_dialog->m_state, 0);
    Result(1, AdPlacements::PlacementId(8));
    EXPECT_TRUE(m_dialog->get_gameObject()->get_activeSelf());
    m_dialog->OnDismissed();
    EXPECT_EQ(m_dialog->m_state, 4);
    // The same state 3, now for the dialog's own placement, comes too late: state 4 is not left
    // because of a report.
    AdPlacements::OnAdStateReported(AdPlacements::get_RewardPlacementId(), 3);
    EXPECT_EQ(m_dialog->m_state, 4);
}

// Twenty steps of 0.5 s make exactly 10 s, with no rounding since 0.5 is exact in binary, and at
// that point the dialog must still wait. Two more steps bring it to 11 s, by which time it must
// have given up; which of the two does it is left open.
TEST_F(RewardVideoDialogTest, TenSecondsOfGameTimeWithoutAVideoMakeItUnavailable)
{
    gametest::Engine().deltaTime = 0.5f;
    m_dialog->Start();
    m_dialog->OnConnectionChecked(true);
    for (int i = 0; i < 20; ++i)
        gametest::StepCoroutines();
    EXPECT_EQ(m_dialog->m_state, 0) << "10 s: still waiting";
    gametest::StepCoroutines();
    gametest::StepCoroutines();
    EXPECT_EQ(m_dialog->m_state, 1);
}
TEST_F(RewardVideoDialogTest, AVideoReadyBeforeTheCheckShowsTheReadyPanelWithoutAReadyEvent)
{
    // The network has had the video since before the dialog opened: no ready event comes.
    ::ads::torvoads::TorvoAds::SetPlacementStateForTests(rt::StringToUtf8(AdPlacements::get_RewardPlacementId()),
                                                         ::ads::torvoads::kReady, false);
    m_dialog->Start();
    m_dialog->OnConnectionChecked(true);
    // One step of the waiting coroutine is enough, because the dialog has to ask for the
    // placement's state itself instead of relying on an event.
    gametest::StepCoroutines();
    EXPECT_EQ(m_dialog->m_state, 2);
    EXPECT_TRUE(Shown(m_dialog->m_readyPanel));
    EXPECT_TRUE(Bound());
}
} // namespace reward_video_dialog_tests
