// The rewarded-video offer on the game's test engine: a ready video shows the ready look, the offer
// button plays it and the reward comes once; no video shows the unavailable panel whose button opens the
// companion; while waiting both buttons call nothing; closing goes back to waiting and opening checks
// again; the loading dots cycle and a stop at the first text hides them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/text/Text.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/level/PropStateSwitch.h"
#include "game/ui/TextMeshHelper.h"
#include "game/vehicle/screens/VideoOfferDialog.h"

namespace video_offer_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// Runs a VideoOfferDialog through starting, pressing, closing and reopening, and reads the outcome
// from native active flags, button bindings and recorded texts. The fixture builds the dialog by
// hand, and the static list in PropStateSwitch stands for the videos that can be played. A test
// fills or empties that list with Available before StartDialog, because the dialog picks its panel
// while it starts. Plays are counted in PropStateSwitch::s_shown and rewards in g_rewards, so a
// press that plays can be told from one that pays out.
int g_rewards = 0;
// The reward delegate takes this function as a template argument, so the function has no fixture
// to write to and counts in a global.
void Rewarded()
{
    ++g_rewards;
}
// Latest text per native game object; look-ups must go through NativeOf of the text's game object,
// not of the text component.
std::map<gametest::NativeObject*, std::string> g_texts;

class VideoOffer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_rewards = 0;
        g_texts.clear();
        // These statics outlive a test, so each one starts from a zero count and a list of its
        // own.
        PropStateSwitch::s_shown = 0;
        PropStateSwitch::s_availablePlacements = rt::NewObject<rt::List<rt::String*>>();
        GameBehaviour::s_gameData = nullptr;
        gametest::RecordTexts(g_texts, gametest::TextKey::GameObject);
        m_dialog = gametest::Create<VideoOfferDialog>();
        gametest::Place(m_dialog, "VideoOffer", nullptr);
        m_dialog->m_offerPanel = Child("Offer")->get_gameObject();
        m_dialog->m_unavailablePanel = Child("Unavailable")->get_gameObject();
        m_dialog->m_offerButton = Button("OfferButton");
        m_dialog->m_unavailableButton = Button("UnavailableButton");
        m_dialog->m_readyMark = Child("Ready");
        m_dialog->m_progressText = gametest::Create<TE::TextMesh>();
        gametest::Place(m_dialog->m_progressText, "Dots", m_dialog);
        m_companion = gametest::Create<DialogWindow>();
        m_dialog->m_onRewarded = rt::NewDelegate<GameAction, &Rewarded>();
    }
    void TearDown() override
    {
        PropStateSwitch::s_availablePlacements = nullptr;
        PropStateSwitch::s_shown = 0;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    TE::Component* Child(const char* name)
    {
        auto* child = gametest::Create<DialogWindow>();
        gametest::Place(child, name, m_dialog);
        return child;
    }
    PressButton* Button(const char* name)
    {
        auto* button = gametest::Create<PressButton>();
        gametest::Place(button, name, m_dialog);
        // The button starts enabled with an empty MethodReference, so a method name found later
        // was put there by the dialog.
        button->m_buttonEnabled = true;
        button->m_action = rt::NewObject<MethodReference>();
        return button;
    }
    void Available(bool on)
    {
        PropStateSwitch::s_availablePlacements->Clear();
        if (on)
            PropStateSwitch::s_availablePlacements->Add(rt::StringNew(VideoOfferDialog::kPlacement));
    }
    static bool Shown(TE::GameObject* object) { return gametest::NativeOf(object)->active; }
    // A waiting button has a null method name, so that is tested before the conversion; the names
    // are then compared by content.
    static bool Calls(PressButton* button, const char* method)
    {
        MethodReference* binding = button->get_Target();
        return binding->m_methodName != nullptr && rt::StringToUtf8(binding->m_methodName) == method;
    }
    void StartDialog()
    {
        m_dialog->Start();
        // Assigned after Start, so the tests' own companion is the one in place when a button is
        // pressed.
        m_dialog->m_companion = m_companion;
    }

    VideoOfferDialog* m_dialog = nullptr;
    DialogWindow* m_companion = nullptr;
};

TEST_F(VideoOffer, AReadyVideoIsPlayedByTheOfferButtonAndRewardsOnce)
{
    Available(true);
    StartDialog();
    EXPECT_TRUE(Shown(m_dialog->m_offerPanel));
    EXPECT_FALSE(Shown(m_dialog->m_unavailablePanel));
    EXPECT_TRUE(Shown(m_dialog->m_readyMark->get_gameObject()));
    EXPECT_TRUE(Calls(m_dialog->m_offerButton, VideoOfferDialog::kActionMethod));
    m_dialog->m_offerButton->Activate();
    EXPECT_EQ(PropStateSwitch::s_shown, 1);
    EXPECT_EQ(g_rewards, 1);
    // Calls the handler directly, past the button and its binding, so the count staying at 1
    // depends on the dialog itself.
    m_dialog->OnActionPressed();
    EXPECT_EQ(g_rewards, 1) << "a watched video is not shown again";
}

TEST_F(VideoOffer, NoVideoShowsTheUnavailablePanelWhoseButtonOpensTheCompanion)
{
    Available(false);
    StartDialog();
    EXPECT_TRUE(Shown(m_dialog->m_unavailablePanel));
    EXPECT_FALSE(Shown(m_dialog->m_offerPanel));
    // Both buttons bind the same method; the dialog's state decides whether a press plays the
    // video or opens the companion.
    ASSERT_TRUE(Calls(m_dialog->m_unavailableButton, VideoOfferDialog::kActionMethod));
    m_dialog->m_unavailableButton->Activate();
    EXPECT_TRUE(m_companion->m_isOpen);
    EXPECT_EQ(PropStateSwitch::s_shown, 0);
    EXPECT_EQ(g_rewards, 0);
}

TEST_F(VideoOffer, ClosingWaitsWithDeadButtonsAndOpeningChecksAgain)
{
    Available(true);
    StartDialog();
    m_dialog->Close();
    EXPECT_TRUE(m_dialog->m_loading);
    EXPECT_FALSE(Shown(m_dialog->m_readyMark->get_gameObject()));
    EXPECT_EQ(m_dialog->m_offerButton->get_Target()->m_methodName, nullptr);
    EXPECT_EQ(m_dialog->m_unavailableButton->get_Target()->m_methodName, nullptr);
    // The video is still listed here, so the zero play count below comes from the missing binding
    // and not from a missing video.
    EXPECT_EQ(m_dialog->m_offerButton->Activate(), nullptr);
    EXPECT_EQ(PropStateSwitch::s_shown, 0);

    // Changed while the dialog is closed: the unavailable panel can only appear if Open asks again
    // instead of keeping the earlier answer.
    Available(false);
    m_dialog->Open();
    EXPECT_FALSE(m_dialog->m_loading);
    EXPECT_TRUE(Shown(m_dialog->m_unavailablePanel));
}

TEST_F(VideoOffer, StartingWritesTheDialogsLocalisedTextsFirst)
{
    Available(true);
    auto* title = gametest::Create<TE::TextMesh>();
    gametest::Place(title, "Title", m_dialog);
    // Must be filled before StartDialog, since the texts are written during Start.
    m_dialog->m_localisedTexts = rt::NewArray<TextKeyPair*>(1);
    (*m_dialog->m_localisedTexts)[0] = rt::NewObject<TextKeyPair>();
    (*m_dialog->m_localisedTexts)[0]->key = rt::StringNew("video_offer_title");
    (*m_dialog->m_localisedTexts)[0]->textMesh = title;
    StartDialog();
    EXPECT_EQ(g_texts[gametest::NativeOf(title->get_gameObject())], "video_offer_title")
        << "a text without a helper shows its key";
    EXPECT_TRUE(Shown(m_dialog->m_offerPanel));
}

TEST_F(VideoOffer, TheDotsCycleWhileLoadingAndHideWhenStoppedAtTheFirst)
{
    rt::IEnumerator* dots = m_dialog->AnimateProgress();
    TE::GameObject* text = m_dialog->m_progressText->get_gameObject();
    // Start is not called in this test, so the flag is set by hand and each MoveNext stands for
    // one tick.
    m_dialog->m_loading = true;
    std::vector<std::string> shown;
    for (int tick = 0; tick < 5; ++tick)
    {
        ASSERT_TRUE(dots->MoveNext());
        shown.push_back(g_texts[gametest::NativeOf(text)]);
    }
    // The empty text comes only once: after three dots the cycle returns to one dot, so the fifth
    // tick leaves the second text showing.
    EXPECT_EQ(shown, (std::vector<std::string>{"", ".", "..", "...", "."}));
    m_dialog->m_loading = false;
    EXPECT_FALSE(dots->MoveNext());
    EXPECT_TRUE(Shown(text)) << "stopped at the second text: left showing";

    // A new enumerator begins at the empty text again. The object is still active from the first
    // run, so finding it hidden below is this run's doing.
    rt::IEnumerator* again = m_dialog->AnimateProgress();
    m_dialog->m_loading = true;
    ASSERT_TRUE(again->MoveNext());
    m_dialog->m_loading = false;
    EXPECT_FALSE(again->MoveNext());
    EXPECT_FALSE(Shown(text)) << "stopped at the first text: hidden";
}
} // namespace video_offer_tests
