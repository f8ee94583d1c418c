/*
 * Supplies script tests with an engine object that holds a script instance through a GC handle, a
 * recorder hooked to the global log callback, and a delayed-call queue driven by a manual clock.
 * The recorder and the queue attach themselves globally when constructed and detach when
 * destroyed, so one of each should be alive at a time. Frame moves the clock and runs the passes
 * in a fixed order, writing marks into the same Calls() log the test scripts use.
 */
#include "engine/scripting/tests/ScriptingTestSupport.h"

#include "engine/core/utilities/CallbackArray.h"
#include "engine/scripting/Scripting.h"

TORVO_IMPLEMENT_CLASS(sctest::TestHost, "TestHost")

namespace sctest
{
ScriptingObjectPtr TestHost::GetHostInstance() const
{
    return Scripting::GCHandleGetTarget(m_InstanceHandle);
}

ScriptingClassPtr TestHost::GetHostScriptClass() const
{
    return Scripting::ObjectGetClass(GetHostInstance());
}

std::string TestHost::GetHostScriptClassName() const
{
    ScriptingClassPtr klass = GetHostScriptClass();
    // A host without a script class reports an empty name.
    return klass != nullptr ? Scripting::ClassGetName(klass) : "";
}

void TestHost::SetInstance(ScriptingObjectPtr instance)
{
    Scripting::GCHandleFree(m_InstanceHandle);
    // Zero stands for no instance. The old handle is released first, so a host holds one handle at
    // most.
    m_InstanceHandle = instance != nullptr ? Scripting::GCHandleNew(instance) : 0;
}

TestHost::~TestHost()
{
    Scripting::GCHandleFree(m_InstanceHandle);
}

void RegisterTestHostClass()
{
    RegisterClassCallbacks(TestHost::kClassID, &TestHost::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}

TestHost* NewHost(ScriptingObjectPtr instance)
{
    TestHost* host = CreateObjectOfClass<TestHost>();
    host->SetInstance(instance);
    return host;
}

void DestroyHost(TestHost* host)
{
    Object::DeleteInstance(host);
}

namespace
{
LogRecorder* s_recorder = nullptr;

void OnLog(const std::string& message, const std::string& stackTrace, LogType type, bool)
{
    // Entries go to the recorder constructed last; with none alive the message is dropped.
    if (s_recorder != nullptr)
        s_recorder->m_Entries.push_back(LogRecord{message, stackTrace, type});
}
} // namespace

LogRecorder::LogRecorder()
{
    s_recorder = this;
    GetGlobalCallbacks().logMessage.Register(&OnLog);
}

LogRecorder::~LogRecorder()
{
    GetGlobalCallbacks().logMessage.Unregister(&OnLog);
    s_recorder = nullptr;
}

bool LogRecorder::Contains(const std::string& text) const
{
    return Count(text) > 0;
}

// Counts entries, not occurrences: a message containing the text twice adds one. An empty text
// matches every entry.
int LogRecorder::Count(const std::string& text) const
{
    int n = 0;
    for (const LogRecord& entry : m_Entries)
        if (entry.message.find(text) != std::string::npos)
            ++n;
    return n;
}
} // namespace sctest

#include "engine/scripting/tests/ScriptingTestClasses.h"

namespace sctest
{
TestDelayedCalls::TestDelayedCalls()
{
    SetDelayedCallScheduler(this);
}

TestDelayedCalls::~TestDelayedCalls()
{
    // Cleanups run while this queue is still the installed scheduler.
    ClearAll();
    SetDelayedCallScheduler(nullptr);
}

void TestDelayedCalls::CallDelayed(DelayedCallFunction function, int32_t instanceID, void* userData,
                                   DelayedCallCleanup cleanup, int32_t mode, float delaySeconds, float)
{
    // The due time is absolute: a delay of 0.25 at time 1.0 is due at 1.25. The frame and order
    // stamps let Update hold back entries that are too new.
    m_Entries.push_back(
        Entry{function, instanceID, userData, cleanup, mode, m_Time + delaySeconds, m_Frame, m_Order++});
}

void TestDelayedCalls::CancelCallDelayed(int32_t instanceID, DelayedCallFunction function,
                                         DelayedCallPredicate predicate, void* predicateData)
{
    for (size_t i = 0; i < m_Entries.size();)
    {
        // A copy, because erase destroys the element before the cleanup needs its data.
        Entry e = m_Entries[i];
        if (e.instanceID == instanceID && e.function == function &&
            (predicate == nullptr || predicate(e.userData, predicateData)))
        {
            m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(i));
            if (e.cleanup != nullptr)
                e.cleanup(e.userData);
            // The next entry has moved into slot i, so the index must not advance.
            continue;
        }
        ++i;
    }
}

void TestDelayedCalls::Update(int32_t passMask)
{
    // Calls added while the pass runs wait for a later pass.
    const uint64_t limit = m_Order;
    // Rescans from the start after every call, as the called function may add or cancel entries.
    // Eligible entries run in the order they were added, not by due time.
    for (;;)
    {
        size_t index = m_Entries.size();
        for (size_t i = 0; i < m_Entries.size(); ++i)
        {
            const Entry& e = m_Entries[i];
            if (e.order >= limit || (e.mode & passMask) == 0 || e.due > m_Time)
                continue;
            // An entry with this flag added in frame 3 can run in frame 4 at the earliest.
            if ((e.mode & kDelayedCallNotThisFrame) != 0 && e.frame >= m_Frame)
                continue;
            index = i;
            break;
        }
        if (index == m_Entries.size())
            return;
        Entry e = m_Entries[index];
        m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(index));
        Object* object = Object::IDToPointer(e.instanceID);
        // If the target object is gone, the function is skipped and the answer counts as 1, so the
        // user data is still cleaned up. With another answer the cleanup is not run here.
        const int answer = object != nullptr ? e.function(object, e.userData) : 1;
        if (answer == 1 && e.cleanup != nullptr)
            e.cleanup(e.userData);
    }
}

void TestDelayedCalls::Frame(float dt)
{
    ++m_Frame;
    m_Time += dt;
    Calls().push_back("frame " + std::to_string(m_Frame));
    Update(kDelayedCallAfterInput);
    Update(kDelayedCallScriptUpdate);
    Calls().push_back("late " + std::to_string(m_Frame));
    // A second script pass in the same frame can run what the first one queued, unless the entry
    // is marked to skip this frame.
    Update(kDelayedCallScriptUpdate);
    Calls().push_back("render " + std::to_string(m_Frame));
    Update(kDelayedCallEndOfFrame);
}

void TestDelayedCalls::ClearAll()
{
    std::vector<Entry> entries;
    // Swapping first means a cleanup that calls back into the queue finds it empty and cannot
    // disturb this loop.
    entries.swap(m_Entries);
    for (const Entry& e : entries)
        if (e.cleanup != nullptr)
            e.cleanup(e.userData);
}
} // namespace sctest
