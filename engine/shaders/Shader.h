#pragma once
// Shader: the engine object (class 48, a text asset) holding a shader's Tintwork source, its compiled
// sub-programs (decompressed from the stored blob until the first parse) and the shaders it depends on.
// Loading parses the source into the runtime shader; a shader that cannot be parsed, or none of whose
// sub-shaders runs on the device, uses the parsed error shader instead (and reports itself unsupported).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/PPtr.h"
#include "engine/scripting/TextAsset.h"

class ShaderPropertySheet;
namespace Tintwork
{
class RuntimeShader;
class Pass;
} // namespace Tintwork

class Shader : public TextAsset
{
    TORVO_DECLARE_CLASS(Shader, TextAsset, 48)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Shader(MemoryLabel label, CreationRegistration mode);
    ~Shader() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    // The name the source declares (the object's own name until the first parse).
    const char* GetName() const override;
    const std::string& GetScriptClassName() const override { return m_ParsedName; }
    // Replaces the source and parses it; false when the result is the error shader's.
    bool SetScript(const char* text) override;

    void ParseIfNeeded();
    bool NeedsParse() const { return m_NeedsParse; }
    // The parsed shader: owned, or the shared error shader's; null only without an error shader.
    Tintwork::RuntimeShader* GetParsedShader() const { return m_Parsed; }
    bool IsSupported() const;

    // Queries answer neutrally without a parsed shader: no pass, count 0, queue 2000.
    int32_t GetActiveSubShaderIndex() const;
    int32_t GetPassCount() const;
    int32_t GetRenderQueue() const;
    bool IsBatchingDisabled(float lodFade) const;
    Tintwork::Pass* GetShadowCasterPass(int32_t& outIndex) const
    {
        outIndex = m_ShadowCasterIndex;
        return m_ShadowCasterPass;
    }
    Tintwork::Pass* GetShadowCasterPassForSubShader(int32_t subShader, int32_t& outIndex) const;
    int32_t FindSubShaderWithTagValue(int32_t tagName, int32_t tagValue) const;
    // A new sheet of the declared defaults (an empty one without a parsed shader); the caller owns it.
    ShaderPropertySheet* MakeProperties() const;

    // Record `index` of the decompressed sub-program blob (present until the first parse).
    bool GetSubProgramData(uint32_t index, const uint8_t*& outData, size_t& outSize) const;
    const std::vector<uint8_t>& GetSubProgramBlob() const { return m_Blob; }
    // Whether a stored blob was present but could not be decompressed (the reason is logged).
    bool HadDamagedBlob() const { return m_DamagedBlob; }

    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    // The built-in error and clear shaders, loaded once through the installed loader.
    static Shader* GetErrorShader();
    static Shader* GetClearShader();
    // The parsed error shader every fallen-back shader shares; null until the error shader loaded.
    static Tintwork::RuntimeShader* GetDefaultParsedShader();
    // How built-in shaders are loaded (the start-up installs the default resource file's loader).
    using BuiltinShaderLoader = Shader* (*)(const char* name);
    static void SetBuiltinShaderLoader(BuiltinShaderLoader loader);
    // Engine shutdown: destroys the shared default and forgets the cached built-ins.
    static void UnloadDefaultShader();
    // The process-wide level-of-detail limit used for shaders without a limit of their own.
    static int32_t GetGlobalMaximumLOD();

    // Shaders whose programs turned out unsupported, handled by ProcessPendingSupportChanges.
    static void QueueForRecheck(const Shader* shader);
    static void QueueAsUnsupported(const Shader* shader);
    static void ProcessPendingSupportChanges();

private:
    void Parse();
    void AfterParse();
    void FindShadowCasterPass();
    void ReleaseParsed();

    Tintwork::RuntimeShader* m_Parsed = nullptr;
    Tintwork::Pass* m_ShadowCasterPass = nullptr;
    int32_t m_ShadowCasterIndex = 0;
    std::string m_ParsedName;
    std::vector<uint8_t> m_Blob;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsParse = false;
    bool m_DamagedBlob = false;
};

void RegisterShaderClassCallbacks();
