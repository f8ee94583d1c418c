#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/TerrainTreePropertyNames.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/core/utilities/UnicodeConversion.h"
#include "engine/gfx/BuiltinShaderParams.h"

namespace
{
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct PropertyNameRegistry
{
    std::map<const char*, int32_t, CStringLess> indexByName;
    std::vector<const char*> names; // registration number -> name (the same copies the map keys)
    int32_t nextNumber = 0;
};

// A queued registration. A name asked for by value (`GetPropertyIndex`, the script call, a temporary
// FastPropertyName) has no target: its text is copied, because neither the caller's object nor its text
// lives until start-up.
struct PendingName
{
    FastPropertyName* target;
    const char* name;
    bool ownsName;
};

PropertyNameRegistry* g_Registry = nullptr;

// Registrations made before the registry exists. Constant-initialised so static initialisers of any
// translation unit can add to it.
PendingName g_Pending[kMaxPendingPropertyNames];
int32_t g_PendingCount = 0;

const char* const kNonInit = "<noninit>";

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = (char*)TORVO_MALLOC(kMemShader, length + 1);
    std::memcpy(copy, name, length + 1);
    return copy;
}

int32_t Register(const char* name)
{
    auto found = g_Registry->indexByName.find(name);
    if (found != g_Registry->indexByName.end())
        return found->second;

    char* copy = CopyName(name);
    int32_t index;
    int32_t builtin;
    if ((builtin = FindBuiltinShaderParam(kBuiltinVector, name)) >= 0)
        index = (int32_t)(kShaderPropBuiltinVector | (uint32_t)builtin);
    else if ((builtin = FindBuiltinShaderParam(kBuiltinMatrix, name)) >= 0)
        index = (int32_t)(kShaderPropBuiltinMatrix | (uint32_t)builtin);
    else if ((builtin = FindBuiltinShaderParam(kBuiltinTexture, name)) >= 0)
        index = (int32_t)(kShaderPropBuiltinTexture | (uint32_t)builtin);
    else
    {
        index = g_Registry->nextNumber++;
        g_Registry->names.push_back(copy);
    }
    g_Registry->indexByName.emplace(copy, index);
    return index;
}

void StaticInitialize(void*)
{
    ShaderLab::InitializePropertyNames();
}

void StaticCleanup(void*)
{
    ShaderLab::CleanupPropertyNames();
}

const bool g_RegisteredWithStaticList =
    GetStaticCallbackList().Register(true, StaticInitialize, StaticCleanup, 0, nullptr);

void Queue(FastPropertyName* target, const char* name)
{
    if (g_PendingCount >= kMaxPendingPropertyNames)
    {
        // The queue is a fixed table filled by static initialisers; more names than it holds is a
        // build fault that must not pass silently or write past the table.
        ReportLogEntry("More shader property names registered before start-up than the queue holds", __LINE__,
                       kLogModeFatal);
        std::_Exit(-1);
    }
    if (target != nullptr)
    {
        g_Pending[g_PendingCount++] = PendingName{target, name, false};
        return;
    }
    // Plain malloc: this may run before the engine's memory manager starts.
    const size_t length = std::strlen(name);
    char* copy = (char*)std::malloc(length + 1);
    std::memcpy(copy, name, length + 1);
    g_Pending[g_PendingCount++] = PendingName{nullptr, copy, true};
}

// The index of a name nobody keeps an object for; before start-up the name is queued and -1 answered.
int32_t IndexOfName(const char* name)
{
    if (g_Registry == nullptr)
    {
        Queue(nullptr, name);
        return kFastPropertyNameUninitialized;
    }
    return Register(name);
}
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (g_Registry == nullptr)
    {
        Queue(this, name);
        return;
    }
    index = Register(name);
}

const char* FastPropertyName::GetName() const
{
    return ShaderLab::GetPropertyName(index);
}

namespace ShaderLab
{
int32_t GetPropertyIndex(const char* name)
{
    return IndexOfName(name);
}

const char* GetPropertyName(int32_t index)
{
    if (index == kFastPropertyNameUninitialized)
        return kNonInit;
    const uint32_t kind = (uint32_t)index & kShaderPropKindMask;
    const int32_t position = (int32_t)((uint32_t)index & ~kShaderPropKindMask);
    const char* name = nullptr;
    if (kind == kShaderPropBuiltinVector)
        name = GetBuiltinShaderParamName(kBuiltinVector, position);
    else if (kind == kShaderPropBuiltinMatrix)
        name = GetBuiltinShaderParamName(kBuiltinMatrix, position);
    else if (kind == kShaderPropBuiltinTexture)
        name = GetBuiltinShaderParamName(kBuiltinTexture, position);
    else if (g_Registry != nullptr && index >= 0 && index < (int32_t)g_Registry->names.size())
        name = g_Registry->names[(size_t)index];
    return name != nullptr ? name : kNonInit;
}

uint32_t HashPropertyName(const char* name)
{
    return CRC32(name, std::strlen(name)) & 0x0FFFFFFFu;
}

int32_t FindPropertyByHash(uint32_t hash)
{
    int32_t result = -1;
    if (g_Registry == nullptr)
        return result;
    for (const auto& entry : g_Registry->indexByName)
        if (HashPropertyName(entry.first) == hash)
            result = entry.second;
    return result;
}

void InitializePropertyNames()
{
    if (g_Registry != nullptr)
        return;
    // The terrain and tree names are queued by static initialisers of their own file; this call keeps that
    // file in every program that starts the registry.
    LinkTerrainTreePropertyNames();
    InitializeBuiltinShaderParamNames();
    g_Registry = new PropertyNameRegistry();
    for (int32_t i = 0; i != g_PendingCount; ++i)
    {
        const PendingName& pending = g_Pending[i];
        const int32_t index = Register(pending.name);
        if (pending.target != nullptr)
            pending.target->index = index;
        if (pending.ownsName)
            std::free(const_cast<char*>(pending.name));
    }
    g_PendingCount = 0;
}

void CleanupPropertyNames()
{
    if (g_Registry == nullptr)
        return;
    for (const auto& entry : g_Registry->indexByName)
        TORVO_FREE(kMemShader, const_cast<char*>(entry.first));
    delete g_Registry;
    g_Registry = nullptr;
    CleanupBuiltinShaderParamNames();
}

bool ArePropertyNamesInitialized()
{
    return g_Registry != nullptr;
}
} // namespace ShaderLab

int32_t ShaderPropertyToID(const uint16_t* text, size_t length)
{
    if (text == nullptr)
        return -1;
    std::vector<char> utf8(length * 4 + 1);
    size_t written = 0;
    ConvertUTF16toUTF8(text, length, utf8.data(), &written);
    utf8[written] = '\0';
    return IndexOfName(utf8.data());
}
