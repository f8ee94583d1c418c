#include "tools/player/AdsPilot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/flow/PressButton.h"
#include "game/level/AdPlacements.h"
#include "game/level/BannerAdController.h"
#include "game/level/MethodReference.h"
#include "game/level/RewardedAdOffer.h"
#include "game/level/SlideShowSequence.h"
#include "game/level/SnapshotCamera.h"
#include "game/level/UpdateCheck.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/PriceDialog.h"
#include "game/ui/RewardVideoDialog.h"
#include "platform/ads/TorvoAds.h"
#include "platform/runtime/ClassBuilder.h"

namespace ads_pilot
{
namespace TE = TorvoEngine;
namespace ta = ::ads::torvoads;

struct AdsPilot : TE::MonoBehaviour
{
    RewardVideoDialog* dialog;
    CurrencyCounter* counter;
    FlyingRewardCollector* collector;
    SnapshotCamera* snapshot;
    int32_t m_step;
    int32_t m_view; // the dialog's views: completed, then skipped
    int32_t m_balance;
    int32_t m_launched;
    int32_t m_lastOfferState;
    int32_t m_snapshotFrames;
    int32_t m_readyFrames;
    RewardedAdOffer* m_offer;
    // In the game's extras scene (samples/game.txt) also: the snapshot button, the price dialog, the
    // scene's update checker and the story slides' prefab; none of them in samples/ads.txt.
    PressButton* snapshotButton;
    PriceDialog* price;
    UpdateChecker* checker;
    TE::GameObject* storyPrefab;
    SlideShowSequence* m_show;
    TE::GameObject* m_story;
    int32_t m_extraFrames;
    int32_t m_cues;
    int32_t m_slides;
    int32_t m_checkerResult;
    int32_t m_extraStep; // 0 to 3 while the extras run, 4 once they are over
    bool m_held;         // stopped at a moment the run's last frame shows

    static constexpr float kFlashSeconds = 0.25f;
    static constexpr int32_t kReadyFrames = 20;
    static constexpr int32_t kSettleFrames = 60;
    static constexpr int32_t kBurstSeed = 133;
    static constexpr int kFinishes[2] = {ta::kFinishCompleted, ta::kFinishSkipped};
    static constexpr const char* kFinishNames[2] = {"completed", "skipped"};

    static std::string RewardId() { return rt::StringToUtf8(AdPlacements::get_RewardPlacementId()); }

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_lastOfferState = -1;
        m_checkerResult = -2;
    }

    // TORVO_GAME_FRAME names the moment the run stops at, so that its last frame shows it: "reward" (the
    // reward dialog's ready panel), "price" (the price dialog) or "slides" (the story's end: its last slide
    // and the continue button). The reward dialog's and the story's moments are held to the run's last
    // frame instead: quitting ends the ads session, which sends the dialog back to its unavailable panel,
    // and the frames drawn while the player stops would show the story moving on.
    void StopAt(const char* moment, bool hold = false)
    {
        const char* wanted = std::getenv("TORVO_GAME_FRAME");
        if (wanted == nullptr || std::strcmp(wanted, moment) != 0)
            return;
        std::printf("AdsPilot: %s the %s frame\n", hold ? "holding" : "stopping at", moment);
        if (hold)
            m_held = true;
        else
            TE::Application::Quit();
    }

    void PrintPlacements()
    {
        std::string ids;
        for (int32_t number = 1; number <= AdPlacements::kPlacementCount; ++number)
            ids += (number > 1 ? " " : "") + rt::StringToUtf8(AdPlacements::PlacementId(number));
        std::printf("AdsPilot: %d placements: %s\n", AdPlacements::kPlacementCount, ids.c_str());
        if (HasExtras())
        {
            const AdPlacements::Rect rect = AdPlacements::BannerRect(2048.0f, 1536.0f);
            std::printf("AdsPilot: banner rectangle for 2048 x 1536: %.4f %.4f %.4f %.4f\n", static_cast<double>(rect.x),
                        static_cast<double>(rect.y), static_cast<double>(rect.width), static_cast<double>(rect.height));
        }
        std::printf("AdsPilot: banner rectangle %.4f %.4f %.4f %.4f\n", static_cast<double>(BannerAdController::s_bannerX),
                    static_cast<double>(BannerAdController::s_bannerY),
                    static_cast<double>(BannerAdController::s_bannerWidth),
                    static_cast<double>(BannerAdController::s_bannerHeight));
    }

    // The dialog's views: the network gets a video, the ready panel's watch button is pressed through its
    // binding, the network ends the view; the balance and the coins launched show what it paid.
    void WatchThroughTheDialog()
    {
        if (m_step == 1 && dialog->m_state == 0)
        {
            std::printf("AdsPilot: dialog checking, amount %d; the network gets a video\n", dialog->m_rewardAmount);
            ta::TorvoAds::SetPlacementStateForTests(RewardId(), ta::kReady);
            m_step = 2;
            return;
        }
        // The ready panel stays up for a moment before the press (the frame checks show it).
        if (m_step == 2 && dialog->m_state == 2 && ++m_readyFrames > kReadyFrames)
        {
            if (m_view == 0)
            {
                StopAt("reward", true);
                if (m_held)
                    return;
            }
            m_readyFrames = 0;
            MethodReference* link = dialog->m_buttonLink->get_Target();
            std::printf("AdsPilot: dialog ready, watch bound to %s; pressing it\n",
                        link->m_methodName != nullptr ? rt::StringToUtf8(link->m_methodName).c_str() : "nothing");
            m_balance = GameProgress::GetBalance();
            m_launched = collector->m_launched;
            link->Invoke();
            m_step = 3;
            return;
        }
        if (m_step == 3 && AdPlacements::IsAnyAdShowing())
        {
            std::printf("AdsPilot: video showing, the network ends it %s\n", kFinishNames[m_view]);
            // The burst's directions are drawn at random: seeded, the checks' frames are the same each run.
            TE::Random::InitState(kBurstSeed);
            ta::TorvoAds::FinishForTests(RewardId(), kFinishes[m_view]);
            std::printf("AdsPilot: after the %s view balance +%d, %d coins launched, dialog %s\n",
                        kFinishNames[m_view], GameProgress::GetBalance() - m_balance,
                        collector->m_launched - m_launched,
                        dialog->get_gameObject()->get_activeSelf() ? "open" : "closed");
            m_step = 4;
            return;
        }
        if (m_step == 4 && collector->m_rewards == nullptr)
        {
            std::printf("AdsPilot: coins arrived %d, counter at %d\n", collector->m_arrivals, counter->m_value);
            if (++m_view < 2)
            {
                dialog->Open();
                m_step = 1;
            }
            else
                m_step = 5;
        }
    }

    // A rewarded offer of the same placement: inactive, checking, ready, watched, completed.
    void WatchAnOffer()
    {
        if (m_step == 5)
        {
            m_offer = rt::NewObject<RewardedAdOffer>(AdPlacements::get_RewardPlacementId());
            PrintOfferState();
            ta::TorvoAds::SetPlacementStateForTests(RewardId(), ta::kNotAvailable);
            m_offer->UpdateState();
            PrintOfferState();
            ta::TorvoAds::SetPlacementStateForTests(RewardId(), ta::kReady);
            PrintOfferState();
            m_balance = GameProgress::GetBalance();
            m_offer->Watch();
            m_step = 6;
            return;
        }
        if (m_step == 6 && AdPlacements::IsAnyAdShowing())
        {
            std::printf("AdsPilot: offer watching, game paused %s\n", GameTime::get_IsPaused() ? "yes" : "no");
            ta::TorvoAds::FinishForTests(RewardId(), ta::kFinishCompleted);
            PrintOfferState();
            std::printf("AdsPilot: after the offer's view game paused %s, balance +%d\n",
                        GameTime::get_IsPaused() ? "yes" : "no", GameProgress::GetBalance() - m_balance);
            m_offer->Dispose();
            GameTime::SetPaused(false); // the screen handles state 7
            m_step = 7;
        }
    }

    void PrintOfferState()
    {
        if (m_offer->get_State() == m_lastOfferState)
            return;
        m_lastOfferState = m_offer->get_State();
        std::printf("AdsPilot: offer state %d\n", m_lastOfferState);
    }

    // The camera's snapshot effect: switched on, it saves the frame, then flashes for its duration.
    void TakeSnapshot()
    {
        // The counter's arrival pop settles first: the snapshot then holds the still frame.
        if (m_step == 7 && ++m_snapshotFrames > kSettleFrames)
        {
            // The camera's image effect, added as a level camera carries it: off until switched on.
            snapshot = get_gameObject()->GetComponent<SnapshotCamera>();
            if (snapshot == nullptr)
                snapshot = get_gameObject()->AddComponent<SnapshotCamera>();
            snapshot->m_flashDuration = kFlashSeconds;
            if (TE::Object::op_Implicit(snapshotButton))
            {
                std::printf("AdsPilot: the snapshot button pressed\n");
                snapshotButton->get_Target()->Invoke();
            }
            else
                snapshot->set_enabled(true);
            snapshot->add_SnapshotFinished(rt::NewDelegate<SnapshotTakenHandler, &AdsPilot::OnSnapshotFinished>(this));
            m_snapshotFrames = 0;
            m_step = 8;
            return;
        }
        if (m_step == 8)
            ++m_snapshotFrames;
    }

    void OnSnapshotFinished()
    {
        std::printf("AdsPilot: snapshot %d finished after %d frames, flash %.2f s\n", snapshot->get_TakenCount(),
                    m_snapshotFrames, static_cast<double>(snapshot->m_flashDuration));
        m_step = 9;
    }

    // The update check's decision for a table of policy texts (the game's version is 1.0.0), then the
    // scene's checker asking the content service for the policy file.
    void CheckUpdates()
    {
        static const char* const kPolicies[] = {
            "{ enabled: true, latest_version: 1.0.0, minimum_version: 0.9.0, grace_hours: 48, minimum_os_0: 1.0.0 }",
            "{ enabled: true, latest_version: 1.2.0, minimum_version: 1.0.0, grace_hours: 48, minimum_os_0: 1.0.0 }",
            "{ enabled: true, latest_version: 2.0.0, minimum_version: 1.5.0, grace_hours: 48, minimum_os_0: 1.0.0 }",
            "{ enabled: true, latest_version: 2.0, minimum_version: 1.5.0, grace_hours: 48, minimum_os_0: 1.0.0 }",
            "} enabled: true, latest_version: 2.0.0, minimum_version: 1.5.0 {",
            "{ enabled: false, latest_version: 2.0.0, minimum_version: 1.5.0 }",
            "{ enabled: true, latest_version: 1.0.0, minimum_version: 0.9.0, grace_hours: 0, minimum_os_0: 1.0.0 }",
            "{ enabled: true, latest_version: 2.0.0, minimum_version: 1.5.0, grace_hours: 0, minimum_os_0: 1.0.0 }",
        };
        for (const char* policy : kPolicies)
            std::printf("AdsPilot: update policy \"%s\": state %d\n", policy,
                        UpdateCheck::Evaluate(rt::StringNew(policy)));
        UpdateCheck::Reset();
        if (TE::Object::op_Implicit(checker))
            checker->StartCheck(rt::NewDelegate<UpdateResultCallback, &AdsPilot::OnCheckerResult>(this));
        m_extraStep = 1;
    }

    void OnCheckerResult(int32_t result) { m_checkerResult = result; }

    void ShowPrice()
    {
        if (m_extraFrames == 0)
        {
            price->set_Mode(0);
            price->set_First(3);
            price->set_Second(5);
            price->set_Price(120);
            price->Open();
            std::printf("AdsPilot: price dialog open in mode %d, price \"%s\"\n", price->get_Mode(),
                        rt::StringToUtf8(TextOf(price->m_priceText)).c_str());
        }
        if (++m_extraFrames == kSettleFrames / 2)
            StopAt("price");
        if (m_extraFrames == kSettleFrames)
        {
            price->Close();
            std::printf("AdsPilot: price dialog closed, open %s\n", price->get_IsOpen() ? "yes" : "no");
            m_extraFrames = 0;
            m_extraStep = 3;
        }
    }

    static rt::String* TextOf(TE::TextMesh* mesh)
    {
        rt::String* text = TE::Object::op_Implicit(mesh) ? mesh->get_text() : nullptr;
        return text != nullptr ? text : rt::StringNew("");
    }

    // The story slides: their cues on the show's clock, each slide leaving, the continue button pressed.
    void WatchTheStory()
    {
        if (m_show == nullptr)
        {
            if (GameSession* session = Singleton<GameSession>::get_Instance(); !TE::Object::RtIsNull(session))
                session->m_mode = 4; // the story's mode: its text keys the seen value
            auto* story = rt::As<TE::GameObject>(TE::Object::Instantiate(storyPrefab));
            m_show = story->GetComponent<SlideShowSequence>();
            m_story = story;
            std::printf("AdsPilot: the story slides start, seen %d\n", SlideShowSequence::SeenValue());
            return;
        }
        ++m_extraFrames;
        if (m_show->m_cueIndex != m_cues)
        {
            m_cues = m_show->m_cueIndex;
            std::printf("AdsPilot: story cue %d played in update %d, clock %.2f s\n", m_cues, m_extraFrames,
                        static_cast<double>(m_show->m_clock));
        }
        if (m_show->m_slideIndex != m_slides)
        {
            m_slides = m_show->m_slideIndex;
            std::printf("AdsPilot: story slide %d done\n", m_slides);
        }
        if (TE::Object::op_Implicit(m_show->m_continueButton) && m_show->m_continueButton->get_activeSelf())
        {
            StopAt("slides", true);
            if (m_held)
                return;
            m_show->Continue();
            std::printf("AdsPilot: story continued after %d slides, seen %d; the story closes\n", m_slides,
                        SlideShowSequence::SeenValue());
            // Over: its last slide leaves the screen to the HUD the snapshot takes.
            TE::Object::Destroy(m_story);
            m_extraStep = 4;
        }
    }

    // The game's extras after the offer, before the snapshot (which then holds the scene's still frame).
    bool HasExtras()
    {
        return TE::Object::op_Implicit(price) || TE::Object::op_Implicit(checker) || TE::Object::op_Implicit(storyPrefab);
    }

    void RunTheExtras()
    {
        if (m_extraStep == 0)
            CheckUpdates();
        else if (m_extraStep == 1 && (!TE::Object::op_Implicit(checker) || m_checkerResult != -2))
        {
            if (TE::Object::op_Implicit(checker))
                std::printf("AdsPilot: the scene's update check answered %d\n", m_checkerResult);
            m_extraStep = 2;
        }
        else if (m_extraStep == 2)
        {
            if (TE::Object::op_Implicit(price))
                ShowPrice();
            else
                m_extraStep = 3;
        }
        else if (m_extraStep == 3)
        {
            if (TE::Object::op_Implicit(storyPrefab))
                WatchTheStory();
            else
                m_extraStep = 4;
        }
    }

    void Update()
    {
        if (m_held)
            return;
        if (!TE::Object::op_Implicit(dialog) || !TE::Object::op_Implicit(collector) || !TE::Object::op_Implicit(counter))
            return;
        if (m_step == 0)
        {
            if (!AdPlacements::get_IsInitialised())
                return;
            // The price dialog waits closed for its opener.
            if (TE::Object::op_Implicit(price))
                price->Close();
            PrintPlacements();
            m_step = 1;
        }
        if (m_step <= 4)
            WatchThroughTheDialog();
        else if (m_step <= 6)
            WatchAnOffer();
        else if (m_step == 7 && m_extraStep < 4 && HasExtras())
            RunTheExtras();
        else if (m_step <= 8)
            TakeSnapshot();
    }
};
} // namespace ads_pilot

void RegisterAdsPilot(rt::Image* image)
{
    using P = ads_pilot::AdsPilot;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TorvoEngine::MonoBehaviour>(image, "Demo", "AdsPilot",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, dialog)
        .TORVO_RT_FIELD(P, counter)
        .TORVO_RT_FIELD(P, collector)
        .TORVO_RT_FIELD(P, snapshot, H)
        .TORVO_RT_FIELD(P, m_step, H)
        .TORVO_RT_FIELD(P, m_view, H)
        .TORVO_RT_FIELD(P, m_balance, H)
        .TORVO_RT_FIELD(P, m_launched, H)
        .TORVO_RT_FIELD(P, m_lastOfferState, H)
        .TORVO_RT_FIELD(P, m_snapshotFrames, H)
        .TORVO_RT_FIELD(P, m_readyFrames, H)
        .TORVO_RT_FIELD(P, m_offer, H)
        .TORVO_RT_FIELD(P, snapshotButton)
        .TORVO_RT_FIELD(P, price)
        .TORVO_RT_FIELD(P, checker)
        .TORVO_RT_FIELD(P, storyPrefab)
        .TORVO_RT_FIELD(P, m_show, H)
        .TORVO_RT_FIELD(P, m_story, H)
        .TORVO_RT_FIELD(P, m_extraFrames, H)
        .TORVO_RT_FIELD(P, m_cues, H)
        .TORVO_RT_FIELD(P, m_slides, H)
        .TORVO_RT_FIELD(P, m_checkerResult, H)
        .TORVO_RT_FIELD(P, m_extraStep, H)
        .TORVO_RT_FIELD(P, m_held, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, OnSnapshotFinished)
        .TORVO_RT_METHOD(P, OnCheckerResult);
}
