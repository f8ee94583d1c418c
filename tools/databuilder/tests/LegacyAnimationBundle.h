#pragma once
// The legacy bundle (samples/legacy.txt) in the player for the legacy animation groups: built and loaded
// through the player's start-up stages and first-scene load, with the time manager on a clock the test
// moves and the script faces of the scene's animation components.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/legacy/Animation.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/animation/Animation.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"

namespace legacy_bundle
{
inline std::string s_Scratch;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(
            BuildSampleBundle(TORVO_SAMPLES "/legacy.txt", s_Scratch, s_Scratch + "/databuilder.log"));
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(s_Scratch + "/Data", s_Scratch, nullptr));
        LoadFirstSceneEntry();
    }
    void TearDown() override { StopPlayerStages(); }
};

inline GameObject* FindGameObject(const char* name)
{
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(GameObject::kClassID, found, true);
    for (Object* object : found)
        if (std::string(object->GetName()) == name && !object->IsPersistent())
            return static_cast<GameObject*>(object);
    return nullptr;
}

// The animation component of a root object of the scene, its script face and its child "Arm".
struct Rig
{
    explicit Rig(const char* name)
        : object(FindGameObject(name)),
          native(object != nullptr ? object->QueryComponent<::Animation>() : nullptr),
          script(reinterpret_cast<TorvoEngine::Animation*>(Scripting::GetOrCreateScriptingObject(native))),
          arm(object != nullptr && object->QueryComponent<Transform>()->GetChildCount() == 1
                  ? &object->QueryComponent<Transform>()->GetChild(0)
                  : nullptr)
    {
    }
    GameObject* object;
    ::Animation* native;
    TorvoEngine::Animation* script;
    Transform* arm;
};

// The player's time manager on a clock the test moves; the game time follows it step for step.
struct SteppedClock : RealTimeClock
{
    double now = 100.0;
    double GetTimeSinceStartup() override { return now; }
};

class Clocked
{
public:
    // Resets the game time on the clock, runs the first frames (which take the standard step) and then
    // one frame that brings the game time to `start` (above the first frames' time).
    explicit Clocked(double start) : m_Time(static_cast<TimeManager*>(GetManagerFromContext(kTimeManager)))
    {
        m_Time->SetClock(&m_Clock);
        m_Time->ResetTime(true);
        m_Time->SetMaximumDeltaTime(20.0f);
        for (int i = 0; i < 3; ++i)
            Frame(0.02);
        Frame(start - Now());
    }
    ~Clocked() { m_Time->SetClock(nullptr); }
    Clocked(const Clocked&) = delete;
    Clocked& operator=(const Clocked&) = delete;

    // One player frame `step` seconds after the last.
    void Frame(double step)
    {
        m_Clock.now += step;
        PlayerLoop();
    }
    double Now() const { return m_Time->GetCurTime(); }

private:
    TimeManager* m_Time;
    SteppedClock m_Clock;
};

constexpr char kScratchTemplate[] = "/tmp/torvo-legacy-animation-XXXXXX";
} // namespace legacy_bundle
