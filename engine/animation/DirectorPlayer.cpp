#include "engine/animation/DirectorPlayer.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/AnimationState.h"
#include "engine/animation/clips/MuscleNames.h"
#include "engine/animation/legacy/Animation.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(DirectorPlayer, "DirectorPlayer")

DirectorPlayer::DirectorPlayer(MemoryLabel label, CreationRegistration mode)
    : Behaviour(label, mode), m_Playing(1), m_Paused(0), m_Playable(0)
{
}

void RegisterAnimationClassCallbacks()
{
    // The animator's clips name their values through this table; the module's start-up builds it once.
    BuildMuscleNameTable();
    RegisterClassCallbacks(DirectorPlayer::kClassID, &DirectorPlayer::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterAnimationClipClassCallbacks();
    RegisterLegacyAnimationClassCallbacks();
    // Legacy states playing a clip follow its changes.
    AnimationClip::SetClipChangedCallback(&AnimationState::RefreshClipUsers);
}
