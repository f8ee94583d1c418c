#pragma once
// Native audio plugin effects: the definitions plugins announce become kit DSP descriptions, and the
// kit's DSP callbacks reach the plugin's callbacks with a per-instance state that carries the host's
// clock, rate and buffer length. The records are a binary interface (sizes checked below).
#include <cstdint>
#include <vector>

#include "platform/audiokit/AudioKit.h"

struct EffectPluginState;

typedef int (*EffectPluginCallback)(EffectPluginState* state);
typedef int (*EffectPluginProcess)(EffectPluginState* state, float* in, float* out, unsigned int length,
                                   int inChannels, int outChannels);
typedef int (*EffectPluginSetPosition)(EffectPluginState* state, unsigned int position);
typedef int (*EffectPluginSetParameter)(EffectPluginState* state, int index, float value);
typedef int (*EffectPluginGetParameter)(EffectPluginState* state, int index, float* value, char* valueText);

struct EffectPluginParameter
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    uint8_t reserved[12];
};
static_assert(sizeof(EffectPluginParameter) == 64, "the parameter record is 64 bytes");

enum : uint64_t
{
    kEffectPluginSideChainInput = 1u << 0,
    kEffectPluginSpatializer = 1u << 1,
};

struct EffectPluginDefinition
{
    uint32_t structSize;          // 136
    uint32_t parameterStructSize; // 64
    uint32_t reserved0[3];
    uint32_t numParameters;
    uint64_t flags;
    char name[32];
    EffectPluginCallback create;
    EffectPluginCallback release;
    EffectPluginCallback reset;
    EffectPluginProcess process;
    EffectPluginSetPosition setPosition;
    EffectPluginParameter* parameters;
    EffectPluginSetParameter setParameter;
    EffectPluginGetParameter getParameter;
    void* reserved1;
};
static_assert(sizeof(EffectPluginDefinition) == 136, "the definition record is 136 bytes");

struct EffectPluginWrapper;

// What the plugin sees of its instance (the first 80 bytes), then the host's own part.
struct EffectPluginState
{
    uint32_t structSize; // 80
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t reserved0;
    void* hostState;
    void* spatializerData;
    uint32_t dspBufferSize;
    uint32_t hostAPIVersion; // 0x10300
    uint64_t reserved1;
    // Host-only.
    EffectPluginWrapper* wrapper;
    FMOD::DSP* dsp;
    uint8_t reserved2[32];
};
static_assert(sizeof(EffectPluginState) == 128, "the state record is 128 bytes");

constexpr uint32_t kEffectPluginHostAPIVersion = 0x10300;

// A counted reference to the wrapper of one definition, or a built-in kit DSP type.
class EffectPluginRef
{
public:
    EffectPluginRef() = default;
    EffectPluginRef(const EffectPluginRef& other);
    EffectPluginRef& operator=(const EffectPluginRef& other);
    ~EffectPluginRef() { Reset(); }

    static EffectPluginRef Create(const EffectPluginDefinition& definition);
    static EffectPluginRef BuiltIn(FMOD_DSP_TYPE type);
    void Reset();
    bool IsValid() const { return m_Wrapper != nullptr || m_BuiltInType != 0; }
    const EffectPluginDefinition* GetDefinition() const;

    // A kit DSP running the effect; null on failure. `spatializerData` receives the spatializer block.
    FMOD::DSP* CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                         void** spatializerData = nullptr) const;

    bool m_Seen = false;

private:
    EffectPluginWrapper* m_Wrapper = nullptr;
    int32_t m_BuiltInType = 0;
};

// The provider of the definitions compiled into the application (the player installs it); null: none.
typedef int (*NativePluginEffectProvider)(const EffectPluginDefinition** definitions, int capacity);
void AddNativePluginEffectProvider(NativePluginEffectProvider provider);
void RemoveNativePluginEffectProvider(NativePluginEffectProvider provider);

// Brings the references in step with the registered definitions and answers them (empty when audio is
// disabled). The first reference whose name matches a definition keeps it; vanished ones go.
std::vector<EffectPluginRef>& RefreshEffectPlugins();
// The refreshed references whose definitions are spatializers.
void GetSpatializerEffects(std::vector<EffectPluginRef>& out);
