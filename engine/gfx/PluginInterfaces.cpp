/*
 * Lets native plug-ins find engine interfaces by identifier and hear about graphics device events.
 * Loading the program queues two start-up functions: one makes the registry's map, the other fills
 * the graphics function table and registers it there, which works only once the registry is live.
 * SendGfxDeviceEvent then passes events from the device to the registered callbacks and to one
 * hook, keeping the renderer code that plug-ins ask for. The GI settings at the end are separate
 * and come from an installed query or a built-in fallback.
 */
#include "engine/gfx/PluginInterfaces.h"

#include <atomic>
#include <map>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/RegisteredStatic.h"

// The map orders and matches its keys with this alone: two identifiers are the same key when
// neither is less than the other.
bool operator<(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b)
{
    if (a.high != b.high)
        return a.high < b.high;
    return a.low < b.low;
}

bool operator==(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b)
{
    return a.high == b.high && a.low == b.low;
}

namespace
{
// The registry's map lives in a block of the permanent label between its start-up and shut-down.
typedef std::map<PluginInterfaceGUID, void*> InterfaceMap;
InterfaceMap* g_Interfaces = nullptr;
// Static storage, so a pointer a plug-in kept stays valid after shut-down; the functions then find
// no map and return null or do nothing.
PluginInterfaceRegistry g_Registry = {nullptr, nullptr};
bool g_RegistryLive = false;

std::atomic<int32_t> g_RecordedRenderer{4};
PluginDeviceEventHook g_PluginDeviceEventHook = nullptr;
GraphicsPluginInterface g_GraphicsInterface = {nullptr, nullptr, nullptr};

GISettingsQuery g_GISettingsQuery = nullptr;

void* RegistryGetInterface(PluginInterfaceGUID guid)
{
    if (g_Interfaces == nullptr)
        return nullptr;
    InterfaceMap::const_iterator it = g_Interfaces->find(guid);
    return it != g_Interfaces->end() ? it->second : nullptr;
}

void RegistryRegisterInterface(PluginInterfaceGUID guid, void* ptr)
{
    if (g_Interfaces == nullptr)
        return;
    // The first pointer registered under an identifier stays.
    g_Interfaces->emplace(guid, ptr);
}

void RegistryStartup(void*)
{
    // An existing map is kept with its entries, so a repeated start-up loses no registration.
    if (g_Interfaces == nullptr)
        g_Interfaces = new (TORVO_MALLOC(kMemPermanent, sizeof(InterfaceMap))) InterfaceMap();
    g_Registry.GetInterface = &RegistryGetInterface;
    g_Registry.RegisterInterface = &RegistryRegisterInterface;
    g_RegistryLive = true;
}

void RegistryShutdown(void*)
{
    if (g_Interfaces != nullptr)
    {
        // The map was built with placement new, so it is destroyed by hand before its block goes
        // back under the same label. The registered interfaces themselves are not freed; the map
        // holds only their addresses.
        g_Interfaces->~InterfaceMap();
        TORVO_FREE(kMemPermanent, g_Interfaces);
        g_Interfaces = nullptr;
    }
    g_RegistryLive = false;
}

int32_t GraphicsGetRenderer()
{
    return GetRecordedGfxRenderer();
}

void GraphicsRegisterDeviceEventCallback(PluginGfxDeviceEventCallback callback)
{
    // A full array reports "Callback registration failed. Increase kMaxCallback." and keeps 64 entries.
    GetGlobalCallbacks().gfxDeviceEvent.Register(callback);
}

void GraphicsUnregisterDeviceEventCallback(PluginGfxDeviceEventCallback callback)
{
    GetGlobalCallbacks().gfxDeviceEvent.Unregister(callback);
}

void GraphicsInterfaceStartup(void*)
{
    g_GraphicsInterface.GetRenderer = &GraphicsGetRenderer;
    g_GraphicsInterface.RegisterDeviceEventCallback = &GraphicsRegisterDeviceEventCallback;
    g_GraphicsInterface.UnregisterDeviceEventCallback = &GraphicsUnregisterDeviceEventCallback;
    // With no live registry the table is filled but can't be found by identifier. A second run
    // changes nothing, as the first pointer stays.
    if (PluginInterfaceRegistry* registry = GetPluginInterfaces())
        registry->RegisterInterface(kGraphicsPluginInterfaceGUID, &g_GraphicsInterface);
}

// Set by constant initialisation, before any dynamic initialiser runs, so a call from another
// file's initialiser isn't forgotten and the pair is added only once.
bool g_StartupRegistered = false;
const bool kRegisteredAtLoad = (RegisterPluginInterfaceStartup(), true);
} // namespace

void RegisterPluginInterfaceStartup()
{
    if (g_StartupRegistered)
        return;
    g_StartupRegistered = true;
    GetStaticCallbackList().Add(&RegistryStartup, &RegistryShutdown, -1, nullptr);
    // No shut-down function is needed: the table is static and its map entry goes with the
    // registry.
    GetStaticCallbackList().Add(&GraphicsInterfaceStartup, nullptr, 0, nullptr);
}

void InitializePluginInterfaces()
{
    // The order matters: the second call looks up the registry that the first makes live.
    RegistryStartup(nullptr);
    GraphicsInterfaceStartup(nullptr);
}

void CleanupPluginInterfaces()
{
    RegistryShutdown(nullptr);
}

PluginInterfaceRegistry* GetPluginInterfaces()
{
    (void)kRegisteredAtLoad;
    return g_RegistryLive ? &g_Registry : nullptr;
}

int32_t GetRecordedGfxRenderer()
{
    return g_RecordedRenderer.load();
}

void SetRecordedGfxRenderer(int32_t renderer)
{
    g_RecordedRenderer.store(renderer);
}

void SendGfxDeviceEvent(int32_t renderer, int32_t eventType)
{
    // Recorded before the callbacks run, so one that calls GetRenderer on initialise gets the new
    // code. A shut-down event leaves the last code in place.
    if (eventType == kPluginGfxDeviceEventInitialize)
        g_RecordedRenderer.store(renderer);
    // Dispatch over a copy: a callback that unregisters itself (or another) shifts the live array, which
    // would make a walk over it skip the entry after it.
    const CallbackArray<int32_t> snapshot = GetGlobalCallbacks().gfxDeviceEvent;
    // As the copy is fixed, a callback removed during this event may still be called once, and one
    // added during it first hears the next event.
    snapshot.Invoke(eventType);
    if (g_PluginDeviceEventHook != nullptr)
        g_PluginDeviceEventHook(renderer, eventType);
}

void SetPluginDeviceEventHook(PluginDeviceEventHook hook)
{
    g_PluginDeviceEventHook = hook;
}

GISettings::GISettings()
{
    ResetGISettings(*this);
}

void ResetGISettings(GISettings& settings)
{
    settings.m_BounceScale = 1.0f;
    settings.m_IndirectOutputScale = 1.0f;
    settings.m_AlbedoBoost = 1.0f;
    settings.m_TemporalCoherenceThreshold = 1.0f;
    settings.m_EnvironmentLightingMode = 0;
    settings.m_EnableBakedLightmaps = true;
    settings.m_EnableRealtimeLightmaps = true;
}

bool UsesRealtimeEnvironmentLighting(const GISettings& settings)
{
    // With realtime lightmaps on, mode 1 is realtime only if baked lightmaps are off; mode 0 is
    // realtime either way. With realtime lightmaps off the answer is false.
    return settings.m_EnableRealtimeLightmaps &&
           (settings.m_EnvironmentLightingMode == 0 || !settings.m_EnableBakedLightmaps);
}

GISettings& GetGISettings()
{
    // The query is asked on each call, so a reference kept by the caller may not be the current
    // record later.
    if (g_GISettingsQuery != nullptr)
        if (GISettings* settings = g_GISettingsQuery())
            return *settings;
    // Made once and never destroyed. Changes made to it last, but aren't carried over to a record
    // that a query supplies later.
    static GISettings* fallback = new GISettings();
    return *fallback;
}

void SetGISettingsQuery(GISettingsQuery query)
{
    g_GISettingsQuery = query;
}
