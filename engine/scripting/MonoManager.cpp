#include "engine/scripting/MonoManager.h"

#include <clocale>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/scripting/Coroutine.h"
#include "engine/scripting/DelayedCallScheduler.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "platform/runtime/Runtime.h"

namespace
{
std::vector<InternalCallRegistrationList>& RegistrationLists()
{
    static std::vector<InternalCallRegistrationList> s_Lists;
    return s_Lists;
}

bool g_RuntimeStarted = false;
bool g_UseFinalizerThread = true;
bool g_LazyScriptCacheRegistered = false;
// The runtime option word that the start clears (its meaning belongs to the runtime).
uint32_t g_RuntimeOptionWord = 1;

rt::Image* ToImage(ScriptingImagePtr image)
{
    return reinterpret_cast<rt::Image*>(image);
}
ScriptingImagePtr FromImage(rt::Image* image)
{
    return reinterpret_cast<ScriptingImagePtr>(image);
}

// Coroutines schedule their continuations through the engine's delayed-call manager of the moment.
class DelayedCallManagerScheduler final : public DelayedCallScheduler
{
public:
    void CallDelayed(DelayedCallFunction function, int32_t instanceID, void* userData,
                     DelayedCallCleanup cleanup, int32_t mode, float delaySeconds, float repeatRate) override
    {
        DelayedCallManager::CallDelayed(function, instanceID, userData, cleanup, mode, delaySeconds,
                                        repeatRate);
    }

    void CancelCallDelayed(int32_t instanceID, DelayedCallFunction function, DelayedCallPredicate predicate,
                           void* predicateData) override
    {
        DelayedCallManager* manager = GetDelayedCallManagerPtr();
        if (manager == nullptr)
            return;
        if (predicate == nullptr)
        {
            manager->CancelCallDelayed(instanceID, function, nullptr, nullptr);
            return;
        }
        PredicateThunk thunk{predicate, predicateData};
        manager->CancelCallDelayed(instanceID, function, &PredicateThunk::Call, &thunk);
    }

private:
    struct PredicateThunk
    {
        DelayedCallPredicate predicate;
        void* data;
        static int32_t Call(void* userData, void* thunk)
        {
            const PredicateThunk* self = static_cast<const PredicateThunk*>(thunk);
            return self->predicate(userData, self->data) ? 1 : 0;
        }
    };
};

DelayedCallManagerScheduler g_Scheduler;

// The script-asset set as it is serialized: a "set" of "PPtr<MonoScript>".
struct ScriptReferenceSet
{
    std::vector<PPtr<MonoScript>> items;
};

// The process keeps numbers in the "C" form whatever the runtime does with the locale.
void KeepNumericLocaleC()
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (current == nullptr || std::strcmp(current, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
}
} // namespace

DelayedCallScheduler& GetDelayedCallManagerScheduler()
{
    return g_Scheduler;
}

template <> struct SerializeTraits<ScriptReferenceSet>
{
    typedef ScriptReferenceSet value_type;
    static const char* GetTypeString() { return "set"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.items);
    }
};

// ---------------------------------------------------------------------------------------------
// MonoManager
// ---------------------------------------------------------------------------------------------

TORVO_IMPLEMENT_CLASS(MonoManager, "MonoManager")

MonoManager::MonoManager(MemoryLabel label, CreationRegistration mode) : ScriptingManager(label, mode) {}

MonoManager::~MonoManager()
{
    // The scripts made at run time (for a component added by its class) belong to no file and to nothing
    // else: they go with the manager they registered with.
    const std::set<int32_t> made = std::move(m_MadeScripts);
    m_MadeScripts.clear();
    for (int32_t id : made)
    {
        m_Scripts.erase(id);
        MonoScript* script = dynamic_instanceID_cast<MonoScript>(Object::IDToPointer(id));
        if (script != nullptr && !script->IsPersistent())
            Object::DeleteInstance(script);
    }
    SetStackTraceProvider(nullptr);
    m_AssemblyImages.clear();
    m_AssemblyNames.clear();
}

template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);

    ScriptReferenceSet scripts;
    if constexpr (TransferFunction::IsWriting() || TransferFunction::IsRemapPPtrTransfer() ||
                  TransferFunction::IsTypeTreeWriter())
    {
        scripts.items.reserve(m_Scripts.size());
        for (int32_t id : m_Scripts)
            scripts.items.push_back(PPtr<MonoScript>::FromInstanceID(id));
    }
    transfer.Transfer(scripts, "m_Scripts");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (transfer.IsWriteBack())
        {
            m_Scripts.clear();
            for (const PPtr<MonoScript>& p : scripts.items)
                m_Scripts.insert(p.GetInstanceID());
        }
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // A safe read that finds no stored field leaves the set as it was.
        if (!scripts.items.empty() || transfer.DidReadLastProperty())
        {
            m_Scripts.clear();
            for (const PPtr<MonoScript>& p : scripts.items)
                m_Scripts.insert(p.GetInstanceID());
        }
    }
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

void MonoManager::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    LoadAssemblies();
    FillCoreScriptingClasses();
    RebuildClassIDMap();
    SetStackTraceProvider(&Scripting::LogStackTraceProvider);
}

void MonoManager::LoadAssemblies()
{
    m_AssemblyImages.resize(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i].empty())
            continue;
        rt::Domain* domain = rt::DomainGet();
        m_AssemblyImages[i] =
            FromImage(domain != nullptr ? rt::AssemblyOpen(domain, m_AssemblyNames[i].c_str()) : nullptr);
    }
    Scripting::SetFirstScriptImage(m_AssemblyImages.empty() ? nullptr : m_AssemblyImages[0]);

    ScriptingInvocationNoArgs invocation("TorvoEngine.dll", "TorvoEngine", "UnhandledExceptionHandler",
                                         "RegisterUECatcher");
    if (invocation.HasMethod())
    {
        ScriptingObjectPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
}

int32_t MonoManager::GetAssemblyIndex(ScriptingImagePtr image) const
{
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (m_AssemblyImages[i] == image)
            return static_cast<int32_t>(i);
    return -1;
}

ScriptingImagePtr MonoManager::GetAssemblyImage(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_AssemblyImages.size())
        return nullptr;
    return m_AssemblyImages[index];
}

MonoScript* MonoManager::FindRuntimeScriptByName(const char* className)
{
    if (className == nullptr)
        return nullptr;
    for (auto it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        Object* object = DereferencePPtr(*it);
        if (object == nullptr)
        {
            it = m_Scripts.erase(it);
            continue;
        }
        MonoScript* script = dynamic_instanceID_cast<MonoScript>(object);
        if (script != nullptr && script->GetScriptClassName() == className)
            return script;
        ++it;
    }
    return nullptr;
}

MonoScript* MonoManager::FindRuntimeScriptByClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    for (auto it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        Object* object = DereferencePPtr(*it);
        if (object == nullptr)
        {
            it = m_Scripts.erase(it);
            continue;
        }
        MonoScript* script = dynamic_instanceID_cast<MonoScript>(object);
        if (script != nullptr && script->GetScriptClass() == klass)
            return script;
        ++it;
    }
    return nullptr;
}

void MonoManager::RegisterRuntimeScript(MonoScript& script)
{
    m_Scripts.insert(script.GetInstanceID());
    m_MadeScripts.insert(script.GetInstanceID());
}

MonoManager& GetMonoManager()
{
    return *GetMonoManagerPtr();
}

MonoManager* GetMonoManagerPtr()
{
    return dynamic_instanceID_cast<MonoManager>(GetManagerFromContext(kMonoManager));
}

void RegisterMonoManagerClassCallbacks()
{
    RegisterClassCallbacks(MonoManager::kClassID, &MonoManager::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}

// ---------------------------------------------------------------------------------------------
// Runtime start and shutdown
// ---------------------------------------------------------------------------------------------

void AddInternalCallRegistrationList(InternalCallRegistrationList list)
{
    if (list == nullptr)
        return;
    RegistrationLists().push_back(list);
    if (g_RuntimeStarted)
        list();
}

void SetScriptingRuntimeUsesFinalizerThread(bool use)
{
    g_UseFinalizerThread = use;
}

bool StartScriptingRuntime(const char* dataFolder, const char* configFolder, int argc,
                           const char* const* argv)
{
    if (g_RuntimeStarted)
        return true;
    // Every native body is known before the runtime starts.
    for (InternalCallRegistrationList list : RegistrationLists())
        list();
    g_RuntimeOptionWord = 0;
    rt::RuntimeSetCommandLine(argc, argv);
    rt::RuntimeSetDirectories(dataFolder != nullptr ? dataFolder : "",
                              configFolder != nullptr ? configFolder : "");

    rt::RuntimeOptions options;
    options.finalizerThread = g_UseFinalizerThread;
    rt::RuntimeInit(options);
    KeepNumericLocaleC();

    if (!g_LazyScriptCacheRegistered)
    {
        RegisterLazyScriptCache();
        g_LazyScriptCacheRegistered = true;
    }
    LazyScriptCache::Initialize();
    InstallScriptingBridge();
    SetDelayedCallScheduler(&g_Scheduler);
    g_RuntimeStarted = true;
    return true;
}

void ShutdownScriptingRuntime()
{
    SetStackTraceProvider(nullptr);
    if (!g_RuntimeStarted)
        return;
    FreeScriptHeldCoroutines();
    // The class tables refer to classes of this runtime start; they are filled again by the next.
    RunScriptingClassCacheClearCallbacks();
    LazyScriptCache::Clear();
    SetDelayedCallScheduler(nullptr);
    UninstallScriptingBridge();
    rt::RuntimeShutdown();
    g_RuntimeStarted = false;
}

bool IsScriptingRuntimeStarted()
{
    return g_RuntimeStarted;
}

uint32_t GetScriptingRuntimeOptionWord()
{
    return g_RuntimeOptionWord;
}

namespace Scripting
{
ScriptingClassPtr ClassFromName(const char* /*assemblyName*/, const char* nameSpace, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* ns = nameSpace != nullptr ? nameSpace : "";
    if (rt::Image* corlib = rt::GetCorlib())
        if (rt::Class* klass = rt::ClassFromNameInImage(corlib, ns, name))
            return reinterpret_cast<ScriptingClassPtr>(klass);
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || manager->GetAssemblyCount() == 0)
        return reinterpret_cast<ScriptingClassPtr>(rt::ClassFromName(ns, name));
    for (int32_t i = 0; i < manager->GetAssemblyCount(); ++i)
    {
        rt::Image* image = ToImage(manager->GetAssemblyImage(i));
        if (image == nullptr)
            continue;
        if (rt::Class* klass = rt::ClassFromNameInImage(image, ns, name))
            return reinterpret_cast<ScriptingClassPtr>(klass);
    }
    return nullptr;
}
} // namespace Scripting
