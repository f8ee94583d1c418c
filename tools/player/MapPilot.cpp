#include "tools/player/MapPilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameProgress.h"
#include "game/level/AdPlacements.h"
#include "game/liveops/VideoRewardTimer.h"
#include "game/scenery/PartBox.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ads/TorvoAds.h"
#include "platform/runtime/lib/Time.h"

namespace
{
namespace TE = TorvoEngine;

struct MapPilot : TE::MonoBehaviour
{
    VideoCooldownLabel* label;
    PartBox* box;
    VideoRewardButton* button;
    int32_t m_step;
    rt::String* m_shown;
    int32_t m_balance;
    int32_t m_view; // the rewarded views after the cooldown: skipped, failed, completed

    // The rewarded-video network's finish states of the three views, with their names (the completed one
    // last: its reward starts the cooldown again).
    static constexpr int kFinishes[3] = {::ads::torvoads::kFinishSkipped, ::ads::torvoads::kFinishError,
                                         ::ads::torvoads::kFinishCompleted};
    static constexpr const char* kFinishNames[3] = {"skipped", "failed", "completed"};

    // After the cooldown: the network gets a video for the rewarded placement (its test hook), the
    // button is pressed once the timer has it, the view plays in the ads service and the network ends it
    // as the step says; the balance shows what each view granted.
    void WatchVideos(VideoRewardTimer* timer)
    {
        const std::string placement = rt::StringToUtf8(AdPlacements::get_RewardPlacementId());
        if (m_step == 4)
        {
            ::ads::torvoads::TorvoAds::SetPlacementStateForTests(placement, ::ads::torvoads::kReady);
            m_step = 5;
            return;
        }
        if (m_step == 5 && timer->get_IsVideoAvailable() && TE::Object::op_Implicit(button))
        {
            std::printf("MapPilot: video ready, pressing the button\n");
            m_balance = GameProgress::GetBalance();
            button->Press();
            m_step = 6;
            return;
        }
        if (m_step == 6 && AdPlacements::IsAnyAdShowing())
        {
            std::printf("MapPilot: video showing, the network ends it %s\n", kFinishNames[m_view]);
            ::ads::torvoads::TorvoAds::FinishForTests(placement, kFinishes[m_view]);
            // The network tells of one end only: a second one is no view.
            ::ads::torvoads::TorvoAds::FinishForTests(placement, kFinishes[m_view]);
            std::printf("MapPilot: after the %s view balance +%d\n", kFinishNames[m_view],
                        GameProgress::GetBalance() - m_balance);
            ++m_view;
            m_step = m_view < 3 ? 4 : 7;
            return;
        }
        // The completed view's watch time is the server's answer: the cooldown starts again with it.
        if (m_step == 7 && timer->get_IsCoolingDown())
        {
            std::printf("MapPilot: cooling down again, %.0f s left\n", static_cast<double>(timer->get_SecondsLeft()));
            m_step = 8;
        }
    }

    void Ctor() { MonoBehaviour::Ctor(); }
    void Update()
    {
        VideoRewardTimer* timer = Singleton<VideoRewardTimer>::get_Instance();
        if (TE::Object::RtIsNull(timer))
            return;
        if (m_step == 0 && timer->get_IsInitialised())
        {
            std::printf("MapPilot: timer initialised, cooling down %s, reward %d\n",
                        timer->get_IsCoolingDown() ? "yes" : "no", timer->get_RewardAmount());
            // A video watched 10 s before the cooldown ends, as the debug screen stores one.
            const int64_t now = rt::DateTime::get_UtcNow().ToUnixSeconds();
            VideoRewardTimer::SetVideoWatchTime(static_cast<int32_t>(now - timer->m_cooldownSeconds + 10));
            timer->RequestServerTime();
            m_step = 1;
            return;
        }
        if (m_step == 1 && timer->get_IsCoolingDown())
        {
            std::printf("MapPilot: cooling down, %.0f s left\n", static_cast<double>(timer->get_SecondsLeft()));
            if (TE::Object::op_Implicit(label))
                label->get_gameObject()->SetActive(true);
            m_step = 2;
            return;
        }
        if (m_step < 2 || !TE::Object::op_Implicit(label))
            return;
        if (label->m_text != nullptr && label->m_text != m_shown)
        {
            m_shown = label->m_text;
            std::printf("MapPilot: label %s\n", rt::StringToUtf8(m_shown).c_str());
            if (m_step == 2 && rt::StringToUtf8(m_shown) == "5" && TE::Object::op_Implicit(box))
            {
                const int32_t before = GameProgress::GetBalance();
                box->Collect();
                std::printf("MapPilot: part box collected during the cooldown, reward %d, balance +%d\n",
                            box->m_granted, GameProgress::GetBalance() - before);
                m_step = 3;
            }
        }
        if (m_step >= 2 && m_step < 4 && !label->get_gameObject()->get_activeSelf())
        {
            std::printf("MapPilot: label hidden, cooling down %s\n", timer->get_IsCoolingDown() ? "yes" : "no");
            m_step = 4;
            return;
        }
        if (m_step >= 4)
            WatchVideos(timer);
    }
};
} // namespace

void RegisterMapPilot(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<MapPilot, TE::MonoBehaviour>(image, "Demo", "MapPilot",
                                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("label", &MapPilot::label)
        .field("box", &MapPilot::box)
        .field("button", &MapPilot::button)
        .field("m_step", &MapPilot::m_step, P)
        .field("m_shown", &MapPilot::m_shown, P)
        .field("m_balance", &MapPilot::m_balance, P)
        .field("m_view", &MapPilot::m_view, P)
        .constructor<&MapPilot::Ctor>()
        .method<&MapPilot::Update>("Update");
}
