#pragma once
// The object model's view of the script runtime, implemented over the scripting layer. The runtime
// start installs it with InstallScriptingBridge; shutdown removes it.
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/scripting/ScriptingTypes.h"

class ScriptingBridgeImpl : public ScriptingBridge
{
public:
    ScriptingGCHandle GCHandleNew(ScriptingObjectPtr object) override;
    void GCHandleFree(ScriptingGCHandle handle) override;
    ScriptingObjectPtr GCHandleGetTarget(ScriptingGCHandle handle) override;
    void SetWrapperNativePointer(ScriptingObjectPtr object, Object* native) override;
    ScriptingObjectPtr GetOrCreateScriptingObject(Object* object) override;
    int32_t GetInstanceIdFromScriptingObject(ScriptingObjectPtr object) override;
    ScriptingClassPtr ObjectGetClass(ScriptingObjectPtr object) override;
    int32_t ClassGetInstanceSize(ScriptingClassPtr klass) override;
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override;
    const char* GetClassName(ScriptingClassPtr klass) override;
    const char* GetClassNamespace(ScriptingClassPtr klass) override;
    // Script components: their script class, execution order and teardown.
    ScriptingClassPtr GetBehaviourScriptClass(Object* behaviour) override;
    std::string GetBehaviourScriptClassName(Object* behaviour) override;
    int32_t GetScriptExecutionOrder(Object* behaviour) override;
    void ShutdownScriptInstance(Object* behaviour) override;
    bool IsBehaviourDestroyInProgress(Object* behaviour) override;
    int32_t GetBehaviourScriptInstanceID(Object* behaviour) override;
    bool CopyBehaviourScript(Object* clone, Object& source) override;

    // Over the runtime's liveness walk, filtered to the engine's object class ("TorvoEngine.Object").
    ScriptReachabilityWalk* BeginReachabilityWalk(int32_t capacity, ScriptReachableIdFn report,
                                                  void* userData) override;
    void WalkReachableFromStatics(ScriptReachabilityWalk* walk) override;
    void WalkReachableFromBehaviour(ScriptReachabilityWalk* walk, Object* behaviour) override;
    void EndReachabilityWalk(ScriptReachabilityWalk* walk) override;

    // The script-side static "RectTransform.SendReapplyDrivenProperties" with the wrapper, when the
    // script manager exists.
    void SendReapplyDrivenProperties(Object* rectTransform) override;

    bool IsScriptRuntimeUp() override;
    bool ExtractStackTrace(std::string& stackTrace) override;
    bool PostprocessStacktrace(const std::string& stackTrace, std::string& result) override;
};

// The wrapper class made for engine objects of a class ID (and, unless overridden, its derived
// classes). Class 114 (script components) never gets one here.
void SetWrapperClassForClassID(int32_t classID, ScriptingClassPtr klass);
ScriptingClassPtr GetWrapperClassForClassID(int32_t classID);
void ClearWrapperClasses();

void InstallScriptingBridge();
void UninstallScriptingBridge();
ScriptingBridgeImpl& GetScriptingBridgeImpl();
