// The physics world of the game's run tests on the player's physics: a time and a physics manager in
// their slots, the physics module as the player's start-up makes it with the physics manager taking the
// simulation's reports, the given tags defined (from tag 20100 on) and a frame clock of one frame per
// 0.02 s step. The old managers and services come back when the world goes.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/TagManager.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/api/physics/Rigidbody.h"

namespace game_test
{
// The player loop's physics step.
inline constexpr int32_t kSimulateSlot = 14;

class RunClock : public PlayerServices
{
public:
    double GetCurrentTime() override { return m_Time; }
    double GetFixedStepTime() override { return m_Time; }
    double GetFrameTime() override { return m_Time; }
    int32_t GetFrameCount() override { return m_Frame; }
    // The next frame, one physics step later.
    void Advance()
    {
        ++m_Frame;
        m_Time += 0.02;
    }
    double m_Time = 0.0;
    int32_t m_Frame = 0;
};

// One frame of the player at the fixed step: the scripts' fixed updates, the physics step, the frame's
// delayed calls (the coroutines among them).
inline void StepScriptsAndPhysics(RunClock& clock)
{
    clock.Advance();
    GetFixedBehaviourManager().Run();
    CallPlayerLoopHook(kSimulateSlot);
    GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
}

// The hash of a run's bodies: each body's position, rotation and velocity bits, in turn.
inline uint64_t HashBodyState(uint64_t hash, TorvoEngine::Rigidbody* body)
{
    const TorvoEngine::Vector3 p = body->get_position();
    const TorvoEngine::Quaternion q = body->get_rotation();
    const TorvoEngine::Vector3 v = body->get_velocity();
    hash = FNV1a64Update(hash, &p, sizeof p);
    hash = FNV1a64Update(hash, &q, sizeof q);
    return FNV1a64Update(hash, &v, sizeof v);
}

struct PhysicsRunWorld
{
    TimeManager* time = nullptr;
    PhysicsManager* manager = nullptr;
    Object* oldTime = nullptr;
    Object* oldPhysics = nullptr;
    PlayerServices* oldServices = nullptr;
    RunClock clock;

    explicit PhysicsRunWorld(std::initializer_list<const char*> tags = {})
    {
        RegisterPhysicsModule();
        if (GetPhysicsModule() == nullptr)
            GetEngineInitCallbacks().initialize.Invoke();
        time = CreateObjectOfClass<TimeManager>();
        manager = CreateObjectOfClass<PhysicsManager>();
        oldTime = GetManagerFromContext(kTimeManager);
        oldPhysics = GetManagerFromContext(kPhysicsManager);
        SetManagerPtrInContext(kTimeManager, time);
        SetManagerPtrInContext(kPhysicsManager, manager);
        GetGlobalCallbacks().sceneUnloaded.Invoke(nullptr);
        GetPxScene()->setSimulationEventCallback(manager);
        // The manager keeps every tag for the process: each new name takes the next number no suite's world
        // holds yet (a number taken twice would leave the name pointing at another suite's tag).
        TagManager* tagManager = GetTagManagerPtr();
        int32_t tag = 20100;
        for (const char* name : tags)
        {
            if (tagManager->StringToTag(name) >= 0)
                continue;
            while (!tagManager->TagToString(tag).empty())
                ++tag;
            tagManager->RegisterTag(tag, name);
        }
        oldServices = &GetPlayerServices();
        SetPlayerServices(&clock);
    }
    ~PhysicsRunWorld()
    {
        SetPlayerServices(oldServices);
        GetPxScene()->setSimulationEventCallback(nullptr);
        SetManagerPtrInContext(kTimeManager, oldTime);
        SetManagerPtrInContext(kPhysicsManager, oldPhysics);
        Object::DeleteInstance(manager);
        Object::DeleteInstance(time);
    }
    PhysicsRunWorld(const PhysicsRunWorld&) = delete;
    PhysicsRunWorld& operator=(const PhysicsRunWorld&) = delete;
};
} // namespace game_test
