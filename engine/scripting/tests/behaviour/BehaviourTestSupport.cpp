/*
 * Provides the script manager, a virtual clock, a hand-driven frame and a log capture for the
 * behaviour tests. The state sits in file-level variables, so one World and one LogSink are meant
 * to be alive at a time. The script manager has to exist before a script component is added. A
 * World then installs the clock and its own delayed-call manager, and Frame moves the clock and
 * runs the passes against both. The object helpers put game objects and components together by
 * hand, and Awake may already run inside them.
 */
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/DelayedCallScheduler.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"

namespace bhtest
{
namespace
{
// The sink that is alive, or null. The log callbacks are plain functions without a user argument,
// so they reach their target through this pointer.
LogSink* s_sink = nullptr;

void OnLog(const std::string& message, const std::string& stackTrace, LogType type, bool)
{
    if (s_sink != nullptr)
        s_sink->m_Entries.push_back(LogSink::Entry{message, stackTrace, type});
}

void OnException(const LogEntry& entry)
{
    // Only this path carries mode, line and instance ID; entries from OnLog keep the zero defaults
    // of Entry.
    if (s_sink != nullptr)
        s_sink->m_Exceptions.push_back(LogSink::Entry{entry.message, entry.stackTrace, kLogTypeException,
                                                      entry.mode, entry.line, entry.instanceID});
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

LogSink::LogSink()
{
    s_sink = this;
    GetGlobalCallbacks().logMessage.Register(&OnLog);
    Scripting::SetScriptExceptionLogObserver(&OnException);
    SetConsoleHook(&QuietConsole);
}

LogSink::~LogSink()
{
    // Hooks go first and the pointer last, so a callback that still arrives in between finds a
    // live sink.
    SetConsoleHook(nullptr);
    Scripting::SetScriptExceptionLogObserver(nullptr);
    GetGlobalCallbacks().logMessage.Unregister(&OnLog);
    s_sink = nullptr;
}

int LogSink::Count(const std::string& text) const
{
    int n = 0;
    // Counts entries, not occurrences: a message that holds the text twice adds 1.
    for (const Entry& e : m_Entries)
        if (e.message.find(text) != std::string::npos)
            ++n;
    return n;
}

// The result points into m_Entries, so a later log entry can invalidate it when the vector grows.
const LogSink::Entry* LogSink::Find(const std::string& text) const
{
    for (const Entry& e : m_Entries)
        if (e.message.find(text) != std::string::npos)
            return &e;
    return nullptr;
}

void RegisterEngineClasses()
{
    RegisterTextAssetClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoManagerClassCallbacks();
    RegisterMonoBehaviourClassCallbacks();
}

namespace
{
MonoManager* s_manager = nullptr;

class Clock : public PlayerServices
{
public:
    // Inside a fixed step the current time is the fixed clock, elsewhere the frame clock; Frame
    // switches between them with m_InFixedStep.
    double GetCurrentTime() override { return m_InFixedStep ? m_FixedTime : m_FrameTime; }
    double GetFixedStepTime() override { return m_FixedTime; }
    double GetFrameTime() override { return m_FrameTime; }
    int32_t GetFrameCount() override { return m_Frame; }
    double m_FixedTime = 0.0;
    double m_FrameTime = 0.0;
    int32_t m_Frame = 0;
    bool m_InFixedStep = false;
};

Clock s_clock;
DelayedCallManager* s_delayed = nullptr;
} // namespace

void CreateScriptManager()
{
    s_manager = CreateObjectOfClass<MonoManager>();
    // The slot and the assembly names are filled before AfterLoad, so both are in place when it
    // runs.
    SetManagerPtrInContext(5, s_manager);
    s_manager->SetAssemblyNames({"TorvoEngine.dll", "Assembly-Behaviour.dll"});
    s_manager->AfterLoad(0);
    SetStackTraceProvider(nullptr);
}

void DestroyScriptManager()
{
    if (s_manager == nullptr)
        return;
    // Caches are released while the manager is still in its slot; the slot is then emptied before
    // the delete so that it never holds a dead pointer.
    s_manager->ReleaseAllScriptCaches();
    SetManagerPtrInContext(5, nullptr);
    Object::DeleteInstance(s_manager);
    s_manager = nullptr;
}

World::World()
{
    // A fresh clock puts frame and times back to 0, so the first Frame of a test is frame 1.
    s_clock = Clock();
    SetPlayerServices(&s_clock);
    s_delayed = CreateObjectOfClass<DelayedCallManager>();
    SetManagerPtrInContext(kDelayedCallManager, s_delayed);
    SetDelayedCallScheduler(&GetDelayedCallManagerScheduler());
    ClearCalls();
}

World::~World()
{
    // Pending calls are dropped first, then the scheduler and the slot are cleared, and only then
    // is the manager they lead to deleted.
    s_delayed->ClearAll();
    SetDelayedCallScheduler(nullptr);
    SetManagerPtrInContext(kDelayedCallManager, nullptr);
    Object::DeleteInstance(s_delayed);
    s_delayed = nullptr;
    SetPlayerServices(nullptr);
    ClearCalls();
}

int32_t World::GetFrame() const
{
    return s_clock.m_Frame;
}

void World::Frame(float dt, int fixedSteps)
{
    ++s_clock.m_Frame;
    // The frame clock moves before the first pass, so with dt 0.1 the passes of frame 3 outside
    // the fixed steps see about 0.3.
    s_clock.m_FrameTime += dt;
    Calls().push_back("frame " + std::to_string(s_clock.m_Frame));
    s_delayed->Update(kRunStartupFrame);
    for (int i = 0; i < fixedSteps; ++i)
    {
        s_clock.m_InFixedStep = true;
        // The steps share dt: Frame(0.1f, 2) adds 0.05 twice, and the fixed clock ends level with
        // the frame clock up to rounding. With 0 steps the loop, and so the division, is skipped.
        s_clock.m_FixedTime += dt / fixedSteps;
        GetFixedBehaviourManager().Run();
        s_delayed->Update(kRunFixedFrameRate);
        s_clock.m_InFixedStep = false;
    }
    GetBehaviourManager().Run();
    s_delayed->Update(kRunDynamicFrameRate);
    GetLateBehaviourManager().Run();
    s_delayed->Update(kRunDynamicFrameRate);
    s_delayed->Update(kEndOfFrame);
}

GameObject* NewGameObject(const char* name, bool active)
{
    GameObject* gameObject = CreateObjectOfClass<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    Transform* transform = CreateObjectOfClass<Transform>();
    transform->Reset();
    // The transform is attached before activation, so the object is complete when Activate runs.
    gameObject->AddComponentInternal(transform);
    if (active)
        gameObject->Activate();
    return gameObject;
}

MonoBehaviour* AddScript(GameObject& gameObject, const char* className, bool enabled)
{
    MonoBehaviour* behaviour = CreateObjectOfClass<MonoBehaviour>();
    behaviour->Reset();
    behaviour->SetEnabledInternal(enabled);
    gameObject.AddComponentInternal(behaviour);
    // The class is set once the component has its game object and its enabled flag, and before
    // AfterLoad, because Awake and OnEnable can run inside AfterLoad and depend on all three. The
    // name is looked up in the namespace "Tests".
    behaviour->SetScriptByClass(Scripting::ClassFromName("Tests", className));
    behaviour->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return behaviour;
}

void DestroyGameObject(GameObject* gameObject)
{
    if (gameObject != nullptr)
        DestroyObject(gameObject);
}
} // namespace bhtest
