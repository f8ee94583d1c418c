#pragma once
// MonoScript (class 115): the engine asset that names one script class (assembly, namespace, class
// name) and carries its execution order. Script components refer to it; it holds a counted reference
// to its class's script cache (MonoScriptCache.h), built after load.
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/scripting/ScriptingTypes.h"
#include "engine/scripting/TextAsset.h"

class MonoScriptCache;

// The properties hash of a script: 16 bytes, serialized as "Hash128" ("bytes[0]".."bytes[15]").
struct MonoScriptPropertiesHash
{
    uint8_t bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class MonoScript : public TextAsset
{
    TORVO_DECLARE_CLASS(MonoScript, TextAsset, 115)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    MonoScript(MemoryLabel label, CreationRegistration mode);
    ~MonoScript() override;

    void CleanupBeforeDestroy() override;
    // Builds the cache unless the mode has the value-2 bit set.
    void AfterLoad(int32_t awakeMode) override;
    // Marks the cache for rebuilding by the after-load step that follows every read.
    void AfterRead() override;
    // Run by the persistent manager after the object's data was read again from disk.
    void DidReloadFromDisk();
    bool HasClassFlag() const override { return true; }

    // A new registered script for a class (memory label "BaseObject"), its cache built.
    static MonoScript* CreateForClass(ScriptingClassPtr klass);
    // Sets text, class name, namespace, assembly name and editor flag; zeroes the properties hash and
    // registers the script with the MonoManager (when one exists).
    void Init(const std::string& text, const std::string& className, const std::string& nameSpace,
              const std::string& assemblyName, bool isEditorScript);

    // Finds the class by assembly, namespace and class name, releases the current cache and takes
    // (and retains) the class's cache.
    void RebuildCache();

    ScriptingClassPtr GetScriptClass() const;
    // The cache's kind; -1 without a cache.
    int32_t GetScriptKind() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // Namespace + "." + class name, or the class name alone without a namespace.
    std::string GetFullClassName() const;
    const std::string& GetScriptClassName() const override { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const MonoScriptPropertiesHash& GetPropertiesHash() const { return m_PropertiesHash; }
    void SetPropertiesHash(const MonoScriptPropertiesHash& hash) { m_PropertiesHash = hash; }

private:
    void ReleaseScriptCache();

    int32_t m_ExecutionOrder = 0;
    MonoScriptPropertiesHash m_PropertiesHash;
    MonoScriptCache* m_ScriptCache = nullptr;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;
    bool m_NeedsCacheRebuild = false;
};

// Hands MonoScript (after TextAsset) to the class registry.
void RegisterMonoScriptClassCallbacks();
