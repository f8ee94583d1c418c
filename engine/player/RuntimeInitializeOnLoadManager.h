#pragma once
// RuntimeInitializeOnLoadManager: the static script methods to run when the first scene loads, in four
// ordered lists (engine / game methods, before / after the scene's objects are awoken). Global manager
// slot 19.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/GameManager.h"

class Scene;
class AwakeFromLoadQueue;

struct RuntimeInitializeClassInfo
{
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    std::string m_ClassName;
    int32_t m_NumOfMethods = 0;
    int32_t m_MethodIndex = 0;
    bool m_IsTorvoClass = false;

    static const char* GetTypeString() { return "ClassInfo"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct RuntimeInitializeClassMethodInfo
{
    int32_t m_ClassIndex = 0;
    std::string m_MethodName;
    int32_t m_OrderNumber = 0;

    static const char* GetTypeString() { return "ClassMethodInfo"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager, 300)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    RuntimeInitializeOnLoadManager(MemoryLabel label, CreationRegistration mode)
        : GlobalGameManager(label, mode)
    {
    }
    ~RuntimeInitializeOnLoadManager() override {}

    // Runs the engine list, then the game list, of the phase.
    void ExecuteInitializeOnLoad(bool beforeSceneAwake);
    // Runs the methods of one index list in order; entries whose indexes lie outside the tables are
    // skipped with an error.
    void ExecuteMethods(const std::vector<int32_t>& methodIndexes);

    static void OnBeforeSceneAwake(Scene* scene, AwakeFromLoadQueue& objects, int32_t loadMode);
    static void OnAfterSceneAwake(Scene* scene, AwakeFromLoadQueue& objects, int32_t loadMode);
    static void InitializeClass();
    static void CleanupClass();

    // Each listed method is called as a static method without arguments through the script manager:
    // the class by assembly, namespace and class name, the method by name; missing ones are skipped
    // silently and an exception is reported by the invocation, the next method following. A hook
    // replaces that call (tests); null restores it.
    typedef void (*InvokeStaticMethod)(const std::string& assemblyName, const std::string& namespaceName,
                                       const std::string& className, const std::string& methodName);
    static void SetInvokeStaticMethodHook(InvokeStaticMethod hook);

    std::vector<std::string> m_AssemblyNames;
    std::vector<std::string> m_NamespaceNames;
    std::vector<RuntimeInitializeClassInfo> m_ClassInfos;
    std::vector<RuntimeInitializeClassMethodInfo> m_ClassMethodInfos;
    std::vector<int32_t> m_BeforeTorvoMethodExecutionOrders;
    std::vector<int32_t> m_AfterTorvoMethodExecutionOrders;
    std::vector<int32_t> m_BeforeMethodExecutionOrders;
    std::vector<int32_t> m_AfterMethodExecutionOrders;
};

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();

void RegisterRuntimeInitializeOnLoadManagerClassCallbacks();
