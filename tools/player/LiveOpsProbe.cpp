#include "tools/player/LiveOpsProbe.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/DailyChallengeSlot.h"
#include "game/liveops/RewardBox.h"
#include "game/liveops/SessionTimerManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
struct LiveOpsProbe : TorvoEngine::MonoBehaviour
{
    static inline bool s_shown = false;

    void Update()
    {
        DailyChallenge* daily = DailyChallenge::get_Instance();
        if (s_shown || daily == nullptr || !daily->IsInitialized())
            return;
        // The cards fill in once their connectivity check has answered.
        DailyChallengeSlot* cards[3] = {};
        for (int32_t i = 0; i < 3; ++i)
        {
            TorvoEngine::GameObject* object =
                TorvoEngine::GameObject::Find(rt::StringNew(("Card " + std::to_string(i + 1)).c_str()));
            cards[i] = object != nullptr ? object->GetComponent<DailyChallengeSlot>() : nullptr;
            if (cards[i] != nullptr && !cards[i]->m_subscribed)
                return;
        }
        s_shown = true;
        SessionTimerManager* timers = SessionTimerManager::get_Instance();
        std::printf("LiveOpsProbe: server time synced at session time %.0f, timers loaded %s\n",
                    timers->get_SyncSessionTime(), timers->get_TimersLoaded() ? "yes" : "no");
        std::printf("LiveOpsProbe: day timer %s\n",
                    timers->HasTimer(RT_STR(DailyChallenge::kDayTimer)) ? "running" : "missing");
        for (int32_t slot = 0; slot < daily->SetCount(); ++slot)
        {
            const ChallengeInfo& card = daily->Slot(slot);
            const int32_t type = daily->GetChallengeType(slot);
            std::string preview;
            rt::List<PairValue<int32_t, int32_t>*>* previews = RewardBox::GetPreviews(type);
            for (int32_t i = 0; i < previews->get_Count(); ++i)
                preview += " (" + std::to_string(previews->get_Item(i)->m_first) + ", " +
                           std::to_string(previews->get_Item(i)->m_second) + ")";
            std::printf("LiveOpsProbe: card %d: %s, episode %d level %d variant %d, box type %d, revealed %s, "
                        "preview%s\n",
                        slot, rt::StringToUtf8(card.GetDisplayName()).c_str(), card.episodeIndex, card.levelIndex,
                        card.variantIndex, type, card.revealed ? "yes" : "no", preview.c_str());
        }
        for (int32_t i = 0; i < 3; ++i)
            if (cards[i] != nullptr)
                std::printf("LiveOpsProbe: slot card %d: %s\n", i,
                            cards[i]->m_videoReady     ? "watch a video to reveal"
                            : cards[i]->m_videoLoading ? "waiting for a video"
                            : daily->IsRevealed(i)     ? "revealed"
                                                       : "empty");
        std::printf("LiveOpsProbe: tomorrow's types %d %d %d\n", daily->GetTomorrowChallengeType(0),
                    daily->GetTomorrowChallengeType(1), daily->GetTomorrowChallengeType(2));
    }
    void OnApplicationQuit() { std::printf("LiveOpsProbe: daily set %s\n", s_shown ? "shown" : "not ready"); }
};
} // namespace

void RegisterLiveOpsProbe(rt::Image* image)
{
    rt::ClassBuilder<LiveOpsProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "LiveOpsProbe",
                                                               rt::TypeAttr::Serializable)
        .method<&LiveOpsProbe::Update>("Update")
        .method<&LiveOpsProbe::OnApplicationQuit>("OnApplicationQuit");
}
