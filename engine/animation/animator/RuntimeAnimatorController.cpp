#include "engine/animation/animator/RuntimeAnimatorController.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/MessageRegistry.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(RuntimeAnimatorController, "RuntimeAnimatorController")

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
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
