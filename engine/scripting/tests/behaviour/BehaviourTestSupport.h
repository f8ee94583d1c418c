#pragma once
// Test support of the behaviour tests: the engine classes they register, a capture of logged script
// exceptions and of every log entry.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"

class GameObject;
class MonoBehaviour;

namespace bhtest
{
void RegisterEngineClasses();
// After the runtime and the test scripts: the script manager (slot 5) with the test assemblies.
void CreateScriptManager();
void DestroyScriptManager();

// One engine world per test: a virtual clock, the delayed-call manager (slot 8) serving coroutines,
// and a frame that runs the passes in the player loop's order.
class World
{
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Marks "frame N" in the call log, then: the start-up pass, `fixedSteps` fixed steps (fixed updates,
    // then the fixed pass), the updates, the frame pass, the late updates, the frame pass, the
    // end-of-frame pass.
    void Frame(float dt = 0.1f, int fixedSteps = 1);
    int32_t GetFrame() const;
};

// A game object with a transform, active or not.
GameObject* NewGameObject(const char* name, bool active = true);
// A script component of the named test class added to the game object; `enabled` is set before it
// is loaded (AfterLoad), as a scene read would.
MonoBehaviour* AddScript(GameObject& gameObject, const char* className, bool enabled = true);
void DestroyGameObject(GameObject* gameObject);

// Every log entry while alive: through the log callbacks (message, trace, type) and, for script
// exceptions, with mode, line and instance ID.
class LogSink
{
public:
    struct Entry
    {
        std::string message;
        std::string stackTrace;
        LogType type;
        uint32_t mode = 0;
        int32_t line = 0;
        int32_t instanceID = 0;
    };
    LogSink();
    ~LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    std::vector<Entry> m_Entries;
    std::vector<Entry> m_Exceptions;
    int Count(const std::string& text) const;
    const Entry* Find(const std::string& text) const;
};
} // namespace bhtest
