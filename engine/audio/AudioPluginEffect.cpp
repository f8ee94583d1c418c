/*
 * Turns plugin definitions into kit DSP descriptions and carries the kit's callbacks over to the
 * plugin's. RefreshEffectPlugins asks the providers for definitions and keeps one counted wrapper
 * for each effect name. CreateDSP allocates a state for each instance and hands it to the kit as
 * user data, and every kit callback finds its plugin through that state. Each state holds a count
 * on its wrapper, so a running DSP outlives the removal of its effect from the list. The release
 * callback frees the state and gives that count back.
 */
#include "engine/audio/AudioPluginEffect.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "engine/audio/AudioManager.h"
#include "engine/core/memory/MemoryManager.h"

// Owns all that the kit description points to: paramdesc points into kitParameters, whose
// description pointers lead to descriptionTexts. kitParameters must therefore not be resized once
// Create has filled in the description. The count starts at 1 for the reference that Create
// returns.
struct EffectPluginWrapper
{
    FMOD_DSP_DESCRIPTION description{};
    EffectPluginDefinition definition{};
    std::vector<EffectPluginParameter> parameters;
    std::vector<FMOD_DSP_PARAMETERDESC> kitParameters;
    std::vector<char*> descriptionTexts;
    std::atomic<int32_t> refCount{1};

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        // fetch_sub gives the count before the subtraction, so 1 means this was the last holder.
        // The acquire-release order makes the other holders' earlier work visible before the
        // delete.
        if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        for (char* text : descriptionTexts)
            delete[] text;
        delete this;
    }
};

namespace
{
constexpr size_t kSpatializerDataSize = 152;

std::vector<NativePluginEffectProvider>& Providers()
{
    static std::vector<NativePluginEffectProvider> s_Providers;
    return s_Providers;
}

std::vector<EffectPluginRef>& References()
{
    static std::vector<EffectPluginRef> s_References;
    return s_References;
}

// A null return always comes with an error in result, and a state always with FMOD_OK, so callers
// test the pointer and pass result on.
EffectPluginState* StateOf(FMOD_DSP_STATE* dspState, FMOD_RESULT& result)
{
    result = FMOD_OK;
    void* data = nullptr;
    if (dspState == nullptr || dspState->instance == nullptr)
    {
        result = FMOD_ERR_INVALID_HANDLE;
        return nullptr;
    }
    result = reinterpret_cast<FMOD::DSP*>(dspState->instance)->getUserData(&data);
    if (result != FMOD_OK)
        return nullptr;
    if (data == nullptr)
        result = FMOD_ERR_INVALID_HANDLE;
    return static_cast<EffectPluginState*>(data);
}

FMOD_RESULT PluginResult(int result)
{
    return result == 0 ? FMOD_OK : FMOD_ERR_UNSUPPORTED;
}

// Replaces only the two low flag bits with the host's and keeps the rest, such as the side-chain
// bit 8. State flags of 9 with host flags of 2 become 10.
void RefreshFromHost(EffectPluginState& state)
{
    const AudioHostState& host = GetAudioHostState();
    state.flags = (state.flags & ~3u) | (host.flags.load(std::memory_order_relaxed) & 3u);
    state.currentDSPTick = host.dspClock.load(std::memory_order_relaxed);
    state.sampleRate = host.sampleRate.load(std::memory_order_relaxed);
    state.dspBufferSize = host.dspBufferLength.load(std::memory_order_relaxed);
}

// Runs inside createDSP, before CreateDSP has stored the new DSP, so the plugin's create callback
// sees the clock and the spatializer block but a null dsp in the host part.
FMOD_RESULT KitCreate(FMOD_DSP_STATE* dspState)
{
    FMOD_RESULT result;
    EffectPluginState* state = StateOf(dspState, result);
    if (state == nullptr)
        return result;
    RefreshFromHost(*state);
    // Starting both ticks equal makes the first read count as stale unless the clock has moved on
    // by exactly one block since.
    state->previousDSPTick = state->currentDSPTick;
    if ((state->wrapper->definition.flags & kEffectPluginSpatializer) != 0)
    {
        float* data = static_cast<float*>(TORVO_MALLOC(kMemAudio, kSpatializerDataSize));
        std::memset(data, 0, kSpatializerDataSize);
        // The byte offsets divided by 4 give floats 0, 5, 10, 15 and 16, 21, 26, 31: the diagonals
        // of two 4x4 identity matrices laid end to end. The six floats after them stay zero.
        for (size_t at : {0u, 20u, 40u, 60u, 64u, 84u, 104u, 124u})
            data[at / 4] = 1.0f;
        state->spatializerData = data;
    }
    dspState->plugindata = state;
    EffectPluginCallback create = state->wrapper->definition.create;
    return create != nullptr ? PluginResult(create(state)) : FMOD_OK;
}

FMOD_RESULT KitRelease(FMOD_DSP_STATE* dspState)
{
    FMOD_RESULT result;
    EffectPluginState* state = StateOf(dspState, result);
    if (state == nullptr)
        return result;
    // Clearing the user data first makes a later lookup through this DSP fail with an invalid
    // handle and not return freed memory.
    reinterpret_cast<FMOD::DSP*>(dspState->instance)->setUserData(nullptr);
    EffectPluginCallback release = state->wrapper->definition.release;
    const FMOD_RESULT released = release != nullptr ? PluginResult(release(state)) : FMOD_OK;
    if (state->spatializerData != nullptr)
        TORVO_FREE(kMemAudio, state->spatializerData);
    // Comes after the plugin's release callback because that pointer is read from the wrapper, and
    // before the state is freed because the wrapper is reached through the state. This may delete
    // the wrapper.
    state->wrapper->Release();
    TORVO_FREE(kMemAudio, state);
    return released;
}

FMOD_RESULT KitReset(FMOD_DSP_STATE* dspState)
{
    FMOD_RESULT result;
    EffectPluginState* state = StateOf(dspState, result);
    if (state == nullptr)
        return result;
    EffectPluginCallback reset = state->wrapper->definition.reset;
    // An absent callback counts as success, here as in the position and parameter callbacks.
    return reset != nullptr ? PluginResult(reset(state)) : FMOD_OK;
}

FMOD_RESULT KitRead(FMOD_DSP_STATE* dspState, float* in, float* out, unsigned int length, int inChannels,
                    int outChannels)
{
    FMOD_RESULT result;
    EffectPluginState* state = StateOf(dspState, result);
    if (state == nullptr)
        return result;
    RefreshFromHost(*state);
    const bool sideChain = state->sideChainBuffer != nullptr && (state->flags & 8u) != 0;
    // The side-chain buffer must hold at least this many floats. Two channels of 1024 samples need
    // 2048 floats, or 8192 bytes.
    const size_t sideChainFloats = size_t(std::max(inChannels, 0)) * length;
    // Stale means the clock did not advance by exactly one block since the last read. With a
    // length of 1024 and a previous tick of 4096, tick 5120 is current, while 6144 shows a skipped
    // block and 4096 a repeated one.
    const bool stale = state->currentDSPTick - state->previousDSPTick != length;
    // Input left over from before a gap is wiped, so the plugin processes silence on its side
    // chain and not old samples.
    if (sideChain && stale)
        std::memset(state->sideChainBuffer, 0, sideChainFloats * sizeof(float));
    EffectPluginProcess process = state->wrapper->definition.process;
    result =
        process != nullptr ? PluginResult(process(state, in, out, length, inChannels, outChannels)) : FMOD_OK;
    // After a block in step, the used input is cleared so that the next block starts from zero.
    if (sideChain && !stale)
        std::memset(state->sideChainBuffer, 0, sideChainFloats * sizeof(float));
    state->previousDSPTick = state->currentDSPTick;
    return result;
}

FMOD_RESULT KitSetPosition(FMOD_DSP_STATE* dspState, unsigned int position)
{
    FMOD_RESULT result;
    EffectPluginState* state = StateOf(dspState, result);
    if (state == nullptr)
        return result;
    EffectPluginSetPosition call = state->wrapper->definition.setPosition;
    return call != nullptr ? PluginResult(call(state, position)) : FMOD_OK;
}

FMOD_RESULT KitSetParameter(FMOD_DSP_STATE* dspState, int index, float value)
{
    FMOD_RESULT result;
    EffectPluginState* state = StateOf(dspState, result);
    if (state == nullptr)
        return result;
    EffectPluginSetParameter call = state->wrapper->definition.setParameter;
    return call != nullptr ? PluginResult(call(state, index, value)) : FMOD_OK;
}

FMOD_RESULT KitGetParameter(FMOD_DSP_STATE* dspState, int index, float* value, char* valueText)
{
    FMOD_RESULT result;
    EffectPluginState* state = StateOf(dspState, result);
    if (state == nullptr)
        return result;
    EffectPluginGetParameter call = state->wrapper->definition.getParameter;
    return call != nullptr ? PluginResult(call(state, index, value, valueText)) : FMOD_OK;
}

// Names are compared within their fixed lengths: a plugin's name need not be terminated.
bool SameEffectName(const char* a, const char* b)
{
    return std::strncmp(a, b, 32) == 0;
}
} // namespace

EffectPluginRef::EffectPluginRef(const EffectPluginRef& other)
    : m_Seen(other.m_Seen), m_Wrapper(other.m_Wrapper), m_BuiltInType(other.m_BuiltInType)
{
    if (m_Wrapper != nullptr)
        m_Wrapper->AddRef();
}

EffectPluginRef& EffectPluginRef::operator=(const EffectPluginRef& other)
{
    // Without this test Reset would clear the wrapper pointer before it is copied back, leaving
    // the reference empty. RefreshEffectPlugins depends on it when it removes the last element.
    if (this == &other)
        return *this;
    if (other.m_Wrapper != nullptr)
        other.m_Wrapper->AddRef();
    Reset();
    m_Wrapper = other.m_Wrapper;
    m_BuiltInType = other.m_BuiltInType;
    m_Seen = other.m_Seen;
    return *this;
}

// Leaves m_Seen alone, which is why the assignment copies that mark itself.
void EffectPluginRef::Reset()
{
    if (m_Wrapper != nullptr)
        m_Wrapper->Release();
    m_Wrapper = nullptr;
    m_BuiltInType = 0;
}

const EffectPluginDefinition* EffectPluginRef::GetDefinition() const
{
    return m_Wrapper != nullptr ? &m_Wrapper->definition : nullptr;
}

EffectPluginRef EffectPluginRef::Create(const EffectPluginDefinition& definition)
{
    EffectPluginWrapper* wrapper = new EffectPluginWrapper();
    wrapper->definition = definition;
    // A null parameter array counts as no parameters, whatever numParameters says.
    const uint32_t count = definition.parameters != nullptr ? definition.numParameters : 0;
    wrapper->parameters.assign(definition.parameters, definition.parameters + count);
    wrapper->kitParameters.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const EffectPluginParameter& p = wrapper->parameters[i];
        FMOD_DSP_PARAMETERDESC& k = wrapper->kitParameters[i];
        k.min = p.min;
        k.max = p.max;
        k.defaultval = p.defaultValue;
        std::memset(k.name, 0, sizeof(k.name));
        std::memset(k.label, 0, sizeof(k.label));
        // The plugin's fields may be filled to the last byte with no terminator. strnlen bounds
        // the read, and copying at most one byte less than the target keeps the zero written above
        // as the end.
        std::memcpy(k.name, p.name, std::min(sizeof(k.name) - 1, strnlen(p.name, sizeof(p.name))));
        std::memcpy(k.label, p.unit, std::min(sizeof(k.label) - 1, strnlen(p.unit, sizeof(p.unit))));
        const char* text = p.description != nullptr ? p.description : "";
        char* copy = new char[std::strlen(text) + 1];
        std::strcpy(copy, text);
        wrapper->descriptionTexts.push_back(copy);
        k.description = copy;
    }
    FMOD_DSP_DESCRIPTION& d = wrapper->description;
    std::memcpy(d.name, definition.name,
                std::min(sizeof(d.name) - 1, strnlen(definition.name, sizeof(definition.name))));
    d.numparameters = int(count);
    d.paramdesc = count != 0 ? wrapper->kitParameters.data() : nullptr;
    d.create = &KitCreate;
    d.release = &KitRelease;
    d.reset = &KitReset;
    d.read = &KitRead;
    d.setposition = &KitSetPosition;
    d.setparameter = &KitSetParameter;
    d.getparameter = &KitGetParameter;
    EffectPluginRef ref;
    // Takes over the wrapper's initial count of 1, so no AddRef is needed here.
    ref.m_Wrapper = wrapper;
    return ref;
}

EffectPluginRef EffectPluginRef::BuiltIn(FMOD_DSP_TYPE type)
{
    EffectPluginRef ref;
    ref.m_BuiltInType = int32_t(type);
    return ref;
}

// A built-in type is created directly and ignores the effect data and both buffers. For a plugin
// effect the spatializer block handed out still belongs to the state and is gone once the DSP is
// released.
FMOD::DSP* EffectPluginRef::CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                                      void** spatializerData) const
{
    if (system == nullptr)
        return nullptr;
    FMOD::DSP* dsp = nullptr;
    if (m_BuiltInType != 0)
        return system->createDSPByType(FMOD_DSP_TYPE(m_BuiltInType), &dsp) == FMOD_OK ? dsp : nullptr;
    if (m_Wrapper == nullptr)
        return nullptr;
    EffectPluginState* state =
        static_cast<EffectPluginState*>(TORVO_MALLOC(kMemAudio, sizeof(EffectPluginState)));
    std::memset(state, 0, sizeof(EffectPluginState));
    state->structSize = 80;
    state->effectData = effectData;
    state->sideChainBuffer = sideChainBuffer;
    state->hostState = &GetAudioHostState();
    state->hostAPIVersion = kEffectPluginHostAPIVersion;
    if ((m_Wrapper->definition.flags & kEffectPluginSideChainInput) != 0)
        state->flags |= 8u;
    state->wrapper = m_Wrapper;
    // This count belongs to the state. KitRelease returns it, or the failure path below when no
    // DSP came back.
    m_Wrapper->AddRef();
    // The description is shared by all instances of the effect, so it carries the state only
    // during this call. The kit passes it on as the DSP's user data, where KitCreate looks for it.
    m_Wrapper->description.userdata = state;
    const FMOD_RESULT result = system->createDSP(&m_Wrapper->description, &dsp);
    m_Wrapper->description.userdata = nullptr;
    if (result == FMOD_OK && dsp != nullptr)
    {
        state->dsp = dsp;
        if (spatializerData != nullptr && state->spatializerData != nullptr)
            *spatializerData = state->spatializerData;
        return dsp;
    }
    // A failed create may leave the state for the kit's release: only free what the kit did not take.
    if (dsp == nullptr)
    {
        if (state->spatializerData != nullptr)
            TORVO_FREE(kMemAudio, state->spatializerData);
        m_Wrapper->Release();
        TORVO_FREE(kMemAudio, state);
    }
    return nullptr;
}

// Null and repeated providers are ignored. A change to the list shows up at the next
// RefreshEffectPlugins.
void AddNativePluginEffectProvider(NativePluginEffectProvider provider)
{
    std::vector<NativePluginEffectProvider>& providers = Providers();
    if (provider != nullptr && std::find(providers.begin(), providers.end(), provider) == providers.end())
        providers.push_back(provider);
}

void RemoveNativePluginEffectProvider(NativePluginEffectProvider provider)
{
    std::vector<NativePluginEffectProvider>& providers = Providers();
    providers.erase(std::remove(providers.begin(), providers.end(), provider), providers.end());
}

// Works by mark and sweep: marks are cleared, each announced definition marks or creates its
// reference, and unmarked ones are dropped. The result is the shared list itself, so the next
// refresh can change it under a caller that still holds it.
std::vector<EffectPluginRef>& RefreshEffectPlugins()
{
    std::vector<EffectPluginRef>& refs = References();
    if (refs.capacity() < 1024)
        refs.reserve(1024);
    // The real list is left as it is, so its wrappers are still there if audio is enabled again.
    if (IsAudioDisabledBySettings())
    {
        static std::vector<EffectPluginRef> s_Empty;
        return s_Empty;
    }
    // Built-in types have no definition and no provider announces them, so they start out marked
    // and survive the sweep.
    for (EffectPluginRef& ref : refs)
        ref.m_Seen = ref.GetDefinition() == nullptr && ref.IsValid();
    for (NativePluginEffectProvider provider : Providers())
    {
        const EffectPluginDefinition* definitions[256];
        // A provider may report more definitions than fit; only the 256 that the array can hold
        // are read.
        const int count = std::min(provider(definitions, 256), 256);
        for (int i = 0; i < count; ++i)
        {
            if (definitions[i] == nullptr)
                continue;
            auto match =
                std::find_if(refs.begin(), refs.end(),
                             [&](const EffectPluginRef& ref)
                             {
                                 return ref.GetDefinition() != nullptr &&
                                        SameEffectName(ref.GetDefinition()->name, definitions[i]->name);
                             });
            // A match keeps its existing wrapper and the definition copied into it, even if the
            // newly announced one differs in fields other than the name.
            if (match != refs.end())
                match->m_Seen = true;
            else
            {
                refs.push_back(EffectPluginRef::Create(*definitions[i]));
                refs.back().m_Seen = true;
            }
        }
    }
    for (size_t i = 0; i < refs.size();)
    {
        if (refs[i].m_Seen)
        {
            ++i;
            continue;
        }
        // The last element fills the gap and i stays put, so the moved element is checked next.
        // Dropping A from A, B, C gives C, B: the order is not kept.
        refs[i] = refs.back();
        refs.pop_back();
    }
    return refs;
}

// Appends to out without clearing it, and runs a full refresh on each call. Nothing is added while
// audio is disabled.
void GetSpatializerEffects(std::vector<EffectPluginRef>& out)
{
    for (const EffectPluginRef& ref : RefreshEffectPlugins())
    {
        const EffectPluginDefinition* definition = ref.GetDefinition();
        if (definition != nullptr && (definition->flags & kEffectPluginSpatializer) != 0)
            out.push_back(ref);
    }
}
