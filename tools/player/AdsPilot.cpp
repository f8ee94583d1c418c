#include "tools/player/AdsPilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameTime.h"
#include "game/flow/PressButton.h"
#include "game/level/AdPlacements.h"
#include "game/level/BannerAdController.h"
#include "game/level/MethodReference.h"
#include "game/level/RewardedAdOffer.h"
#include "game/level/SnapshotCamera.h"
#include "game/ui/AnimatedCounter.h"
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
    }

    void PrintPlacements()
    {
        std::string ids;
        for (int32_t number = 1; number <= AdPlacements::kPlacementCount; ++number)
            ids += (number > 1 ? " " : "") + rt::StringToUtf8(AdPlacements::PlacementId(number));
        std::printf("AdsPilot: %d placements: %s\n", AdPlacements::kPlacementCount, ids.c_str());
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
            snapshot = get_gameObject()->AddComponent<SnapshotCamera>();
            snapshot->m_flashDuration = kFlashSeconds;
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

    void Update()
    {
        if (!TE::Object::op_Implicit(dialog) || !TE::Object::op_Implicit(collector) || !TE::Object::op_Implicit(counter))
            return;
        if (m_step == 0)
        {
            if (!AdPlacements::get_IsInitialised())
                return;
            PrintPlacements();
            m_step = 1;
        }
        if (m_step <= 4)
            WatchThroughTheDialog();
        else if (m_step <= 6)
            WatchAnOffer();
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
        .field("dialog", &P::dialog)
        .field("counter", &P::counter)
        .field("collector", &P::collector)
        .field("snapshot", &P::snapshot, H)
        .field("m_step", &P::m_step, H)
        .field("m_view", &P::m_view, H)
        .field("m_balance", &P::m_balance, H)
        .field("m_launched", &P::m_launched, H)
        .field("m_lastOfferState", &P::m_lastOfferState, H)
        .field("m_snapshotFrames", &P::m_snapshotFrames, H)
        .field("m_readyFrames", &P::m_readyFrames, H)
        .field("m_offer", &P::m_offer, H)
        .constructor<&P::Ctor>()
        .method<&P::Update>("Update")
        .method<&P::OnSnapshotFinished>("OnSnapshotFinished");
}
