#pragma once
// ScriptMapper: the global manager (class 94, manager slot 4) that knows every shader of the build by the
// name its source declares, with the old names of built-in shaders mapped to their current ones. Scripts,
// engine code and the shader parser's fallback and used-pass lookups find shaders through it.
#include <map>
#include <string>
#include <vector>

#include "engine/objects/GameManager.h"
#include "engine/objects/PPtr.h"

class Shader;

// The stored shader map: shader reference to name; the name index is rebuilt after every read.
struct NameToObjectMap
{
    std::map<PPtr<Shader>, std::string> m_ObjectToName;
    std::multimap<std::string, PPtr<Shader>> m_NameToObject;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void RebuildIndex();
};

class ScriptMapper : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(ScriptMapper, GlobalGameManager, 94)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    ScriptMapper(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode) {}
    ~ScriptMapper() override {}

    // The shader of that exact name (bytes compared), loading it when needed: the last one not hidden
    // with all of the hide flags 61, else the first that resolves; then the same under the current name
    // of an old built-in name. Null when none resolves.
    Shader* FindShader(const std::string& name);
    // Adds a shader under a name (the data builder fills the map this way).
    void AddShader(PPtr<Shader> shader, const std::string& name);
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

    bool m_PreloadShaders = false;

private:
    Shader* FindInRange(const std::string& name);
    NameToObjectMap m_Shaders;
};

ScriptMapper* GetScriptMapperPtr();
// The current name of an old built-in shader name, or null.
const char* LookUpOldShaderName(const std::string& name);
// The lookup of the shader parser: among `dependencies` (instance IDs) for a baked shader, else through
// the ScriptMapper, appending what it found to `dependencies`. The parser's current name is kept.
Shader* FindShaderForParser(const std::string& name, std::vector<int32_t>& dependencies, bool baked);
// Parses the shader when its source changed, keeping the parser's current name.
void EnsureShaderParsed(Shader* shader);

void RegisterScriptMapperClassCallbacks();
