#pragma once
// Services for native code: a process-wide registry of interfaces, each a table of functions known by a
// 128-bit identifier. The graphics interface tells the current renderer and takes callbacks for device
// events (0 a device has initialised, 1 it shuts down). Also the GI settings record of the lightmap
// settings.
#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high = 0;
    uint64_t low = 0;
};
// Ordered by the high word, then the low word, both unsigned.
bool operator<(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b);
bool operator==(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b);

struct PluginInterfaceRegistry
{
    void* (*GetInterface)(PluginInterfaceGUID guid);
    // Keeps the first pointer registered under an identifier.
    void (*RegisterInterface)(PluginInterfaceGUID guid, void* ptr);
};

// The registry's access record; null before its start-up function ran and after its shut-down.
PluginInterfaceRegistry* GetPluginInterfaces();

enum PluginGfxDeviceEventType : int32_t
{
    kPluginGfxDeviceEventInitialize = 0,
    kPluginGfxDeviceEventShutdown = 1
};
typedef void (*PluginGfxDeviceEventCallback)(int32_t eventType);

struct GraphicsPluginInterface
{
    int32_t (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(PluginGfxDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(PluginGfxDeviceEventCallback callback);
};
constexpr PluginInterfaceGUID kGraphicsPluginInterfaceGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};

// Registers the registry (order -1) and the graphics interface (order 0) with the engine's start-up
// and shut-down callbacks; safe to call more than once.
void RegisterPluginInterfaceStartup();
// Runs the registry's and the graphics interface's start-up or shut-down directly (tests, and
// processes without the callback list).
void InitializePluginInterfaces();
void CleanupPluginInterfaces();

// The renderer code sent with the last initialise event; 4 until the first one.
int32_t GetRecordedGfxRenderer();
void SetRecordedGfxRenderer(int32_t renderer);

// Sends a device event: on event 0 records the renderer first; then calls every device-event callback
// (global callback array 47) over a snapshot taken before the first call, so a callback that
// unregisters itself does not make the next one be skipped; then the loaded plug-ins' hook.
void SendGfxDeviceEvent(int32_t renderer, int32_t eventType);
// What the device-event sender calls after the callbacks (each loaded native plug-in's device event).
typedef void (*PluginDeviceEventHook)(int32_t renderer, int32_t eventType);
void SetPluginDeviceEventHook(PluginDeviceEventHook hook);

struct GISettings
{
    float m_BounceScale;
    float m_IndirectOutputScale;
    float m_AlbedoBoost;
    float m_TemporalCoherenceThreshold;
    uint32_t m_EnvironmentLightingMode;
    bool m_EnableBakedLightmaps;
    bool m_EnableRealtimeLightmaps;

    GISettings();
};

void ResetGISettings(GISettings& settings);
bool UsesRealtimeEnvironmentLighting(const GISettings& settings);
// The record inside the current lightmap settings; the lightmap settings install where it lives
// (null: a process-wide record with the defaults).
GISettings& GetGISettings();
typedef GISettings* (*GISettingsQuery)();
void SetGISettingsQuery(GISettingsQuery query);
