#pragma once
// The director player: the behaviour base of the components that drive playables. Registered now so
// the component rules and loading know it; its playable graph comes with the animation subsystem.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

class DirectorPlayer : public Behaviour
{
    TORVO_DECLARE_CLASS(DirectorPlayer, Behaviour, 320)

public:
    DirectorPlayer(MemoryLabel label, CreationRegistration mode);
    void AddToManager() override {}
    void RemoveFromManager() override {}

    bool IsPlaying() const { return m_Playing != 0; }
    bool IsPaused() const { return m_Paused != 0; }
    int32_t GetPlayableInstanceID() const { return m_Playable; }

private:
    uint8_t m_Playing;
    uint8_t m_Paused;
    int32_t m_Playable; // instance ID of the played object; 0 for none
};

void RegisterAnimationClassCallbacks();
