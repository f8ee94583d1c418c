#include "engine/scripting/MonoScript.h"

#include "engine/objects/ObjectTransfer.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/Scripting.h"

namespace
{
// After-load modes with this bit come after a read that marks the script itself (AfterRead).
constexpr int32_t kAfterLoadSkipCacheBit = 2;
} // namespace

template <class TransferFunction> void MonoScriptPropertiesHash::Transfer(TransferFunction& transfer)
{
    static const char* const kNames[16] = {
        "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
        "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
    for (int i = 0; i < 16; ++i)
        transfer.Transfer(bytes[i], kNames[i]);
}

TORVO_IMPLEMENT_CLASS(MonoScript, "MonoScript")

MonoScript::MonoScript(MemoryLabel label, CreationRegistration mode) : TextAsset(label, mode) {}

MonoScript::~MonoScript()
{
    ReleaseScriptCache();
}

template <class TransferFunction> void MonoScript::Transfer(TransferFunction& transfer)
{
    // The stored form starts with the name; the text of the text asset is not part of it.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kMetaFlagNotEditable);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kMetaFlagNotEditable);
    transfer.Transfer(m_ClassName, "m_ClassName", kMetaFlagNotEditable);
    transfer.Transfer(m_Namespace, "m_Namespace", kMetaFlagNotEditable);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kMetaFlagNotEditable);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kMetaFlagHidden);

    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        if (transfer.IsVersionAtMost(1))
        {
            std::string identifier;
            transfer.Transfer(identifier, "m_AssemblyIdentifier");
            if (transfer.DidReadLastProperty())
            {
                if (identifier == "Torvo Engine Special")
                {
                    m_AssemblyName = "TorvoEngine.dll";
                    m_Namespace = "TorvoEngine";
                }
                else if (identifier == "Torvo Editor Special")
                {
                    m_AssemblyName = "TorvoEditor.dll";
                    m_Namespace = "TorvoEditor";
                }
                else
                {
                    m_AssemblyName = "Assembly - " + identifier + ".dll";
                }
            }
        }
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

void MonoScript::CleanupBeforeDestroy()
{
    ReleaseScriptCache();
    Super::CleanupBeforeDestroy();
}

void MonoScript::AfterRead()
{
    Super::AfterRead();
    // The data changed: the next after-load step builds the cache again. Reads may run on the preload
    // thread, where the manager's class map must not be touched.
    m_NeedsCacheRebuild = true;
}

void MonoScript::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    if ((awakeMode & kAfterLoadSkipCacheBit) == 0 || m_NeedsCacheRebuild || m_ScriptCache == nullptr)
        RebuildCache();
}

void MonoScript::DidReloadFromDisk()
{
    RebuildCache();
}

MonoScript* MonoScript::CreateForClass(ScriptingClassPtr klass)
{
    MonoScript* script = CreateObjectOfClass<MonoScript>(kMemBaseObject);
    if (script == nullptr)
        return nullptr;
    const char* name = klass != nullptr ? Scripting::ClassGetName(klass) : "";
    const char* nameSpace = klass != nullptr ? Scripting::ClassGetNamespace(klass) : "";
    const char* image = klass != nullptr ? Scripting::ClassGetImageName(klass) : "";
    script->Init("", name != nullptr ? name : "", nameSpace != nullptr ? nameSpace : "",
                 image != nullptr ? image : "", false);
    script->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

void MonoScript::Init(const std::string& text, const std::string& className, const std::string& nameSpace,
                      const std::string& assemblyName, bool isEditorScript)
{
    SetScript(text.c_str());
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = MonoScriptPropertiesHash();
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->RegisterRuntimeScript(*this);
}

void MonoScript::RebuildCache()
{
    m_NeedsCacheRebuild = false;
    ScriptingClassPtr klass =
        Scripting::ClassFromName(m_AssemblyName.c_str(), m_Namespace.c_str(), GetScriptClassName().c_str());
    ReleaseScriptCache();
    MonoScriptCache* cache = GetOrCreateScriptCache(klass, true, this);
    m_ScriptCache = cache;
    if (cache != nullptr)
        cache->Retain();
}

void MonoScript::ReleaseScriptCache()
{
    if (MonoScriptCache* cache = m_ScriptCache)
    {
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

ScriptingClassPtr MonoScript::GetScriptClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int32_t MonoScript::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptKind() : kScriptKindNotInitialized;
}

std::string MonoScript::GetFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

void RegisterMonoScriptClassCallbacks()
{
    RegisterClassCallbacks(MonoScript::kClassID, &MonoScript::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
