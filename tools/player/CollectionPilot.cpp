/*
 * Runs a fixed script over the collection display, driven by a count of updates: print the
 * starting state, unlock and refresh, print again two updates later, then send the event that
 * starts the reward. Apart from that schedule, each counted update compares the reward's busy
 * state and the reveal object's visibility with the values kept from the update before, and prints
 * when one differs. Start hides the reveal objects first, which is what lets their later
 * appearance be noticed.
 */
#include "tools/player/CollectionPilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/level/results/CompletionRewardAnimation.h"
#include "game/level/results/TierCompletionDisplay.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/liveops/SkeletonBoneController.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace collection_pilot
{
namespace TE = TorvoEngine;

struct CollectionPilot : TE::MonoBehaviour
{
    TierCompletionDisplay* display;
    CompletionRewardAnimation* reward;
    SkeletonAnimation* chest;
    // Counts the updates that got past the reference check in Update, not all frames; the schedule
    // and the printed update numbers both use it.
    int32_t m_frame;
    // The busy state last reported; a difference from the reward's current one marks a start or a
    // finish.
    bool m_busy;
    bool m_revealed;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start()
    {
        // Scene content made shown: the reveal's objects wait hidden for the reward.
        if (TE::Object::op_Implicit(reward))
        {
            // Update takes this object being active as the reveal. Left active here, it would be
            // reported as revealed in the first counted update, long before the reward is started.
            if (TE::Object::op_Implicit(reward->m_showOnReveal))
                reward->m_showOnReveal->SetActive(false);
            if (TE::Object::op_Implicit(reward->m_revealObject))
                reward->m_revealObject->SetActive(false);
        }
    }
    // Walks the variants of all part sets and unlocks each one whose tier matches, so several
    // parts can be unlocked by one call. Without game data or a set list it returns silently, and
    // null sets, variant lists and parts are skipped.
    static void Unlock(int32_t tier)
    {
        auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
        if (TE::Object::RtIsNull(data) || data->m_customPartSets == nullptr)
            return;
        for (int32_t i = 0; i < data->m_customPartSets->get_Count(); ++i)
        {
            CustomPartSet* set = data->m_customPartSets->get_Item(i);
            for (int32_t k = 0;
                 set != nullptr && set->m_variants != nullptr && k < set->m_variants->get_Count(); ++k)
                if (BasePart* part = set->m_variants->get_Item(k); part != nullptr && part->m_tier == tier)
                {
                    CollectibleProgress::Unlock(part, rt::StringNew("collection sample"));
                    std::printf("CollectionPilot: unlocked %s (tier %d)\n",
                                rt::StringToUtf8(part->get_name()).c_str(), tier);
                }
        }
    }
    // Needs a live display, which Update checks before calling. A missing marker prints as "off",
    // the same as an inactive one; with three markers and the first active the text is "on off
    // off".
    void Markers()
    {
        std::string shown;
        for (int32_t k = 0; display->m_completeMarkers != nullptr && k < display->m_completeMarkers->Length();
             ++k)
        {
            TE::GameObject* marker = (*display->m_completeMarkers)[k];
            shown += TE::Object::op_Implicit(marker) && marker->get_activeSelf() ? "on" : "off";
            shown += k + 1 < display->m_completeMarkers->Length() ? " " : "";
        }
        std::printf("CollectionPilot: tiers complete %d %d %d, markers %s\n",
                    TierCompletionDisplay::IsTier1Complete(), TierCompletionDisplay::IsTier2Complete(),
                    TierCompletionDisplay::IsTier3Complete(), shown.c_str());
    }
    // Prints, for each follower, the position of the bone it names beside the position of its own
    // transform, so the two can be compared. Needs display and chest to be live; empty slots are
    // skipped.
    void Bones()
    {
        for (int32_t k = 0; display->m_tierBones != nullptr && k < display->m_tierBones->Length(); ++k)
        {
            SkeletonBoneController* follower = (*display->m_tierBones)[k];
            if (!TE::Object::op_Implicit(follower))
                continue;
            const TE::Vector3 bone = chest->GetBoneWorld(follower->m_boneName);
            const TE::Vector3 quad = follower->get_transform()->get_position();
            std::printf("CollectionPilot: bone %s at (%.1f, %.1f)%s, its quad at (%.1f, %.1f)\n",
                        rt::StringToUtf8(follower->m_boneName).c_str(), static_cast<double>(bone.x),
                        static_cast<double>(bone.y),
                        chest->HasBoneOverride(follower->m_boneName) ? " pulled" : "",
                        static_cast<double>(quad.x), static_cast<double>(quad.y));
        }
    }
    void Update()
    {
        // The count does not advance while a reference is missing, so the schedule waits instead
        // of losing steps.
        if (!TE::Object::op_Implicit(display) || !TE::Object::op_Implicit(reward) ||
            !TE::Object::op_Implicit(chest))
            return;
        // Incremented before the test, so the first counted update is 1 and matches no case.
        switch (++m_frame)
        {
        case 2:
            Markers();
            Bones();
            break;
        case 10:
            Unlock(2);
            display->Refresh();
            break;
        // Two updates after the refresh, so changes that land in the updates between are in the
        // print as well.
        case 12:
            Markers();
            Bones();
            break;
        case 20:
            // One refresh serves both unlocks: the display goes from tier 2 alone straight to all
            // three tiers.
            Unlock(1);
            Unlock(3);
            display->Refresh();
            break;
        case 22:
            Markers();
            Bones();
            // The stored flag is read ahead of the send, so it tells whether the reward had been
            // shown before this run asked for it.
            std::printf("CollectionPilot: collection complete %s, reward shown before %s\n",
                        CompletionRewardAnimation::IsCollectionComplete() ? "yes" : "no",
                        CompletionRewardAnimation::GetStoredFlag() ? "yes" : "no");
            EventManager::Send<GameplayEvent>(GameplayEvent{CompletionRewardAnimation::kStartGameplayId});
            break;
        default:
            break;
        }
        // Placed after the switch, so a reward that turns busy during the send in update 22 is
        // reported with that same number.
        if (reward->get_IsBusy() != m_busy)
        {
            m_busy = reward->get_IsBusy();
            rt::String* current = chest->GetCurrentAnimation(0);
            std::printf("CollectionPilot: reward %s in update %d (%s)\n", m_busy ? "started" : "finished",
                        m_frame, current != nullptr ? rt::StringToUtf8(current).c_str() : "no animation");
            // The flag is printed again at the finish, to compare with the value from update 22.
            if (!m_busy)
                std::printf("CollectionPilot: reward stored %s\n",
                            CompletionRewardAnimation::GetStoredFlag() ? "yes" : "no");
        }
        const bool revealed =
            TE::Object::op_Implicit(reward->m_showOnReveal) && reward->m_showOnReveal->get_activeSelf();
        if (revealed != m_revealed)
        {
            m_revealed = revealed;
            rt::String* skin = chest->GetSkin();
            // Each bool adds 1, so the number is how many of the three bones still have an
            // override: lid and gem without lock give 2.
            std::printf("CollectionPilot: reveal in update %d, skin %s, bones still pulled %d\n", m_frame,
                        skin != nullptr ? rt::StringToUtf8(skin).c_str() : "none",
                        chest->HasBoneOverride(rt::StringNew("lid")) +
                            chest->HasBoneOverride(rt::StringNew("lock")) +
                            chest->HasBoneOverride(rt::StringNew("gem")));
        }
    }
};
} // namespace collection_pilot

void RegisterCollectionPilot(rt::Image* image)
{
    using P = collection_pilot::CollectionPilot;
    // Marks the running state, which is not stored with the scene; the three object references go
    // without it.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // Unlock, Markers and Bones are left out because Update and its helpers call them directly in
    // C++, not through the runtime.
    rt::ClassBuilder<P, TorvoEngine::MonoBehaviour>(image, "Demo", "CollectionPilot",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, display)
        .TORVO_RT_FIELD(P, reward)
        .TORVO_RT_FIELD(P, chest)
        .TORVO_RT_FIELD(P, m_frame, H)
        .TORVO_RT_FIELD(P, m_busy, H)
        .TORVO_RT_FIELD(P, m_revealed, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, Update);
}
