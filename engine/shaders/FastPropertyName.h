#pragma once
// Shader property names held as one 32-bit index, so rendering compares names as integers. Every
// distinct name gets one index for the whole run; the top two bits tell the kind: 00 a registered
// name (its registration number), 01 a built-in vector, 10 a built-in matrix, 11 a built-in texture
// parameter (its index in that table of the graphics layer). -1 means not initialised.
//
// Names may be registered before start-up (static FastPropertyName values): such registrations are
// queued and resolved, in order, when the registry starts.
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t kFastPropertyNameUninitialized = -1;
constexpr uint32_t kShaderPropBuiltinVector = 0x40000000u;
constexpr uint32_t kShaderPropBuiltinMatrix = 0x80000000u;
constexpr uint32_t kShaderPropBuiltinTexture = 0xC0000000u;
constexpr uint32_t kShaderPropKindMask = 0xC0000000u;
constexpr int32_t kMaxPendingPropertyNames = 500;

struct FastPropertyName
{
    int32_t index = kFastPropertyNameUninitialized;

    constexpr FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    void Init(const char* name);
    const char* GetName() const;
    bool IsValid() const { return index != kFastPropertyNameUninitialized; }
    bool IsBuiltin() const
    {
        return index != kFastPropertyNameUninitialized && (index & kShaderPropKindMask) != 0;
    }

    friend bool operator==(FastPropertyName a, FastPropertyName b) { return a.index == b.index; }
    friend bool operator<(FastPropertyName a, FastPropertyName b) { return a.index < b.index; }

    // Serialized as "FastPropertyName" with one "name" string field; reading it registers the name.
    static const char* GetTypeString() { return "FastPropertyName"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

namespace ShaderLab
{
// The index of `name`, registering it when new.
int32_t GetPropertyIndex(const char* name);
// The name of an index; "<noninit>" for -1 and for a registration number never handed out.
const char* GetPropertyName(int32_t index);
// The registered or built-in index whose name's 28-bit hash equals `hash`, else -1 (the last match in
// name order wins).
int32_t FindPropertyByHash(uint32_t hash);
// The 28-bit hash the lookup compares: CRC-32 of the name's bytes, low 28 bits.
uint32_t HashPropertyName(const char* name);

// Registry start-up and shut-down (registered in the static callback list with order 0; callable
// directly by tests and tools).
void InitializePropertyNames();
void CleanupPropertyNames();
bool ArePropertyNamesInitialized();
} // namespace ShaderLab

template <class TransferFunction> void FastPropertyName::Transfer(TransferFunction& transfer)
{
    // The name is transferred as a string; the index is what lives in memory.
    std::string name = GetName();
    transfer.Transfer(name, "name");
    if constexpr (TransferFunction::IsReading())
        Init(name.c_str());
}

// The script call that turns a property name into its index: a null name (no text) gives -1 and
// registers nothing; otherwise the UTF-16 text is converted to UTF-8 and registered when new.
int32_t ShaderPropertyToID(const uint16_t* text, size_t length);
