#include "Classes/GfxDeviceEvents.h"

#include <map>
#include <vector>

#include "engine/audio/AudioPluginEffect.h"
#include "engine/core/threads/Mutex.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/PluginInterfaces.h"

namespace
{
struct PluginState
{
    Mutex mutex;
    std::vector<NativePluginEntry> plugins;
    std::map<std::string, std::string> paths;
};
PluginState& State()
{
    static PluginState* state = new PluginState();
    return *state;
}

// Copies the list under the lock so that a plug-in may register another one from its callback.
std::vector<NativePluginEntry> Snapshot()
{
    PluginState& state = State();
    state.mutex.Lock();
    std::vector<NativePluginEntry> copy = state.plugins;
    state.mutex.Unlock();
    return copy;
}

// After the device-event callbacks, each loaded plug-in's device event.
void RelayDeviceEventToPlugins(int32_t rendererType, int32_t event)
{
    for (const NativePluginEntry& plugin : Snapshot())
        if (plugin.deviceEvent != nullptr)
            plugin.deviceEvent(rendererType, event);
}

// The plug-ins' render-event functions that the device's SendPluginEvent calls.
int32_t EnumerateRenderEvents(PluginRenderEventFunc* out, int32_t capacity)
{
    int32_t count = 0;
    for (const NativePluginEntry& plugin : Snapshot())
        if (plugin.renderEvent != nullptr && count < capacity)
            out[count++] = plugin.renderEvent;
    return count;
}
// The audio system's source of native effects: every loaded plug-in's effect definitions, in plug-in order.
int ProvideAudioEffects(const EffectPluginDefinition** out, int capacity)
{
    int count = 0;
    const int32_t plugins = GetNativePluginCount();
    for (int32_t i = 0; i < plugins && count < capacity; ++i)
    {
        void** definitions = nullptr;
        const int32_t n = GetNativePluginAudioEffects(i, &definitions);
        for (int32_t k = 0; k < n && definitions != nullptr && count < capacity; ++k)
            out[count++] = static_cast<const EffectPluginDefinition*>(definitions[k]);
    }
    return count;
}
} // namespace

void InstallGfxDeviceEventRelays()
{
    SetPluginDeviceEventHook(&RelayDeviceEventToPlugins);
    SetPluginRenderEventEnumerator(&EnumerateRenderEvents);
    AddNativePluginEffectProvider(&ProvideAudioEffects);
}

void NotifyGfxDeviceEvent(void* device, int32_t rendererType, int32_t event)
{
    (void)device;
    // The device layer records the renderer (event 0), calls the device-event callbacks over a snapshot
    // and then the plug-ins through the relay installed here.
    InstallGfxDeviceEventRelays();
    SendGfxDeviceEvent(rendererType, event);
}

void RelayRenderEvent(int32_t eventID)
{
    // The device hands the graphics API to each plug-in and takes it back (SendPluginEvent).
    if (!IsGfxDevice())
        return;
    InstallGfxDeviceEventRelays();
    GetGfxDevice().SendPluginEvent(eventID);
}

int32_t GetCurrentRendererType()
{
    return GetRecordedGfxRenderer();
}

void RegisterNativePlugin(const std::string& name, const std::string& path, const NativePluginEntry& entry)
{
    PluginState& state = State();
    state.mutex.Lock();
    state.plugins.push_back(entry);
    state.paths[name] = path;
    state.mutex.Unlock();
    InstallGfxDeviceEventRelays();
    if (entry.load != nullptr)
        entry.load();
}

int32_t GetNativePluginCount()
{
    PluginState& state = State();
    state.mutex.Lock();
    const int32_t count = static_cast<int32_t>(state.plugins.size());
    state.mutex.Unlock();
    return count;
}

int32_t GetNativePluginAudioEffects(int32_t index, void*** definitions)
{
    const std::vector<NativePluginEntry> plugins = Snapshot();
    if (index < 0 || static_cast<size_t>(index) >= plugins.size() ||
        plugins[index].audioEffectDefinitions == nullptr)
        return 0;
    return plugins[index].audioEffectDefinitions(definitions);
}

void ResetNativePluginsForTests()
{
    PluginState& state = State();
    state.mutex.Lock();
    state.plugins.clear();
    state.paths.clear();
    state.mutex.Unlock();
    SetRecordedGfxRenderer(4);
}
