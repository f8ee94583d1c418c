// The current device and the real device, device creation with its threading choice, and the
// texture-ID map.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceInternal.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/gfx/GraphicsCaps.h"

namespace
{
// The current device is written on the main thread during start-up and shut-down; the real device and
// its owner thread are written by the render thread that creates it and read from any thread, so all
// three are atomics.
std::atomic<GfxDevice*> g_CurrentDevice{nullptr};
std::atomic<GfxDevice*> g_RealDevice{nullptr};
std::atomic<std::thread::id> g_RealDeviceOwner{std::thread::id()};
// The requested option, from the command line or SetGfxThreadingMode. What kind of client exists
// is kept apart in g_ClientMode.
std::atomic<int32_t> g_ThreadingMode{kGfxThreadingModeAutomatic};
std::atomic<int32_t> g_ClientMode{kGfxClientNone};
std::atomic<bool> g_ForceNullDevice{false};
std::atomic<GfxDeviceMakerGLES> g_MakerGLES{nullptr};
std::atomic<GfxDeviceMakerMetal> g_MakerMetal{nullptr};
std::atomic<GfxClientDeviceMaker> g_ClientMaker{nullptr};
// A plain struct without a lock, so it has to be filled in before another thread reads it or
// creates a device. Each of its hooks may be null and is tested before the call.
GfxDeviceCreationEnvironment g_Environment;
GpuProgramDeleter g_ProgramDeleter = nullptr;
// Whether the device creation built the built-in parameter registry (the shader property name registry
// may have built it first; then it keeps it).
bool g_BuiltinNamesOwned = false;

// Renderer codes that may use a recording client: bits 0, 1, 2, 6, 12, 13, 14, 16 and 20.
constexpr uint32_t kClientCapableRenderers = 0x117047u;

// The range test comes first because shifting a 32-bit value by a negative amount or by 32 and
// more is undefined. Code 6 finds bit 6 of 0x117047 set and may use a client; code 3 finds a clear
// bit and may not.
bool RendererMayUseClient(int32_t renderer)
{
    return renderer >= 0 && renderer < 32 && ((kClientCapableRenderers >> renderer) & 1u) != 0;
}

int32_t ApiChoice()
{
    return g_Environment.getApiChoice != nullptr ? g_Environment.getApiChoice() : 3;
}

// --- texture-ID map ---
struct TextureIdSlot
{
    uint32_t key = 0; // 0: empty
    intptr_t handle = 0;
};
// Open-addressing hash table with linear probing. The slot count is a power of two, starting at
// 32, and no more than half of the slots are filled, so every probe loop meets an empty slot and
// ends. The mutex guards the other members.
struct TextureIdMap
{
    Mutex mutex;
    std::vector<TextureIdSlot> slots;
    int32_t count = 0;
    bool built = false;
};
TextureIdMap& Map()
{
    static TextureIdMap* map = new TextureIdMap();
    return *map;
}
size_t Bucket(uint32_t key, size_t size)
{
    // The product wraps at 32 bits and the mask replaces a division, which is right only for a
    // power-of-two size. With 32 slots key 1 lands in slot 17, and so does key 33, which then
    // moves on to slot 18.
    return (key * 2654435761u) & (size - 1);
}
// The caller holds the mutex and passes a non-zero key, as zero marks an empty slot. A key already
// present gets its handle replaced without being counted again.
void InsertLocked(TextureIdMap& map, uint32_t key, intptr_t handle)
{
    if (map.slots.empty())
        map.slots.resize(32);
    // The table doubles before it gets more than half full: with 32 slots and 16 entries, 17 * 2
    // is 34, so it grows to 64. The test comes before the lookup, so replacing a key at that point
    // grows the table too.
    if (static_cast<size_t>(map.count + 1) * 2 > map.slots.size())
    {
        std::vector<TextureIdSlot> old;
        old.swap(map.slots);
        map.slots.resize(old.size() * 2);
        // The nested inserts count every entry again, so the count starts at zero. They cannot
        // trigger another doubling, because the old entries fill at most a quarter of the new
        // table.
        map.count = 0;
        for (const TextureIdSlot& s : old)
            if (s.key != 0)
                InsertLocked(map, s.key, s.handle);
    }
    size_t i = Bucket(key, map.slots.size());
    while (map.slots[i].key != 0 && map.slots[i].key != key)
        i = (i + 1) & (map.slots.size() - 1);
    if (map.slots[i].key == 0)
        map.count++;
    map.slots[i].key = key;
    map.slots[i].handle = handle;
}
} // namespace

void TextureIdMapBuild()
{
    TextureIdMap& map = Map();
    map.mutex.Lock();
    if (map.slots.empty())
        map.slots.resize(32);
    map.built = true;
    map.mutex.Unlock();
}

void TextureIdMapRelease()
{
    TextureIdMap& map = Map();
    map.mutex.Lock();
    map.slots.clear();
    map.slots.shrink_to_fit();
    map.count = 0;
    map.built = false;
    map.mutex.Unlock();
}

void TextureIdMapInsert(TextureID texture, intptr_t handle)
{
    if (!texture.IsValid())
        return;
    TextureIdMap& map = Map();
    map.mutex.Lock();
    InsertLocked(map, texture.m_ID, handle);
    map.mutex.Unlock();
}

void TextureIdMapRemove(TextureID texture)
{
    TextureIdMap& map = Map();
    map.mutex.Lock();
    if (!map.slots.empty() && texture.IsValid())
    {
        const size_t mask = map.slots.size() - 1;
        size_t i = Bucket(texture.m_ID, map.slots.size());
        while (map.slots[i].key != 0 && map.slots[i].key != texture.m_ID)
            i = (i + 1) & mask;
        if (map.slots[i].key == texture.m_ID)
        {
            // Backward-shift deletion keeps every later entry reachable from its bucket.
            map.slots[i] = TextureIdSlot();
            map.count--;
            size_t j = (i + 1) & mask;
            // Each entry after the gap, up to the next empty slot, is taken out and inserted
            // again. If keys 1 and 33 sit in slots 17 and 18, removing key 1 empties slot 17,
            // where a search for 33 starts and would stop; the loop moves 33 into it.
            while (map.slots[j].key != 0)
            {
                TextureIdSlot moved = map.slots[j];
                map.slots[j] = TextureIdSlot();
                // Counting the entry out first keeps the insert below the growth limit, so the
                // slots are not reallocated and the mask stays right during the loop.
                map.count--;
                InsertLocked(map, moved.key, moved.handle);
                j = (j + 1) & mask;
            }
        }
    }
    map.mutex.Unlock();
}

int32_t TextureIdMapSize()
{
    TextureIdMap& map = Map();
    map.mutex.Lock();
    const int32_t count = map.count;
    map.mutex.Unlock();
    return count;
}

// Answers 0 for an invalid ID, an unknown one and an empty map alike, so a stored handle of 0
// cannot be told from a missing one.
intptr_t FindNativeTexture(TextureID texture)
{
    TextureIdMap& map = Map();
    intptr_t result = 0;
    map.mutex.Lock();
    if (!map.slots.empty() && texture.IsValid())
    {
        size_t i = Bucket(texture.m_ID, map.slots.size());
        while (map.slots[i].key != 0)
        {
            if (map.slots[i].key == texture.m_ID)
            {
                result = map.slots[i].handle;
                break;
            }
            i = (i + 1) & (map.slots.size() - 1);
        }
    }
    map.mutex.Unlock();
    return result;
}

void SetGpuProgramDeleter(GpuProgramDeleter deleter)
{
    g_ProgramDeleter = deleter;
}

void DeleteGpuProgram(GpuProgram* program)
{
    if (program != nullptr && g_ProgramDeleter != nullptr)
        g_ProgramDeleter(program);
}

// ---------------------------------------------------------------------------------------------------
// Getters

GfxDevice& GetGfxDevice()
{
    return *g_CurrentDevice.load(std::memory_order_acquire);
}

GfxDevice& GetUncheckedGfxDevice()
{
    return *g_CurrentDevice.load(std::memory_order_acquire);
}

GfxDevice& GetRealGfxDevice()
{
    GfxDevice* real = g_RealDevice.load(std::memory_order_acquire);
    // CreateGfxDevice registers no separate real device itself, so with a direct device the
    // current one answers here. One of the two has to be set.
    return real != nullptr ? *real : *g_CurrentDevice.load(std::memory_order_acquire);
}

GfxDevice* GetRealGfxDevicePtr()
{
    GfxDevice* real = g_RealDevice.load(std::memory_order_acquire);
    return real != nullptr ? real : g_CurrentDevice.load(std::memory_order_acquire);
}

bool IsGfxDevice()
{
    return g_CurrentDevice.load(std::memory_order_acquire) != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    g_CurrentDevice.store(device, std::memory_order_release);
}

void SetRealGfxDevice(GfxDevice* device)
{
    // The owner goes in before the device: a thread that sees the new device through its acquire
    // load then also sees the owner, and IsRealGfxDeviceThread reads them in the matching order.
    g_RealDeviceOwner.store(std::this_thread::get_id(), std::memory_order_release);
    g_RealDevice.store(device, std::memory_order_release);
}

void SetRealGfxDeviceThreadOwnership()
{
    g_RealDeviceOwner.store(std::this_thread::get_id(), std::memory_order_release);
}

bool IsRealGfxDeviceThread()
{
    // With no separate real device there is no owner to compare with, so the answer is true on any
    // thread.
    if (g_RealDevice.load(std::memory_order_acquire) == nullptr)
        return true;
    return g_RealDeviceOwner.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void DestroyRealGfxDevice()
{
    GfxDevice* device = g_RealDevice.exchange(nullptr, std::memory_order_acq_rel);
    delete device;
}

void DestroyGfxDevice()
{
    GfxDevice* device = g_CurrentDevice.load(std::memory_order_acquire);
    // The device stays current while its destructor runs, so clean-up code in it can still reach
    // GetGfxDevice. The pointer is cleared only afterwards.
    if (device != nullptr)
        delete device;
    g_CurrentDevice.store(nullptr, std::memory_order_release);
    // Names that were built elsewhere stay for their owner; only the ones CreateGfxDevice built
    // are freed.
    if (g_BuiltinNamesOwned && AreBuiltinShaderParamNamesInitialized())
        CleanupBuiltinShaderParamNames();
    g_BuiltinNamesOwned = false;
    TextureIdMapRelease();
    if (g_Environment.shaderCleanup != nullptr)
        g_Environment.shaderCleanup();
}

// ---------------------------------------------------------------------------------------------------
// Threading mode and creation

int32_t GetGfxThreadingMode()
{
    // Answers the client mode in force, not the requested option, which GetGfxThreadingOption
    // returns.
    return g_ClientMode.load();
}

int32_t GetGfxThreadingOption()
{
    return g_ThreadingMode.load();
}

void SetGfxThreadingMode(int32_t mode)
{
    g_ThreadingMode.store(mode);
}

void ParseGfxThreadingOptions()
{
    // The first argument found wins, so direct beats st and st beats mt. With none of them the
    // mode goes back to automatic, overwriting an earlier SetGfxThreadingMode.
    if (HasArgument("force-gfx-direct"))
        g_ThreadingMode.store(kGfxThreadingModeDirect);
    else if (HasArgument("force-gfx-st"))
        g_ThreadingMode.store(kGfxThreadingModeSingleThreaded);
    else if (HasArgument("force-gfx-mt"))
        g_ThreadingMode.store(kGfxThreadingModeThreaded);
    else
        g_ThreadingMode.store(kGfxThreadingModeAutomatic);
}

int32_t GetGfxClientMode()
{
    return g_ClientMode.load();
}

void SetGfxClientMode(int32_t mode)
{
    g_ClientMode.store(mode);
}

void SetGfxDeviceCreationEnvironment(const GfxDeviceCreationEnvironment& environment)
{
    g_Environment = environment;
}

const GfxDeviceCreationEnvironment& GetGfxDeviceCreationEnvironment()
{
    return g_Environment;
}

int32_t GetRendererFromApiChoice(int32_t apiChoice)
{
    switch (apiChoice)
    {
    case 2:
        return kGfxRendererOpenGLES20;
    case 3:
        return kGfxRendererOpenGLES3x;
    case 4:
        return kGfxRendererMetal;
    default:
        return kGfxRendererNull;
    }
}

// Depends on its arguments alone. In automatic mode with 4 processors, no batch run, no caller
// flags and a client-capable renderer, the threaded flag is added and a client follows; with 1
// processor neither flag is added, giving a client without the threaded flag. A renderer that may
// not use a client gets the direct flag either way.
GfxCreationChoice ChooseGfxCreation(uint32_t flags, int32_t processorCount, bool batchOrAutomated,
                                    int32_t threadingMode, int32_t renderer)
{
    GfxCreationChoice choice;
    choice.renderer = renderer;
    const bool allowed = !batchOrAutomated;
    bool threaded;
    if (threadingMode == kGfxThreadingModeThreaded)
        threaded = true;
    else
        threaded = processorCount > 1 && allowed && threadingMode != kGfxThreadingModeSingleThreaded;
    const uint32_t directFlags = (threaded ? kGfxCreateThreaded : 0u) | kGfxCreateDirect;
    uint32_t threadedFlags = threaded ? kGfxCreateThreaded : 0u;
    if (threadingMode == kGfxThreadingModeDirect)
        threadedFlags = directFlags;
    const uint32_t chosen = RendererMayUseClient(renderer) ? threadedFlags : directFlags;
    choice.factoryFlags = flags | chosen;
    choice.threaded = (choice.factoryFlags & kGfxCreateThreaded) != 0;
    choice.direct = (choice.factoryFlags & kGfxCreateDirect) != 0;
    return choice;
}

GfxDevice* CreateRealGfxDevice(int32_t renderer)
{
    if (g_ForceNullDevice.load())
    {
        GfxThreadableDevice* device = CreateNullGfxDevice();
        if (!device->Init(0))
        {
            delete device;
            return nullptr;
        }
        return device;
    }
    int32_t level;
    switch (renderer)
    {
    case kGfxRendererOpenGLES20:
        level = 1;
        break;
    case kGfxRendererOpenGLES3x:
    {
        const int32_t api = ApiChoice();
        // Choices 2 to 5 become levels 1 to 4, so 3 gives level 2; a choice outside that range
        // gets level 4.
        level = api >= 2 && api <= 5 ? api - 1 : 4;
        break;
    }
    case kGfxRendererOpenGLESFurther:
        level = 13;
        break;
    case kGfxRendererMetal:
        // The environment's creator takes precedence over the registered maker. Unlike OpenGL ES,
        // no null device stands in when both are missing.
        if (g_Environment.createRealDevice != nullptr)
            return g_Environment.createRealDevice(renderer, 0);
        if (GfxDeviceMakerMetal maker = g_MakerMetal.load())
            return maker();
        return nullptr;
    default:
        return nullptr;
    }
    GfxDevice* device = nullptr;
    if (g_Environment.createRealDevice != nullptr)
        device = g_Environment.createRealDevice(renderer, static_cast<uint32_t>(level));
    else if (GfxDeviceMakerGLES maker = g_MakerGLES.load())
        device = maker(renderer, static_cast<uint32_t>(level));
    else
    {
        // A program without the OpenGL ES back end linked in: the OpenGL ES codes answer the null device.
        GfxThreadableDevice* null = CreateNullGfxDevice();
        if (!null->Init(level))
        {
            delete null;
            return nullptr;
        }
        device = null;
    }
    return device;
}

GfxDevice* CreateClientOrRealGfxDevice(int32_t renderer, uint32_t flags)
{
    if ((flags & kGfxCreateDirect) != 0)
        return CreateRealGfxDevice(renderer);
    // The recording client of the threaded device layer (engine/gfxdevices/threaded), unless the process put a
    // client maker of its own in the creation environment.
    if (g_Environment.createClient == nullptr)
    {
        const GfxClientDeviceMaker maker = g_ClientMaker.load();
        return maker != nullptr ? maker(renderer, flags) : nullptr;
    }
    const int32_t threaded = static_cast<int32_t>(flags & kGfxCreateThreaded);
    LogConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded);
    // The masked flag itself is the number subtracted, so a flag value of 1 gives mode 1 for a
    // threaded client and 2 for one without. The mode is stored before the maker runs, so code
    // called by it already reads the new value.
    g_ClientMode.store(2 - threaded);
    GfxDevice* client = g_Environment.createClient(threaded != 0, flags);
    if (client == nullptr)
    {
        // The maker could not make a client: back to no client.
        g_ClientMode.store(kGfxClientNone);
        return nullptr;
    }
    return client;
}

GfxDevice* CreateGfxDevice(uint32_t flags)
{
    if (HasArgument("force-gfx-jobs") && g_Environment.setGraphicsJobs != nullptr)
        g_Environment.setGraphicsJobs(true);
    const bool secondary = (flags & kGfxCreateSecondaryUse) != 0;
    if (!secondary && g_Environment.playerStartupHook != nullptr)
        g_Environment.playerStartupHook();
    const int32_t cpus = GetProcessorCount();
    const bool batchOrAutomated = HasArgument("batchmode") || HasArgument("automated");
    const int32_t renderer = GetRendererFromApiChoice(ApiChoice());
    const GfxCreationChoice choice =
        ChooseGfxCreation(flags, cpus, batchOrAutomated, GetGfxThreadingOption(), renderer);
    GfxDevice* device = CreateClientOrRealGfxDevice(renderer, choice.factoryFlags);
    if (device == nullptr)
        return nullptr;
    // A secondary device is not made current and leaves the names, the texture map and the shader
    // hooks alone, so that part of the main device's set-up stays untouched.
    if (secondary)
    {
        FinalizeGraphicsCaps();
        return device;
    }
    SetGfxDevice(device);
    FinalizeGraphicsCaps();
    if (!AreBuiltinShaderParamNamesInitialized())
    {
        InitializeBuiltinShaderParamNames();
        g_BuiltinNamesOwned = true;
    }
    TextureIdMapBuild();
    // The shader hook runs after the current device, the names and the texture map are in place,
    // so it can use all three.
    if (g_Environment.shaderSetup != nullptr)
        g_Environment.shaderSetup();
    if (g_Environment.resetActiveRenderTarget != nullptr)
        g_Environment.resetActiveRenderTarget();
    return device;
}

void SetGfxDeviceMakerMetal(GfxDeviceMakerMetal maker)
{
    g_MakerMetal.store(maker);
}

void SetGfxDeviceMakerGLES(GfxDeviceMakerGLES maker)
{
    g_MakerGLES.store(maker);
}

void SetGfxClientDeviceMaker(GfxClientDeviceMaker maker)
{
    g_ClientMaker.store(maker);
}

void SetForceNullGfxDevice(bool force)
{
    g_ForceNullDevice.store(force);
}

bool IsForceNullGfxDevice()
{
    return g_ForceNullDevice.load();
}

// Drops the device pointers without deleting the devices, which stay with the test that made them.
// The registered makers and the program deleter keep their values.
void ResetGfxDeviceGlobalsForTests()
{
    g_CurrentDevice.store(nullptr);
    g_RealDevice.store(nullptr);
    g_RealDeviceOwner.store(std::thread::id());
    g_ThreadingMode.store(kGfxThreadingModeAutomatic);
    g_ClientMode.store(kGfxClientNone);
    g_ForceNullDevice.store(false);
    g_Environment = GfxDeviceCreationEnvironment();
    TextureIdMapRelease();
    ResetGfxDeviceCountersForTests();
}
