#pragma once
// Test support: an engine object that hosts script instances and coroutines, a log recorder, and a
// frame-driven delayed-call queue.
#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/Object.h"
#include "engine/scripting/ScriptBehaviourHost.h"

namespace sctest
{
class TestHost : public Object, public ScriptBehaviourHost
{
    TORVO_DECLARE_CLASS(TestHost, Object, 1201)

public:
    TestHost(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}

    Object* GetHostObject() override { return this; }
    int32_t GetHostInstanceID() const override { return GetInstanceID(); }
    ScriptingObjectPtr GetHostInstance() const override;
    ScriptingClassPtr GetHostScriptClass() const override;
    std::string GetHostScriptClassName() const override;
    bool IsHostGameObjectActive() const override { return m_Active; }
    std::string GetHostName() const override { return m_Name; }

    // The script instance, kept alive through a handle.
    void SetInstance(ScriptingObjectPtr instance);
    ~TestHost() override;

    uint32_t m_InstanceHandle = 0;
    bool m_Active = true;
    std::string m_Name = "Host";
};
void RegisterTestHostClass();
TestHost* NewHost(ScriptingObjectPtr instance);
void DestroyHost(TestHost* host);

// Records every log entry while alive.
struct LogRecord
{
    std::string message;
    std::string stackTrace;
    LogType type;
};
class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();
    std::vector<LogRecord> m_Entries;
    bool Contains(const std::string& text) const;
    int Count(const std::string& text) const;
};
} // namespace sctest

#include "engine/scripting/DelayedCallScheduler.h"

namespace sctest
{
// A frame-driven delayed-call queue with a clock: each frame runs the passes 4, scripts, 2, 2, 32 as
// the player loop does; fixed steps run pass 1.
class TestDelayedCalls : public DelayedCallScheduler
{
public:
    TestDelayedCalls();
    ~TestDelayedCalls() override;

    void CallDelayed(DelayedCallFunction function, int32_t instanceID, void* userData,
                     DelayedCallCleanup cleanup, int32_t mode, float delaySeconds, float repeatRate) override;
    void CancelCallDelayed(int32_t instanceID, DelayedCallFunction function, DelayedCallPredicate predicate,
                           void* predicateData) override;

    // Runs the due calls of the passes in the mask.
    void Update(int32_t passMask);
    // One frame: time advances by dt, then passes 4, 2, 2 and 32, with "frame N" marks in the call log.
    void Frame(float dt = 0.1f);
    void FixedStep() { Update(kDelayedCallFixedStep); }
    size_t Pending() const { return m_Entries.size(); }
    void ClearAll();

    struct Entry
    {
        DelayedCallFunction function;
        int32_t instanceID;
        void* userData;
        DelayedCallCleanup cleanup;
        int32_t mode;
        double due;
        int32_t frame;
        uint64_t order;
    };
    std::vector<Entry> m_Entries;
    double m_Time = 0.0;
    int32_t m_Frame = 0;
    uint64_t m_Order = 0;
};
} // namespace sctest
