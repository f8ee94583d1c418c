#pragma once
// The director player: the behaviour base of the components that play a playable tree. It binds the
// tree's root to a director graph, which the director manager advances and runs at its stage.
#include "engine/animation/director/DirectorManager.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

class DirectorPlayer : public Behaviour
{
    TORVO_DECLARE_CLASS(DirectorPlayer, Behaviour, 320)

public:
    DirectorPlayer(MemoryLabel label, CreationRegistration mode);
    void CleanupBeforeDestroy() override;
    void AddToManager() override {}
    void RemoveFromManager() override {}

    virtual void GetStageCallbacks(std::vector<DirectorStageCallbackEntry>& list);
    virtual void OnTopologyChanged(const FrameData& frame, Playable* root, int32_t port);
    virtual void Reserved() {}
    virtual int32_t GetTimeUpdateMode() const { return kDirectorTimeScaled; }
    virtual void SetTime(double time);
    virtual double GetTime() const;
    virtual void Play(Playable* root, void* playerData);
    virtual void Stop();
    virtual void ApplyUpdateStage();

    DirectorGraph* GetGraph() const { return m_Graph; }

private:
    DirectorGraph* m_Graph = nullptr;
};

void RegisterAnimationClassCallbacks();
