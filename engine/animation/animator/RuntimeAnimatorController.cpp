/*
 * Looks up the behaviours of a state and keeps the controller's links: users are told before the
 * links go, and clips are linked anew on request.
 */
#include "engine/animation/animator/RuntimeAnimatorController.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/MessageRegistry.h"

#include <algorithm>

TORVO_IMPLEMENT_ABSTRACT_CLASS(RuntimeAnimatorController, "RuntimeAnimatorController")

BehaviourIndexSpan FindStateBehaviours(const StateMachineBehaviourVectorDescription& description,
                                       uint32_t stateID, int32_t layerIndex)
{
    const auto found = description.m_StateMachineBehaviourRanges.find(StateKey{stateID, layerIndex});
    if (found == description.m_StateMachineBehaviourRanges.end())
        return {};
    const uint64_t size = description.m_StateMachineBehaviourIndices.size();
    // Both ends are clamped in 64 bits, so start plus count cannot wrap. With 10 indices, start 8
    // and count 5 give [8, 10), and start 12 gives the empty [10, 10).
    const uint64_t begin = std::min<uint64_t>(found->second.m_StartIndex, size);
    const uint64_t end = std::min<uint64_t>(begin + found->second.m_Count, size);
    return {uint32_t(begin), uint32_t(end)};
}

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    // The message must go out before the lists are cleared, or no user would be left to hear it.
    MessageData data;
    m_Users.SendToAll(kOnDidModifyAnimatorController, data);
    m_Dependencies.Clear();
    m_Users.Clear();
    Super::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::RebuildDependencies()
{
    // A copy: a clip that answers the link may change the list.
    dynamic_array<PPtr<AnimationClip>> clips(GetClipList());
    m_Dependencies.Clear();
    for (const PPtr<AnimationClip>& reference : clips)
        if (AnimationClip* clip = reference)
            clip->AddDependent(m_Dependencies);
}
