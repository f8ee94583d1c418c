#include "engine/animation/DirectorPlayer.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(DirectorPlayer, "DirectorPlayer")

DirectorPlayer::DirectorPlayer(MemoryLabel label, CreationRegistration mode)
    : Behaviour(label, mode), m_Playing(1), m_Paused(0), m_Playable(0)
{
}

void RegisterAnimationClassCallbacks()
{
    RegisterClassCallbacks(DirectorPlayer::kClassID, &DirectorPlayer::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
