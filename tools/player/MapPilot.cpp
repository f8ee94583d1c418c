#include "tools/player/MapPilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameProgress.h"
#include "game/liveops/VideoRewardTimer.h"
#include "game/scenery/PartBox.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Time.h"

namespace
{
namespace TE = TorvoEngine;

struct MapPilot : TE::MonoBehaviour
{
    VideoCooldownLabel* label;
    PartBox* box;
    int32_t m_step;
    rt::String* m_shown;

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
        }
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
        .field("m_step", &MapPilot::m_step, P)
        .field("m_shown", &MapPilot::m_shown, P)
        .constructor<&MapPilot::Ctor>()
        .method<&MapPilot::Update>("Update");
}
