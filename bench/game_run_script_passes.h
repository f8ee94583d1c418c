// The time of a player-loop frame spent in the behaviour managers' script passes, taken on the hook
// slots around them: every fixed step's fixed updates (from slot 9, which opens the step, to slot 11,
// less the first step's physics pose write in slot 10), the updates (slots 21 to 22) and the late
// updates (28 to 45). Event handlers that a script sends to from its update run inside its pass and
// count with it. The engine's physics simulation (slot 14) is timed on its own. The slots' own hooks
// still run, outside the measured time.
#pragma once

#include <chrono>
#include <utility>

#include "engine/interfaces/PlayerLoop.h"

namespace gamebench
{
struct PassTimer
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point started{};
    bool running = false;
    double seconds = 0.0;
    void Start()
    {
        started = Clock::now();
        running = true;
    }
    void Stop()
    {
        if (running)
            seconds += std::chrono::duration<double>(Clock::now() - started).count();
        running = false;
    }
};

namespace passes
{
inline PassTimer s_scripts;
inline PassTimer s_physics;
inline PlayerLoopHook s_original[kPlayerLoopHookCount] = {};

inline void Original(int slot)
{
    if (s_original[slot] != nullptr)
        s_original[slot]();
}
inline void FixedStepOpens()
{
    Original(9);
    s_scripts.Start();
}
inline void FirstFixedStep()
{
    s_scripts.Stop();
    Original(10);
    s_scripts.Start();
}
inline void FixedUpdatesDone()
{
    s_scripts.Stop();
    Original(11);
}
inline void PhysicsStep()
{
    s_physics.Start();
    Original(14);
    s_physics.Stop();
}
inline void UpdatesOpen()
{
    Original(21);
    s_scripts.Start();
}
inline void UpdatesDone()
{
    s_scripts.Stop();
    Original(22);
}
inline void LateUpdatesOpen()
{
    Original(28);
    s_scripts.Start();
}
inline void LateUpdatesDone()
{
    s_scripts.Stop();
    Original(45);
}
} // namespace passes

// Puts the timing hooks into their slots (once the engine and its physics module filled theirs).
inline void WrapScriptPasses()
{
    using namespace passes;
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    const std::pair<int, PlayerLoopHook> wrappers[] = {
        {9, &FixedStepOpens}, {10, &FirstFixedStep}, {11, &FixedUpdatesDone}, {14, &PhysicsStep},
        {21, &UpdatesOpen},   {22, &UpdatesDone},    {28, &LateUpdatesOpen},  {45, &LateUpdatesDone}};
    for (const auto& [slot, wrapper] : wrappers)
    {
        if (hooks.m_Slots[slot] == wrapper)
            continue;
        s_original[slot] = hooks.m_Slots[slot];
        hooks.m_Slots[slot] = wrapper;
    }
}

// The script passes' and the physics simulation's seconds since the last reset.
inline PassTimer& ScriptPasses()
{
    return passes::s_scripts;
}
inline PassTimer& PhysicsSimulation()
{
    return passes::s_physics;
}
} // namespace gamebench
