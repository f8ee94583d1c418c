/*
 * Runs script methods around a scene's awakening, using index lists and name tables that Transfer
 * reads and writes. InitializeClass hooks two scene callbacks; both lead to OnSceneAwake, which
 * filters by load mode and hands the phase to ExecuteInitializeOnLoad. From there ExecuteMethods
 * follows each list entry through a chain of indexes, from method to class to assembly and
 * namespace, and ends with four names. These go to the installed hook or, when there is none, to
 * the script runtime, which looks up the class and method by name at every call.
 */
#include "engine/player/RuntimeInitializeOnLoadManager.h"

#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"

TORVO_IMPLEMENT_CLASS(RuntimeInitializeOnLoadManager, "RuntimeInitializeOnLoadManager")

namespace
{
// Null means calls go to the script runtime. The hook is shared by the whole process, so it
// outlives a manager instance until it is set again.
RuntimeInitializeOnLoadManager::InvokeStaticMethod g_InvokeHook = nullptr;

// The class through the script manager's search (core library, then the loaded assemblies in load
// order), the method by name in the class or its bases; the call goes through an invocation, which
// reports a thrown exception with its stack trace. Only a static method without parameters can be
// called without arguments; anything else is skipped like a missing method.
void InvokeStaticMethodThroughScripting(int32_t managerInstanceID, const std::string& assemblyName,
                                        const std::string& namespaceName, const std::string& className,
                                        const std::string& methodName)
{
    // The class search below needs a running script runtime; without one the method is dropped
    // without a message.
    if (!GetScriptingBridge().IsScriptRuntimeUp())
        return;
    ScriptingClassPtr klass =
        Scripting::ClassFromName(assemblyName.c_str(), namespaceName.c_str(), className.c_str());
    if (klass == nullptr)
        return;
    const ScriptingMethodPair method = Scripting::FindMethod(klass, methodName.c_str());
    // The validity test has to come first, because the two queries after it read the method that
    // the search returned.
    if (!method.IsValid() || Scripting::MethodIsInstance(method.method) ||
        Scripting::MethodGetParameterCount(method.method) != 0)
        return;
    ScriptingInvocationNoArgs invocation(method);
    // Names the manager as the context object of the call, since a static method has no object of
    // its own to offer.
    invocation.contextInstanceID = managerInstanceID;
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// Tests the sign before the cast to an unsigned type, so a negative index is refused by itself and
// not through wraparound. For a table of 3 entries, 0 to 2 pass, while 3 and -1 fail.
template <class T> bool InRange(const std::vector<T>& table, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < table.size();
}

// Shared end of both scene callbacks. Load modes other than 2 and 4 run nothing, and neither does
// a context without this manager. The manager is looked up at each event because the callbacks are
// static and carry no instance.
void OnSceneAwake(bool before, int32_t loadMode)
{
    if (loadMode != 2 && loadMode != 4)
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(before);
}
} // namespace

// The order of the calls is the stored layout, so a field can't be moved here without changing how
// existing data is read. The bool is followed by an alignment, so what comes next does not start
// right behind it.
template <class TransferFunction> void RuntimeInitializeClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(m_IsTorvoClass, "m_IsTorvoClass");
    transfer.Align();
}

template <class TransferFunction> void RuntimeInitializeClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    transfer.Align();
}

// The tables hold plain indexes into one another, and nothing is checked while reading.
// ExecuteMethods does the range checks at the time of use, so tables that don't fit together still
// load.
template <class TransferFunction> void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeTorvoMethodExecutionOrders, "m_BeforeTorvoMethodExecutionOrders");
    transfer.Transfer(m_AfterTorvoMethodExecutionOrders, "m_AfterTorvoMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)

void RuntimeInitializeOnLoadManager::SetInvokeStaticMethodHook(InvokeStaticMethod hook)
{
    g_InvokeHook = hook;
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(bool beforeSceneAwake)
{
    // Copies: a method may reach this manager while its list runs.
    const std::vector<int32_t> engineList =
        beforeSceneAwake ? m_BeforeTorvoMethodExecutionOrders : m_AfterTorvoMethodExecutionOrders;
    ExecuteMethods(engineList);
    // Picked after the engine methods have run, so a change they make to the game list of this
    // phase takes effect at once.
    const std::vector<int32_t> gameList =
        beforeSceneAwake ? m_BeforeMethodExecutionOrders : m_AfterMethodExecutionOrders;
    ExecuteMethods(gameList);
}

// Resolves one entry at a time and leaves the loop running on a bad one. With index 5, the method
// is m_ClassMethodInfos[5]; if its m_ClassIndex is 2, the class is m_ClassInfos[2], whose two
// indexes pick the assembly and namespace names.
void RuntimeInitializeOnLoadManager::ExecuteMethods(const std::vector<int32_t>& methodIndexes)
{
    for (const int32_t index : methodIndexes)
    {
        // The stored tables come from a file; an entry pointing outside them is skipped.
        if (!InRange(m_ClassMethodInfos, index))
        {
            TORVO_ERROR_OBJ(Format("Runtime initialize method index %d is out of range (%d methods)", index,
                                   static_cast<int>(m_ClassMethodInfos.size()))
                                .c_str(),
                            GetInstanceID());
            continue;
        }
        const RuntimeInitializeClassMethodInfo& method = m_ClassMethodInfos[index];
        // The class index comes from the method record and not from the list, so it needs its own
        // check before it is used.
        if (!InRange(m_ClassInfos, method.m_ClassIndex))
        {
            TORVO_ERROR_OBJ(
                Format("Runtime initialize class index %d of method %d is out of range (%d classes)",
                       method.m_ClassIndex, index, static_cast<int>(m_ClassInfos.size()))
                    .c_str(),
                GetInstanceID());
            continue;
        }
        const RuntimeInitializeClassInfo& info = m_ClassInfos[method.m_ClassIndex];
        // Both name indexes are tested together, so one message covers either being wrong, and it
        // gives the class index to look for.
        if (!InRange(m_AssemblyNames, info.m_AssemblyNameIndex) ||
            !InRange(m_NamespaceNames, info.m_NamespaceIndex))
        {
            TORVO_ERROR_OBJ(Format("Runtime initialize class %d names an assembly or namespace out of range",
                                   method.m_ClassIndex)
                                .c_str(),
                            GetInstanceID());
            continue;
        }
        const std::string& assemblyName = m_AssemblyNames[info.m_AssemblyNameIndex];
        const std::string& namespaceName = m_NamespaceNames[info.m_NamespaceIndex];
        if (g_InvokeHook != nullptr)
            g_InvokeHook(assemblyName, namespaceName, info.m_ClassName, method.m_MethodName);
        else
            InvokeStaticMethodThroughScripting(GetInstanceID(), assemblyName, namespaceName, info.m_ClassName,
                                               method.m_MethodName);
    }
}

void RuntimeInitializeOnLoadManager::OnBeforeSceneAwake(Scene*, AwakeFromLoadQueue&, int32_t loadMode)
{
    OnSceneAwake(true, loadMode);
}

void RuntimeInitializeOnLoadManager::OnAfterSceneAwake(Scene*, AwakeFromLoadQueue&, int32_t loadMode)
{
    OnSceneAwake(false, loadMode);
}

// Registers static functions once for the class, not for each manager. CleanupClass has to
// unregister the same two functions, or the callbacks would stay in the global lists.
void RuntimeInitializeOnLoadManager::InitializeClass()
{
    GetGlobalCallbacks().beforeSceneAwake.Register(&RuntimeInitializeOnLoadManager::OnBeforeSceneAwake);
    GetGlobalCallbacks().afterSceneAwake.Register(&RuntimeInitializeOnLoadManager::OnAfterSceneAwake);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GetGlobalCallbacks().beforeSceneAwake.Unregister(&RuntimeInitializeOnLoadManager::OnBeforeSceneAwake);
    GetGlobalCallbacks().afterSceneAwake.Unregister(&RuntimeInitializeOnLoadManager::OnAfterSceneAwake);
}

// Yields null when the context slot holds no manager of this type, which OnSceneAwake relies on to
// do nothing.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    return dynamic_instanceID_cast<RuntimeInitializeOnLoadManager>(
        GetManagerFromContext(kRuntimeInitializeOnLoadManager));
}

void RegisterRuntimeInitializeOnLoadManagerClassCallbacks()
{
    RegisterClassCallbacks(RuntimeInitializeOnLoadManager::kClassID,
                           &RuntimeInitializeOnLoadManager::RegisterClassInfoStatic,
                           &RuntimeInitializeOnLoadManager::InitializeClass, nullptr,
                           &RuntimeInitializeOnLoadManager::CleanupClass);
}
